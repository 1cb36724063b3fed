#include "hostText.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace host {

namespace {
// Windows-1251 to UTF-8 for one byte at or above 0x80: at most three bytes.
struct Utf8Of {
  char bytes[3];
  uint8_t length;
};
constexpr Utf8Of Encode(unsigned cp) {
  if (cp < 0x800) return {{static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0}, 2};
  return {{static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
           static_cast<char>(0x80 | (cp & 0x3F))},
          3};
}
constexpr unsigned CodePoint(unsigned c) {
  if (c >= 0xC0) return 0x410 + (c - 0xC0);
  if (c == 0xA8) return 0x401;
  if (c == 0xB8) return 0x451;
  if (c == 0xB9) return 0x2116;
  return c;  // the rest of the upper half as Latin-1 code points, as before
}
struct HighHalf {
  Utf8Of of[128];
  constexpr HighHalf() : of{} {
    for (unsigned c = 0x80; c < 0x100; ++c) of[c - 0x80] = Encode(CodePoint(c));
  }
};
constexpr HighHalf kHigh;
}  // namespace

std::string FromCp1251(const std::string& s) {
  std::string out;
  out.reserve(s.size() + s.size() / 2);
  AppendFromCp1251(out, s);
  return out;
}

void AppendFromCp1251(std::string& out, std::string_view s) {
  // Written in place into room for the longest result (three bytes a byte),
  // cut to what was written at the end. Runs of ASCII (nearly every byte of
  // a log line) are copied whole.
  const std::size_t at = out.size();
  out.resize(at + 3 * s.size());
  char* d = out.data() + at;
  const char* p = s.data();
  const char* const end = p + s.size();
  while (p < end) {
    const char* run = p;
    // Four bytes at a time while none has its top bit.
    for (uint32_t four; end - p >= 4; p += 4) {
      std::memcpy(&four, p, 4);
      if (four & 0x80808080u) break;
    }
    while (p < end && static_cast<unsigned char>(*p) < 0x80) ++p;
    std::memcpy(d, run, static_cast<std::size_t>(p - run));
    d += p - run;
    for (; p < end && static_cast<unsigned char>(*p) >= 0x80; ++p) {
      const Utf8Of& u = kHigh.of[static_cast<unsigned char>(*p) - 0x80];
      std::memcpy(d, u.bytes, sizeof u.bytes);  // all three fit; the length says how many count
      d += u.length;
    }
  }
  out.resize(static_cast<std::size_t>(d - out.data()));
}

std::string ClockText(int64_t ms) {
  std::string out;
  AppendClockText(out, ms);
  return out;
}

void AppendClockText(std::string& out, int64_t ms) {
  // Twelve fixed places, written digit by digit.
  if (ms < 0) {  // not a time of day: printf's own form
    char b[48];
    std::snprintf(b, sizeof b, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000 % 24),
                  static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                  static_cast<long long>(ms % 1000));
    out += b;
    return;
  }
  // One 64-bit division for the day; the rest in 32 bits (no library call on i386).
  const uint32_t day = static_cast<uint32_t>(ms % 86400000);
  const unsigned h = day / 3600000, m = day / 60000 % 60, sec = day / 1000 % 60, milli = day % 1000;
  char b[12] = {static_cast<char>('0' + h / 10),
                static_cast<char>('0' + h % 10),
                ':',
                static_cast<char>('0' + m / 10),
                static_cast<char>('0' + m % 10),
                ':',
                static_cast<char>('0' + sec / 10),
                static_cast<char>('0' + sec % 10),
                '.',
                static_cast<char>('0' + milli / 100),
                static_cast<char>('0' + milli / 10 % 10),
                static_cast<char>('0' + milli % 10)};
  out.append(b, sizeof b);
}

}  // namespace host
