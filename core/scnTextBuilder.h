// A text put together in a caller's fixed buffer, cut where snprintf would
// cut it (the last byte stays for the terminator): the log lines of every
// call are built without printf.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/scnIntText.h"

class tTextBuilder {
 public:
  template <std::size_t N>
  explicit tTextBuilder(char (&buffer)[N]) : fBegin(buffer), fEnd(buffer), fLimit(buffer + N - 1) {
    static_assert(N > 1, "room for a character and the terminator");
    *fEnd = '\0';
  }
  tTextBuilder(const tTextBuilder&) = delete;
  tTextBuilder& operator=(const tTextBuilder&) = delete;

  tTextBuilder& operator<<(std::string_view text) {
    const std::size_t room = static_cast<std::size_t>(fLimit - fEnd);
    const std::size_t n = text.size() < room ? text.size() : room;
    if (n) std::memcpy(fEnd, text.data(), n);
    fEnd += n;
    *fEnd = '\0';
    return *this;
  }
  tTextBuilder& operator<<(const char* text) { return *this << std::string_view(text); }
  tTextBuilder& operator<<(char c) { return *this << std::string_view(&c, 1); }
  // As "%d".
  tTextBuilder& operator<<(int32_t v) {
    char digits[inttext::kDecimalRoom];
    return *this << std::string_view(digits, static_cast<std::size_t>(inttext::WriteDecimal(digits, v) - digits));
  }
  // As "%lld".
  tTextBuilder& operator<<(int64_t v) {
    char digits[inttext::kDecimalRoom];
    return *this << std::string_view(digits, static_cast<std::size_t>(inttext::WriteDecimal(digits, v) - digits));
  }
  // As "%X".
  tTextBuilder& Hex(uint32_t v) {
    constexpr int kBase = 16;
    char digits[sizeof v * 2];
    const auto end = std::to_chars(digits, digits + sizeof digits, v, kBase).ptr;
    for (char* d = digits; d != end; ++d)
      if (*d >= 'a' && *d <= 'f') *d = static_cast<char>(*d - 'a' + 'A');
    return *this << std::string_view(digits, static_cast<std::size_t>(end - digits));
  }
  // As "%0*d": at least `width` characters, zeros after the sign.
  tTextBuilder& Padded(int32_t v, int width) {
    char digits[inttext::kDecimalRoom];
    const std::size_t n = static_cast<std::size_t>(inttext::WriteDecimal(digits, v) - digits);
    const std::size_t sign = v < 0 ? 1 : 0;
    *this << std::string_view(digits, sign);
    for (std::size_t k = n; k < static_cast<std::size_t>(width > 0 ? width : 0); ++k) *this << '0';
    return *this << std::string_view(digits + sign, n - sign);
  }

  std::string_view View() const { return {fBegin, static_cast<std::size_t>(fEnd - fBegin)}; }
  const char* CStr() const { return fBegin; }

 private:
  char* fBegin;
  char* fEnd;
  char* fLimit;
};
