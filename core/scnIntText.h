// Integer texts as the system writes them: decimal with an optional sign, or
// "$" followed by hexadecimal digits.
#pragma once

#include <cstdint>
#include <string_view>

namespace inttext {

// False when the text is not a valid signed 32-bit integer.
bool TryParseInt32(std::string_view s, int32_t& out);

inline int32_t ToInt32Def(std::string_view s, int32_t def) {
  int32_t v;
  return TryParseInt32(s, v) ? v : def;
}

}  // namespace inttext
