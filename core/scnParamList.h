// Parameter text: name=value lines. Names compare without regard to letter
// case, the first match wins, and setting an empty value removes the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class tParamList {
 public:
  tParamList() = default;
  explicit tParamList(std::string_view text) { SetText(text); }

  // Lines end at CR, LF or CR LF; the text ends at its first zero byte.
  void SetText(std::string_view text);
  // Lines joined with CR LF, each line followed by one.
  std::string Text() const;

  std::size_t Count() const { return fLines.size(); }
  const std::string& Line(std::size_t i) const { return fLines[i]; }
  void Delete(std::size_t i) { fLines.erase(fLines.begin() + static_cast<std::ptrdiff_t>(i)); }
  void Add(std::string line) { fLines.push_back(std::move(line)); }
  void Clear() { fLines.clear(); }
  const std::vector<std::string>& Lines() const { return fLines; }
  void SetLines(std::vector<std::string> lines) { fLines = std::move(lines); }

  // The text before the first "=" (empty without one), and after it.
  static std::string_view NameOf(std::string_view line);
  static std::string_view ValueOf(std::string_view line);

  // Index of the first line with this name, or -1.
  int IndexOfName(std::string_view name) const;
  bool HasName(std::string_view name) const { return IndexOfName(name) >= 0; }
  std::string Value(std::string_view name) const;
  // The same without a copy: valid until the list changes.
  std::string_view ValueView(std::string_view name) const;
  void SetValue(std::string_view name, std::string_view value);

 private:
  std::vector<std::string> fLines;
};
