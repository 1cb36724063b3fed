// Texts as a person reads them on the host's side.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {
// Windows-1251 to UTF-8, every byte as the character the code page gives it.
// 0x98, which the code page leaves unassigned, becomes U+FFFD (the
// replacement character).
std::string FromCp1251(const std::string& s);
// UTF-8 to Windows-1251: each character the code page has as its byte; any
// other character (U+FFFD too, so that 0x98 comes back as '?'), and each byte
// that is not part of a well-formed UTF-8 sequence, as '?'.
std::string ToCp1251(std::string_view s);
// The same, added to the end of `out`.
void AppendFromCp1251(std::string& out, std::string_view s);
// Milliseconds of a day as HH:MM:SS.mmm.
std::string ClockText(int64_t ms);
// The same, added to the end of `out`.
void AppendClockText(std::string& out, int64_t ms);
}  // namespace host
