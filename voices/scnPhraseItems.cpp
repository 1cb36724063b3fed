/*
 * Cuts a phrase into typed items, one per call, and rewrites phrases and name=value lists in a
 * regular form. NextPhraseItem chooses the kind by the first character, then moves the caller's
 * view past the item and its terminator; RebasePhrase calls it in a loop and joins the results
 * with commas. Text that fits no kind gives a default item and leaves the view where it was, so a
 * caller must stop there rather than ask again.
 */
#include "voices/scnPhraseItems.h"

#include <cstdio>

#include "core/scnIntText.h"
#include "core/scnTrim.h"

namespace phrase {

namespace {
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool IsWordChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

// An item ends at the end of the text or at one of its terminators, which
// goes with it.
bool Terminated(std::string_view s, std::size_t i, bool parenToo, std::size_t& consumed) {
  if (i == s.size()) {
    consumed = i;
    return true;
  }
  if (s[i] == ' ' || s[i] == ',' || (parenToo && s[i] == ')')) {
    consumed = i + 1;
    return true;
  }
  return false;
}
}  // namespace

PhraseItem NextPhraseItem(std::string_view& rest) {
  std::string_view s = TrimView(rest);
  PhraseItem item;
  if (s.empty()) {
    rest = s;
    return item;
  }
  const char c = s[0];
  std::size_t i = 1, consumed = 0;
  // A terminator is taken along with the item before it, so a comma met here is an entry of its
  // own: "1,,2" gives 1, an empty item and 2.
  if (c == ',') {
    item.kind = ItemKind::Empty;
    rest = s.substr(1);
    return item;
  }
  if (c == '$') {
    while (i < s.size() && IsHex(s[i])) ++i;
    if (!Terminated(s, i, false, consumed)) return item;
    item.kind = ItemKind::Integer;
  } else if (IsDigit(c)) {
    while (i < s.size() && IsDigit(s[i])) ++i;
    item.kind = ItemKind::Integer;
    if (i < s.size() && s[i] == '.') {
      ++i;
      while (i < s.size() && IsDigit(s[i])) ++i;
      item.kind = ItemKind::Real;
    }
    // The kind is already set by now, so a fresh item is returned; "12ab" must not come back as an
    // Integer.
    if (!Terminated(s, i, false, consumed)) return PhraseItem{};
  } else if (IsLetter(c)) {
    while (i < s.size() && IsWordChar(s[i])) ++i;
    if (i < s.size() && s[i] == '(') {
      // The argument text runs to the parenthesis that closes this one.
      int depth = 1;
      // Nested calls are counted, not parsed: in "IF(NOT(1),2)" the depth goes to 2 and back to 1
      // at the inner pair, and the argument text is "NOT(1),2".
      std::size_t j = i + 1;
      for (; j < s.size(); ++j) {
        if (s[j] == '(') ++depth;
        else if (s[j] == ')' && --depth == 0) break;
      }
      item.kind = ItemKind::Call;
      item.value.assign(s.substr(0, i));
      if (j < s.size()) {
        item.args.assign(s.substr(i + 1, j - i - 1));
        consumed = j + 2 < s.size() ? j + 2 : s.size();  // ")" and the character after it
      } else {
        // Never closed: all but the text's last character.
        item.args.assign(s.substr(i + 1, s.size() > i + 2 ? s.size() - i - 2 : 0));
        consumed = s.size();
      }
      rest = s.substr(consumed);
      return item;
    }
    if (!Terminated(s, i, false, consumed)) return item;
    item.kind = ItemKind::Word;
  } else if (c == '%' || c == '@') {
    if (i >= s.size() || !IsLetter(s[i])) return item;
    while (i < s.size() && (IsWordChar(s[i]) || s[i] == '.')) ++i;
    if (!Terminated(s, i, true, consumed)) return item;
    item.kind = c == '%' ? ItemKind::Variable : ItemKind::NamedMacro;
    // The leading "%" or "@" is left out of the value, the kind stands for it; RebasePhrase puts
    // it back.
    item.value.assign(s.substr(1, i - 1));
    rest = s.substr(consumed);
    return item;
  } else {
    return item;
  }
  item.value.assign(s.substr(0, i));
  // "12." becomes "12.0".
  if (item.kind == ItemKind::Real && item.value.back() == '.') item.value += '0';
  rest = s.substr(consumed);
  return item;
}

std::string RebaseInteger(int32_t base, std::string_view text) {
  int32_t v;
  // Text that is no 32-bit integer, and -1, give an empty text, which RebasePhrase leaves out of
  // its result.
  if (!inttext::TryParseInt32(text, v) || v == -1) return {};
  char buf[sizeof "$FFFFFFFF"];
  // Added as unsigned, where overflow wraps instead of being undefined. Base 256 and "5" make 261,
  // written "$0105"; four hex digits are the least and eight the most, which the buffer just holds
  // with its closing zero.
  std::snprintf(buf, sizeof buf, "$%04X",
                static_cast<unsigned>(static_cast<uint32_t>(v) + static_cast<uint32_t>(base)));
  return buf;
}

std::string RebasePhrase(int32_t base, std::string_view text) {
  std::string out;
  auto add = [&](const std::string& v) {
    // Empty entries vanish together with their comma: "1,,2" with base 0 becomes "$0001,$0002".
    if (v.empty()) return;
    if (!out.empty()) out += ',';
    out += v;
  };
  for (;;) {
    PhraseItem item = NextPhraseItem(text);
    switch (item.kind) {
      case ItemKind::End: return out;
      case ItemKind::Empty: break;
      case ItemKind::Integer: add(RebaseInteger(base, item.value)); break;
      // Numbers inside a call are arguments and are not shifted: with base 16, "5,NUMBER(1,5)"
      // becomes "$0015,NUMBER(1,5)".
      case ItemKind::Call: add(item.value + "(" + item.args + ")"); break;
      case ItemKind::Variable: add("%" + item.value); break;
      case ItemKind::NamedMacro: add("@" + item.value); break;
      case ItemKind::Word:
      case ItemKind::Real: add(item.value); break;
    }
  }
}

void NormalizeNameValueList(tParamList& list) {
  std::vector<std::string> lines = list.Lines();
  for (auto& line : lines) {
    std::string_view t = TrimView(line);
    const auto eq = t.find('=');
    // Comments and lines without "=" are trimmed but kept, so the number and order of lines do not
    // change.
    if (t.empty() || t[0] == ';' || eq == std::string_view::npos) {
      line.assign(t);
      continue;
    }
    // Only the first "=" divides, so " a = b = c " becomes "a=b = c". Both halves are copied
    // before the assignment, because t looks into the line being replaced.
    line = std::string(TrimView(t.substr(0, eq))) + "=" + std::string(TrimView(t.substr(eq + 1)));
  }
  list.SetLines(std::move(lines));
}

}  // namespace phrase
