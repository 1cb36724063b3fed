#include <gtest/gtest.h>

#include <cstdio>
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

// Every byte, alone and between runs of plain text, comes out as the letter
// it stands for: the Cyrillic alphabet, Ё, ё and №; the rest of the upper
// half as its Latin-1 code point.
TEST(HostText, EveryByteOfTheCodePageInUtf8) {
  for (unsigned c = 0; c < 256; ++c) {
    unsigned cp = c;
    if (c >= 0xC0) cp = 0x410 + (c - 0xC0);
    else if (c == 0xA8) cp = 0x401;
    else if (c == 0xB8) cp = 0x451;
    else if (c == 0xB9) cp = 0x2116;
    const std::string byte(1, static_cast<char>(c));
    EXPECT_EQ(host::FromCp1251(byte), Utf8(cp)) << "byte " << c;
    EXPECT_EQ(host::FromCp1251("PIN " + byte + byte + " ok"), "PIN " + Utf8(cp) + Utf8(cp) + " ok") << "byte " << c;
  }
  EXPECT_EQ(host::FromCp1251(""), "");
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
