/*
 * Keeps parameter text as a list of lines and finds a value by the name before the first "=".
 * Reading and setting by name both go through IndexOfName, so they agree on which line counts when
 * a name occurs twice. Lines without "=" stay in the list and in the text, but no name finds them.
 */
#include "core/scnParamList.h"

#include "core/scnText1251.h"

void tParamList::SetText(std::string_view text) {
  fLines.clear();
  if (auto z = text.find('\0'); z != std::string_view::npos) text = text.substr(0, z);
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) {
      fLines.emplace_back(text.substr(i));
      break;
    }
    fLines.emplace_back(text.substr(i, end - i));
    i = end + 1;
    // CR LF ends one line, not two. Empty lines are kept: "a", CR LF, CR LF, "b" gives "a", "" and
    // "b".
    if (text[end] == '\r' && i < text.size() && text[i] == '\n') ++i;
  }
}

std::string tParamList::Text() const {
  std::string out;
  for (const auto& l : fLines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

std::string_view tParamList::NameOf(std::string_view line) {
  auto eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : line.substr(0, eq);
}

std::string_view tParamList::ValueOf(std::string_view line) {
  auto eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

int tParamList::IndexOfName(std::string_view name) const {
  // A line's name runs up to its first '=': a line can only match when its
  // '=' stands right after as many characters as the name has.
  const std::size_t n = name.size();
  for (std::size_t i = 0; i < fLines.size(); ++i) {
    const std::string& line = fLines[i];
    if (line.size() <= n || line[n] != '=') continue;
    const std::string_view head(line.data(), n);
    // The second test rejects a name that itself holds "=": "a=b" must not match the line "a=b=c",
    // whose name is "a".
    if (text1251::SameText(head, name) && head.find('=') == std::string_view::npos) return static_cast<int>(i);
  }
  return -1;
}

std::string_view tParamList::ValueView(std::string_view name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string_view() : ValueOf(fLines[static_cast<std::size_t>(i)]);
}

std::string tParamList::Value(std::string_view name) const { return std::string(ValueView(name)); }

void tParamList::SetValue(std::string_view name, std::string_view value) {
  int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(static_cast<std::size_t>(i));
    return;
  }
  // Built complete before the old line is replaced, so value may be a view into that line.
  std::string line(name);
  line += '=';
  line += value;
  if (i >= 0) fLines[static_cast<std::size_t>(i)] = std::move(line);
  else fLines.push_back(std::move(line));
}
