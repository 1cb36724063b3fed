// Comma text: items separated by commas, blanks also separating, double
// quotes protecting an item. The one splitter and joiner of the system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace comma {

// Blanks and control characters: anything up to the space character.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' ' && c != '\0'; }

// Gives each item of a comma text to take(std::string_view), in order, until
// take returns false; false then, else true. The text ends at its first zero
// byte. An unquoted item is a view into the text, a quoted one into a buffer
// that the next item reuses: lists read at every prompt cost no copies.
template <class Take>
bool ForEachItem(std::string_view text, Take&& take) {
  if (auto z = text.find('\0'); z != std::string_view::npos) text = text.substr(0, z);
  std::string quoted;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto skipBlanks = [&] {
    while (i < n && IsBlank(text[i])) ++i;
  };
  skipBlanks();
  while (i < n) {
    std::string_view item;
    if (text[i] == '"') {
      quoted.clear();
      ++i;
      while (i < n) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            quoted += '"';
            i += 2;
            continue;
          }
          ++i;  // closing quote
          break;
        }
        quoted += text[i++];
      }
      item = quoted;
    } else {
      const std::size_t start = i;
      while (i < n && !IsBlank(text[i]) && text[i] != ',') ++i;
      item = text.substr(start, i - start);
    }
    if (!take(item)) return false;
    skipBlanks();
    if (i < n && text[i] == ',') {
      ++i;
      skipBlanks();
      if (i >= n) return take(std::string_view());  // a trailing comma ends with an empty item
    }
  }
  return true;
}

// Splits a comma text into its items. The text ends at its first zero byte.
std::vector<std::string> Split(std::string_view text);

// Joins items into a comma text; an item with a blank, control character,
// quote or comma is quoted, inner quotes doubled.
std::string Join(const std::vector<std::string>& items);

}  // namespace comma
