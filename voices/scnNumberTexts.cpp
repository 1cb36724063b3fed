#include "voices/scnNumberTexts.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>

namespace numtext {

namespace {
constexpr char kDigitTable[] = "D1234567890*#ABC";
constexpr unsigned kDigitCodes = sizeof kDigitTable - 1;
std::atomic<const platform::LocaleSeparators*> gOverride{nullptr};

// Fixed point in the locale's manner: digits of the integer part grouped by
// thousands when asked, the locale's decimal separator.
std::string LocaleFixed(double value, int digits, bool grouped, const platform::LocaleSeparators& sep) {
  constexpr std::size_t kFixedRoom = 512;
  char buf[kFixedRoom];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits < 0 ? 0 : digits);
  if (ec != std::errc()) return "0";
  std::string s(buf, end);
  std::string sign;
  if (!s.empty() && s[0] == '-') {
    sign = "-";
    s.erase(0, 1);
  }
  auto point = s.find('.');
  std::string whole = s.substr(0, point), frac = point == std::string::npos ? "" : s.substr(point + 1);
  if (grouped && sep.thousands != 0)
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
      whole.insert(static_cast<std::size_t>(i), 1, sep.thousands);
  std::string out = sign + whole;
  if (!frac.empty()) {
    out += sep.decimal;
    out += frac;
  }
  return out;
}
}  // namespace

platform::LocaleSeparators Separators() {
  const platform::LocaleSeparators* o = gOverride.load();
  return o ? *o : platform::CurrentLocaleSeparators();
}

void SetSeparatorsForTesting(const platform::LocaleSeparators* separators) { gOverride.store(separators); }

std::string NormalizeNumberText(std::string_view text) {
  const platform::LocaleSeparators sep = Separators();
  std::string out;
  for (char c : text) {
    if (sep.thousands != 0 && c == sep.thousands) continue;
    out += (sep.decimal != '.' && c == sep.decimal) ? '.' : c;
  }
  return out;
}

std::string FloatToText(double value, int format, int precision, int digits) {
  const platform::LocaleSeparators sep = Separators();
  if (!std::isfinite(value)) return "0";
  // More digits before the point than the precision allows: exponent form.
  const double magnitude = std::fabs(value);
  if (magnitude >= 1 && std::floor(std::log10(magnitude)) + 1 > precision) {
    constexpr std::size_t kScientificRoom = 64;
    char buf[kScientificRoom];
    auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision > 1 ? precision - 1 : 0);
    return ec == std::errc() ? std::string(buf, end) : "0";
  }
  return NormalizeNumberText(LocaleFixed(value, digits, format == kFormatNumber, sep));
}

std::string CurrencyToText(double value, int format, int digits) {
  // A money amount is a 64-bit count of 1/10000 units: NaN, the infinities
  // and sums beyond it are no amount and give an empty text, which the
  // voices do not speak.
  constexpr double kUnitsPerAmount = 10000.0, kUnitsRange = 9223372036854775808.0;  // 2^63
  constexpr int kUnitsDigits = 19;                                                  // of the largest count
  const double units = std::round(value * kUnitsPerAmount);
  if (!(std::fabs(units) < kUnitsRange)) return {};
  const double amount = units / kUnitsPerAmount;
  return FloatToText(amount, format, kUnitsDigits, digits);
}

std::string DigitCodesToText(std::string_view codes) {
  std::string out;
  for (unsigned char c : codes) out += c < kDigitCodes ? kDigitTable[c] : '?';
  return out;
}

int DigitCodeOf(char key) {
  const char* p = std::strchr(kDigitTable, key);
  return key != 0 && p ? static_cast<int>(p - kDigitTable) : -1;
}

uint32_t TickCount() { return platform::TickCount(); }

}  // namespace numtext
