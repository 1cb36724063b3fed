// Integer texts as the system writes them: decimal with an optional sign, or
// "$" followed by hexadecimal digits.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace inttext {

// False when the text is not a valid signed 32-bit integer.
bool TryParseInt32(std::string_view s, int32_t& out);

inline int32_t ToInt32Def(std::string_view s, int32_t def) {
  int32_t v;
  return TryParseInt32(s, v) ? v : def;
}

// Room for any 64-bit value in decimal, a sign included.
constexpr std::size_t kDecimalRoom = 20;

// Writes v in decimal, as std::to_string does, at out (room for
// kDecimalRoom characters); returns the end. For texts built at every
// message: no heap, two digits a step, and no 64-bit division for values
// that fit 32 bits.
template <typename Unsigned>
inline char* WriteDecimalDigits(char* out, Unsigned v) {
  return std::to_chars(out, out + kDecimalRoom, v).ptr;
}
inline char* WriteDecimal(char* out, uint32_t v) { return WriteDecimalDigits(out, v); }
char* WriteDecimal64(char* out, uint64_t v);
inline char* WriteDecimal(char* out, int64_t v) {
  uint64_t magnitude = static_cast<uint64_t>(v);
  if (v < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;
  }
  return magnitude <= UINT32_MAX ? WriteDecimal(out, static_cast<uint32_t>(magnitude)) : WriteDecimal64(out, magnitude);
}
inline char* WriteDecimal(char* out, int32_t v) { return WriteDecimal(out, static_cast<int64_t>(v)); }

}  // namespace inttext
