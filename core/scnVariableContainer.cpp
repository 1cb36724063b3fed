/*
 * Stores a session's variables in five named containers and turns them into one text and back. A
 * full name is split at its first dot to pick the container, with "User" taking what matches none.
 * For transfer, a container's lines become comma text and then hex, so commas, blanks and quotes
 * in values cannot break the outer list. Merging takes a copy of the current lines, loads the
 * incoming text over the containers and then puts back what is missing.
 */
#include "core/scnVariableContainer.h"

#include "core/scnCommaText.h"

namespace {
constexpr int kFirstHexLetter = 10;
constexpr unsigned kLowNibble = 0x0F;
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + kFirstHexLetter;
  if (c >= 'A' && c <= 'F') return c - 'A' + kFirstHexLetter;
  return -1;
}
}  // namespace

std::string tContainer::GetHexText() const {
  static const char digits[] = "0123456789ABCDEF";
  const std::string text = comma::Join(fItems.Lines());
  std::string hex;
  hex.reserve(text.size() * 2);
  // Unsigned, so that bytes from 0x80 up give an index of 8 to 15 and not a negative one.
  for (unsigned char c : text) {
    hex += digits[c >> 4];
    hex += digits[c & kLowNibble];
  }
  return hex;
}

void tContainer::SetHexText(std::string_view hex) {
  std::string text;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    const int byte = hi < 0 || lo < 0 ? 0 : hi * 16 + lo;  // not hexadecimal: 0
    // A zero byte would end the text in Split and lose the items after it, so it is dropped along
    // with unreadable pairs: "41ZZ42" gives "AB".
    if (byte != 0) text += static_cast<char>(byte);
  }
  fItems.SetLines(text.empty() ? std::vector<std::string>() : comma::Split(text));
}

std::string tContainer::GetPrefixedLines() const {
  std::string out;
  for (const auto& item : fItems.Lines()) {
    out += fName;
    out += '.';
    out += item;
    out += "\r\n";
  }
  return out;
}

// The positions matter: FindContainer falls back on index 3, and the transfer text follows this
// order.
tVariableContainer::tVariableContainer()
    : fContainers{tContainer("System"), tContainer("InCall"), tContainer("OutCall"), tContainer("User"),
                  tContainer("Tar")} {}

void tVariableContainer::SplitName(std::string_view fullName, std::string& container, std::string& key) {
  auto dot = fullName.find('.');
  if (dot == std::string_view::npos) {
    container.clear();
    key.assign(fullName);
  } else {
    container.assign(fullName.substr(0, dot));
    key.assign(fullName.substr(dot + 1));
  }
}

tContainer* tVariableContainer::FindContainer(std::string_view name, bool strict) {
  // The order of the comparison is fixed: System, InCall, OutCall, Tar, User.
  static constexpr std::size_t order[] = {0, 1, 2, 4, 3};
  for (std::size_t i : order)
    if (fContainers[i].Name() == name) return &fContainers[i];
  return strict ? nullptr : &fContainers[3];
}

bool tVariableContainer::HasVariable(std::string_view fullName) {
  std::string container, key;
  SplitName(fullName, container, key);
  return FindContainer(container, false)->HasKey(key);
}

void tVariableContainer::SetVariable(std::string_view fullName, std::string_view value) {
  std::string container, key;
  SplitName(fullName, container, key);
  tContainer* c = FindContainer(container, false);
  // A prefix that names no container stays part of the key: "Foo.x" is stored in User as "Foo.x",
  // while "User.x" is stored there as "x".
  if (c->Name() == kDefaultContainer && container != kDefaultContainer) c->SetValue(fullName, value);
  else c->SetValue(key, value);
}

std::string tVariableContainer::GetTransferText() const {
  std::string out;
  for (const auto& c : fContainers) {
    if (!out.empty()) out += ',';
    out += c.Name();
    out += '=';
    out += c.GetHexText();
  }
  return out;
}

// Rebuilds the one shared list at each call, so a reference from an earlier call shows the new
// lines too.
const tParamList& tVariableContainer::GetAllLines() {
  std::string all;
  for (std::size_t i : {0u, 1u, 2u, 3u, 4u}) all += fContainers[i].GetPrefixedLines();
  fLines.SetText(all);
  return fLines;
}

void tVariableContainer::SetTransferText(std::string_view text) {
  for (const auto& item : comma::Split(text)) {
    tContainer* c = FindContainer(tParamList::NameOf(item), false);
    // Replaces the container whole; an item such as "Tar=" empties it.
    c->SetHexText(tParamList::ValueOf(item));
  }
}

void tVariableContainer::MergeTransferText(std::string_view text) {
  // Copied before SetTransferText overwrites the containers. With a=1 and b=2 in User and an
  // incoming User of a=5, the result is a=5 and b=2.
  const std::vector<std::string> snapshot = GetAllLines().Lines();
  SetTransferText(text);
  for (const auto& line : snapshot) {
    const std::string_view name = tParamList::NameOf(line);
    if (!HasVariable(name)) SetVariable(name, tParamList::ValueOf(line));
  }
}
