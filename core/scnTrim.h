// Blanks and control characters (anything up to the space character) off
// both ends of a text: the trimming rule of parameter texts and voice files.
#pragma once

#include <string>
#include <string_view>

inline std::string_view TrimView(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

inline std::string Trimmed(std::string_view s) { return std::string(TrimView(s)); }
