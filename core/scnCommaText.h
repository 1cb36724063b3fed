// Comma text: items separated by commas, blanks also separating, double
// quotes protecting an item. The one splitter and joiner of the system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace comma {

// Blanks and control characters: anything up to the space character.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' ' && c != '\0'; }

// Splits a comma text into its items. The text ends at its first zero byte.
std::vector<std::string> Split(std::string_view text);

// Joins items into a comma text; an item with a blank, control character,
// quote or comma is quoted, inner quotes doubled.
std::string Join(const std::vector<std::string>& items);

}  // namespace comma
