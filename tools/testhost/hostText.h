// Texts as a person reads them on the host's side.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {
// Windows-1251 to UTF-8.
std::string FromCp1251(const std::string& s);
// The same, added to the end of `out`.
void AppendFromCp1251(std::string& out, std::string_view s);
// Milliseconds of a day as HH:MM:SS.mmm.
std::string ClockText(int64_t ms);
// The same, added to the end of `out`.
void AppendClockText(std::string& out, int64_t ms);
}  // namespace host
