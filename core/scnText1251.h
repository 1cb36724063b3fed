// Letter case of Windows-1251 texts, independent of the process locale.
#pragma once

#include <string>
#include <string_view>

namespace text1251 {

char ToUpper(char c);
std::string UpperCase(std::string_view s);
// Equal without regard to letter case, Cyrillic included.
bool SameText(std::string_view a, std::string_view b);

}  // namespace text1251
