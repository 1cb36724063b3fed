#include "hostText.h"

#include <cstdio>

namespace host {

std::string FromCp1251(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    unsigned cp = c;
    if (c >= 0xC0) cp = 0x410 + (c - 0xC0);
    else if (c == 0xA8) cp = 0x401;
    else if (c == 0xB8) cp = 0x451;
    else if (c == 0xB9) cp = 0x2116;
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
  }
  return out;
}

std::string ClockText(int64_t ms) {
  char b[32];
  std::snprintf(b, sizeof b, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000 % 24),
                static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                static_cast<long long>(ms % 1000));
  return b;
}

}  // namespace host
