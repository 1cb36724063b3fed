#include <gtest/gtest.h>

#include <cstdio>
#if !defined(_WIN32)
#include <iconv.h>
#endif
#include <string>

#include "tools/testhost/hostText.h"

namespace {
std::string Utf8(unsigned cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// The code page's own character of a byte, as the C library's converter
// gives it; none for the one unassigned byte.
#if !defined(_WIN32)
std::string SystemUtf8Of(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char in[1] = {static_cast<char>(byte)}, out[8] = {};
  char *from = in, *to = out;
  std::size_t left = 1, room = sizeof out;
  const bool ok = iconv(cd, &from, &left, &to, &room) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  return ok ? std::string(out, static_cast<std::size_t>(to - out)) : std::string();
}

// Every byte, alone and between runs of plain text, comes out as the
// character the system's converter gives it, and 0x98, which it refuses, as
// U+FFFD.
TEST(HostText, EveryByteOfTheCodePageAsTheSystemConvertsIt) {
  for (unsigned c = 0; c < 256; ++c) {
    const std::string system = SystemUtf8Of(static_cast<unsigned char>(c));
    const std::string want = c == 0x98 ? Utf8(0xFFFD) : system;
    ASSERT_FALSE(want.empty()) << "byte " << c;
    const std::string byte(1, static_cast<char>(c));
    EXPECT_EQ(host::FromCp1251(byte), want) << "byte " << c;
    EXPECT_EQ(host::FromCp1251("PIN " + byte + byte + " ok"), "PIN " + want + want + " ok") << "byte " << c;
  }
  EXPECT_EQ(SystemUtf8Of(0x98), "");
  EXPECT_EQ(host::FromCp1251(""), "");
}
#endif

// Back to the code page: every byte but the unassigned one comes back as
// itself, alone and in a text; what the code page cannot hold, and what is
// not well-formed UTF-8, becomes '?' one for each character or stray byte.
TEST(HostText, EveryByteComesBackFromUtf8) {
  for (unsigned c = 0; c < 256; ++c) {
    const std::string byte(1, static_cast<char>(c));
    const std::string back = c == 0x98 ? "?" : byte;
    EXPECT_EQ(host::ToCp1251(host::FromCp1251(byte)), back) << "byte " << c;
    EXPECT_EQ(host::ToCp1251(host::FromCp1251("a" + byte + byte + "b")), "a" + back + back + "b") << "byte " << c;
  }
  const struct {
    std::string utf8, cp1251;
  } cases[] = {
      {"", ""},
      {Utf8(0x410) + Utf8(0x44F) + Utf8(0x401) + Utf8(0x2116), "\xC0\xFF\xA8\xB9"},
      {Utf8(0x20AC) + " 5", "\x88 5"},
      {Utf8(0x3B1) + "x" + Utf8(0x4E2D), "?x?"},  // Greek alpha, a Chinese character
      {"\xF0\x9F\x98\x80!", "?!"},                // a character beyond the first plane
      {"\xD0", "?"},                              // a sequence cut short
      {"\xD0x", "?x"},                            // ... and the byte after it kept
      {"\xC0\x80", "??"},                         // an overlong NUL
      {"\xED\xA0\x80", "???"},                    // a surrogate
      {"\x80\xBF", "??"},                         // continuation bytes alone
      {"\xF4\x90\x80\x80", "????"},               // beyond U+10FFFF
      {Utf8(0xFFFD), "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(host::ToCp1251(c.utf8), c.cp1251) << c.utf8;
}

// The clock text has printf's form, "%02lld:%02lld:%02lld.%03lld" of the
// hours of the day, minutes, seconds and milliseconds.
TEST(HostText, ClockTextAsPrintfWroteIt) {
  const long long cases[] = {0,         1,        999,      1000,     59999,    60000,    3599999,
                             3600000,   36000000, 45296789, 86399999, 86400000, 90061001, 10LL * 24 * 3600000 + 123,
                             1LL << 40, -1,       -3600001};
  for (long long ms : cases) {
    char b[48];
    std::snprintf(b, sizeof b, "%02lld:%02lld:%02lld.%03lld", ms / 3600000 % 24, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    EXPECT_EQ(host::ClockText(ms), b) << ms;
  }
}

// The output is built by appending: what is there already stays.
TEST(HostText, AppendedAfterWhatIsThere) {
  std::string out = "log ";
  host::AppendClockText(out, 45296789);
  out += ' ';
  host::AppendFromCp1251(out, std::string("PIN \xC0\xE1 ok"));
  EXPECT_EQ(out, "log 12:34:56.789 PIN " + Utf8(0x410) + Utf8(0x431) + " ok");
}
}  // namespace
