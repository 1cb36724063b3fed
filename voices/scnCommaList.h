// Argument lists of the phrase macros, read by the comma-text rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace phrase {

// Item `index` (from 0), or empty beyond the last.
std::string GetListItem(std::string_view list, int index);
// The list without that item, joined again by the comma-text rules.
std::string DeleteListItem(std::string_view list, int index);
// The item as a 32-bit integer (decimal, or hexadecimal after "$").
bool GetListInteger(std::string_view list, int index, int32_t& value);
// The item as a real number: sign, digits, optional point and digits,
// optional exponent; a "$" form is not one.
bool GetListFloat(std::string_view list, int index, double& value);
bool ParseReal(std::string_view text, double& value);

// "T" or "t" first: true.
inline bool IsTrue(std::string_view s) { return !s.empty() && (s[0] == 'T' || s[0] == 't'); }

}  // namespace phrase
