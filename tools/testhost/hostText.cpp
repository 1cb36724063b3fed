#include "hostText.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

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
// The characters of the bytes 0x80-0xBF: Cyrillic letters of the other
// Slavic alphabets, typographic marks and signs. 0x98 is unassigned in the
// code page: it reads as U+FFFD, the replacement character.
constexpr uint16_t kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};
constexpr unsigned kReplacement = 0xFFFD;
constexpr unsigned kCyrillicA = 0x410;  // А, the character of 0xC0; 0xC0-0xFF are А-я in order
constexpr unsigned CodePoint(unsigned c) {
  if (c >= 0xC0) return kCyrillicA + (c - 0xC0);
  if (c >= 0x80) return kUpperHalf[c - 0x80];
  return c;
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

namespace {
// The byte of a character of the code page; '?' for any other.
char ByteOf(unsigned cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  if (cp >= kCyrillicA && cp < kCyrillicA + 0x40) return static_cast<char>(0xC0 + (cp - kCyrillicA));
  for (unsigned i = 0; i < std::size(kUpperHalf); ++i)
    if (kUpperHalf[i] == cp && cp != kReplacement) return static_cast<char>(0x80 + i);
  return '?';
}
// The length of the well-formed UTF-8 sequence at s[i] and its code point; 0 when there is none.
std::size_t Decode(std::string_view s, std::size_t i, unsigned& cp) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const auto cont = [&](std::size_t k) { return i + k < s.size() && (b(k) & 0xC0) == 0x80; };
  const unsigned lead = b(0);
  std::size_t n;
  unsigned min;
  if (lead < 0x80) return cp = lead, 1;
  if ((lead & 0xE0) == 0xC0) n = 2, min = 0x80, cp = lead & 0x1F;
  else if ((lead & 0xF0) == 0xE0) n = 3, min = 0x800, cp = lead & 0x0F;
  else if ((lead & 0xF8) == 0xF0) n = 4, min = 0x10000, cp = lead & 0x07;
  else return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if (!cont(k)) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  // Overlong forms, surrogates and what lies beyond Unicode are no characters.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0;
  return n;
}
}  // namespace

std::string ToCp1251(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned cp = 0;
    const std::size_t n = Decode(s, i, cp);
    out += n == 0 ? '?' : ByteOf(cp);
    i += n == 0 ? 1 : n;
  }
  return out;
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
