#include "core/scnText1251.h"

namespace text1251 {

// NOLINTBEGIN(readability-magic-numbers): the code page's own letters, each named beside it
char ToUpper(char ch) {
  const unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  if (c >= 0xE0) return static_cast<char>(c - 32);  // а..я
  switch (c) {
    case 0xB8: return static_cast<char>(0xA8);  // ё
    case 0xA2: return static_cast<char>(0xA1);  // ў
    case 0xBA: return static_cast<char>(0xAA);  // є
    case 0xBF: return static_cast<char>(0xAF);  // ї
    case 0xB3: return static_cast<char>(0xB2);  // і
    case 0xB4: return static_cast<char>(0xA5);  // ґ
    case 0xBE: return static_cast<char>(0xBD);  // ѕ
    case 0xBC: return static_cast<char>(0xA3);  // ј
    case 0x9A: return static_cast<char>(0x8A);  // љ
    case 0x9C: return static_cast<char>(0x8C);  // њ
    case 0x9D: return static_cast<char>(0x8D);  // ќ
    case 0x9E: return static_cast<char>(0x8E);  // ћ
    case 0x9F: return static_cast<char>(0x8F);  // џ
    case 0x90: return static_cast<char>(0x80);  // ђ
    case 0x83: return static_cast<char>(0x81);  // ѓ
    default: return ch;
  }
}
// NOLINTEND(readability-magic-numbers)

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ToUpper(c);
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Keys are mostly written as they are looked up: equal bytes need no case.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && ToUpper(a[i]) != ToUpper(b[i])) return false;
  return true;
}

}  // namespace text1251
