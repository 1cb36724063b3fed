// Number and digit texts that do not depend on the process locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/scnPlatform.h"

namespace numtext {

// The separators a formatted number carries before it is normalised; the
// process locale's unless a test plays another one.
platform::LocaleSeparators Separators();
void SetSeparatorsForTesting(const platform::LocaleSeparators* separators);  // null: back to the locale

constexpr int kFormatFixed = 2;   // fixed point
constexpr int kFormatNumber = 3;  // fixed point with thousands separators

// "." as decimal point and no thousands separators.
std::string NormalizeNumberText(std::string_view text);
// NaN and the infinities give "0".
std::string FloatToText(double value, int format, int precision, int digits);
// The value as a money amount of four decimals, then formatted; empty when
// it is no such amount (NaN, infinities, beyond the 64-bit range).
std::string CurrencyToText(double value, int format, int digits);
// Codes 0..15 through "D1234567890*#ABC"; larger codes give "?".
std::string DigitCodesToText(std::string_view codes);
// The table read backwards: -1 for a character that is no key.
int DigitCodeOf(char key);
uint32_t TickCount();

}  // namespace numtext
