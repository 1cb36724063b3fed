/*
 * Reads signed 32-bit integers from decimal or "$" hexadecimal text, and writes unsigned 64-bit
 * values through the header's digit loop.
 */
#include "core/scnIntText.h"

namespace inttext {

namespace {
constexpr unsigned kDecimal = 10, kHex = 16, kFirstHexLetter = 10;
}  // namespace

// The whole text must be the number: a blank or a lone sign fails, and out is then left as it was.
bool TryParseInt32(std::string_view s, int32_t& out) {
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i >= s.size()) return false;
  uint64_t v = 0;
  if (s[i] == '$') {
    ++i;
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i) {
      char c = s[i];
      unsigned d;
      if (c >= '0' && c <= '9') d = unsigned(c - '0');
      else if (c >= 'a' && c <= 'f') d = unsigned(c - 'a') + kFirstHexLetter;
      else if (c >= 'A' && c <= 'F') d = unsigned(c - 'A') + kFirstHexLetter;
      else return false;
      v = v * kHex + d;
      // Tested after each digit, so v stays small enough that the next multiplication cannot wrap
      // 64 bits.
      if (v > UINT32_MAX) return false;
    }
    // Hexadecimal texts name the bit pattern: $FFFFFFFF is -1.
    uint32_t bits = static_cast<uint32_t>(v);
    out = static_cast<int32_t>(neg ? 0u - bits : bits);
    return true;
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c < '0' || c > '9') return false;
    v = v * kDecimal + unsigned(c - '0');
    if (v > uint64_t(INT32_MAX) + 1) return false;  // the magnitude of INT32_MIN
  }
  // One past INT32_MAX is right only with a minus: "-2147483648" parses, "2147483648" fails here.
  if (!neg && v > uint64_t(INT32_MAX)) return false;
  out = neg ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : static_cast<int32_t>(v);
  return true;
}

char* WriteDecimal64(char* out, uint64_t v) { return WriteDecimalDigits(out, v); }

}  // namespace inttext
