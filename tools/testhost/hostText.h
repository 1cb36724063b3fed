// Texts as a person reads them on the host's side.
#pragma once

#include <cstdint>
#include <string>

namespace host {
// Windows-1251 to UTF-8.
std::string FromCp1251(const std::string& s);
// Milliseconds of a day as HH:MM:SS.mmm.
std::string ClockText(int64_t ms);
}  // namespace host
