// NUMBER, CURRENCY, DATE, DURATION and PHONE: values turned into voice items
// with the word forms of the voice definition file.
#include <cmath>
#include <cstdlib>

#include "core/scnCivilDate.h"
#include "core/scnIntText.h"
#include "core/scnText1251.h"
#include "core/scnTrim.h"
#include "voices/scnVoices.h"

using namespace phrase;

// Only the last two digits decide: 21 and 121 give "1", 22 to 24 give "4", while 11 to 14 give "*"
// because the tens are tested before the units. The result is the tail of a key, so a count of 22
// hours looks up "Hour.4".
const char* PluralFormOf(int64_t n) {
  const int64_t r = n % 100;  // keeps the sign of n
  if (r < 0) return "*";
  const int64_t tens = r / 10, units = r % 10;
  if (tens == 1) return "*";
  if (units == 1) return "1";
  if (units >= 2 && units <= 4) return "4";
  return "*";
}

namespace {
// The counts that have words of their own.
constexpr int64_t kTen = 10, kTwenty = 20, kHundred = 100, kThousand = 1000, kMillion = 1000000;

// Skipping empty text here keeps stray commas out of the lists, so callers can append a phrase
// that may be missing without testing it first.
void Append(std::string& part, const std::string& x) {
  if (x.empty()) return;
  if (!part.empty()) part += ',';
  part += x;
}

// The list that Number takes apart again: kind at 0, count at 1, form at 2, as in "AMOUNT,21,m".
// The order must match the indexes there.
std::string NumberArgs(const std::string& kind, int64_t count, const std::string& form) {
  return kind + "," + std::to_string(count) + "," + form;
}

// An unsigned decimal field at s[i]; moves i past it. Long fields stop
// counting at kFieldCap, which no part of a date reaches.
bool ReadField(const std::string& s, std::size_t& i, int& value) {
  // The largest value that may still be multiplied is 99999999, and 99999999 * 10 + 9 is exactly
  // the cap, so the int cannot overflow however many digits come.
  constexpr int kDecimal = 10, kFieldCap = 999999999;
  const std::size_t from = i;
  int v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    v = v > kFieldCap / kDecimal ? kFieldCap : v * kDecimal + (s[i] - '0');
  // At least one digit is required; without one, value keeps what the caller had in it.
  if (i == from) return false;
  value = v;
  return true;
}

bool ReadSeparator(const std::string& s, std::size_t& i, char c) {
  if (i >= s.size() || s[i] != c) return false;
  ++i;
  return true;
}

// The units of a sum before or after its point: false for digits beyond
// the 32-bit range, 0 for a text that is no integer.
bool UnitsOf(const std::string& text, int32_t& units) {
  // The parse settles the usual case; what follows only finds out why it failed. "" and "12a"
  // count as 0 with true, while "3000000000" is all digits and gives false.
  if (inttext::TryParseInt32(text, units)) return true;
  units = 0;
  std::size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return true;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return true;
  return false;
}

enum class DateText { Read, Unread, OutsideCalendar };

// "DD.MM.YYYY" with an optional " HH:NN" and ":SS". A text of that form
// whose year the calendar cannot hold is outside it; any other text that
// names no day and time does not read.
DateText ReadDateText(const std::string& text, double& value) {
  const std::string s = Trimmed(text);
  std::size_t i = 0;
  int d, m, y, hh = 0, nn = 0, ss = 0;
  if (!ReadField(s, i, d) || !ReadSeparator(s, i, '.') || !ReadField(s, i, m) || !ReadSeparator(s, i, '.') ||
      !ReadField(s, i, y))
    return DateText::Unread;
  // The time is optional, but once anything follows the year it must be a blank and then at least
  // hours and minutes.
  if (i < s.size()) {
    if (s[i] != ' ') return DateText::Unread;
    while (i < s.size() && s[i] == ' ') ++i;
    if (!ReadField(s, i, hh) || !ReadSeparator(s, i, ':') || !ReadField(s, i, nn)) return DateText::Unread;
    if (i < s.size() && (!ReadSeparator(s, i, ':') || !ReadField(s, i, ss) || i != s.size())) return DateText::Unread;
  }
  // Tested before TryEncode, whose failure is reported as Unread. Date treats the two differently:
  // a year outside the calendar says nothing, an unread text goes on with the value 0.
  if (y < civil::kFirstYear || y > civil::kLastYear) return DateText::OutsideCalendar;
  return civil::TryEncode(y, m, d, hh, nn, ss, value) ? DateText::Read : DateText::Unread;
}
}  // namespace

// Works from the largest unit down, appending the words of each and keeping the remainder in n.
// With "t.s" holding "f" and no "h.s", 2105 becomes the count 2 in form "f", then "t.4" and "t.+",
// then "100" from the Amount section, then 5 in the caller's form. A missing section or an item
// that is no integer gives an empty result.
std::string tAutoVoiceHolder::Number(const std::string& args, int depth) const {
  if (depth > kMaxNesting) return {};
  int32_t value;
  if (!GetListInteger(args, 1, value)) return {};
  std::string kind = text1251::UpperCase(GetListItem(args, 0));
  if (kind.empty()) kind = "AMOUNT";
  const std::string form = GetListItem(args, 2);
  int32_t kb = 0, ab = 0;
  // Both sections are needed, since the kind may borrow its round tens and hundreds from Amount.
  // For the kind AMOUNT they are the same section, because FindSection ignores case.
  const tVoiceSection* ks = FindSection("Numbers(" + kind + ")", &kb);
  const tVoiceSection* as = FindSection("Numbers(Amount)", &ab);
  if (ks == nullptr || as == nullptr) return {};
  auto inKind = [&](const std::string& key) { return PhraseUnder(ks, kb, key); };
  auto inAmount = [&](const std::string& key) { return PhraseUnder(as, ab, key); };
  // The key with the form is tried first, then the bare number: 1 in form "f" looks for "1.f" and
  // then for "1".
  auto formed = [&](int64_t n) {
    std::string p = inKind(std::to_string(n) + "." + form);
    return p.empty() ? inKind(std::to_string(n)) : p;
  };
  int64_t n = value;
  // Zero and negative values are looked up whole, under keys such as "0" or "-5", so the splitting
  // below meets positive numbers only.
  if (n <= 0) return formed(n);

  std::string out;
  // A count with its word: millions, thousands, and hundreds and tens in
  // languages that speak them so.
  auto counted = [&](const char* unit, int64_t divisor, int64_t modulo) {
    // The unit's ".s" key in the kind's section holds the form its count is spoken in. Without it
    // nothing is appended and false tells the caller to use a round number where it has one.
    const std::string countForm = Trimmed(ValueUnder(ks, std::string(unit) + ".s"));
    if (countForm.empty()) return false;
    const int64_t c = (n / divisor) % modulo;
    // The count is spoken by Number itself, in the same kind: 21000 speaks 21 and then adds "t.1",
    // the plural form coming from the count and not from the whole number.
    std::string part = Number(NumberArgs(kind, c, countForm), depth + 1);
    if (!part.empty()) {
      Append(part, inKind(std::string(unit) + "." + PluralFormOf(c)));
      // The ".+" phrase links the unit to what follows, so 2105 gets it and 2000 does not.
      if (n % divisor != 0) Append(part, inKind(std::string(unit) + ".+"));
    }
    // True is returned even when part is empty: the file has chosen to count this unit, so the
    // caller must not add the round number as well.
    Append(out, part);
    return true;
  };
  if (n >= kMillion) {
    counted("m", kMillion, kThousand);
    n %= kMillion;
  }
  if (n >= kThousand) {
    counted("t", kThousand, kMillion * kThousand);
    n %= kThousand;
  }
  if (n >= kHundred) {
    // An exact hundred is taken from the kind's own section, one with a remainder from Amount: 300
    // reads the kind's "300", but 305 reads Amount's "300" and leaves 5 to the kind.
    if (!counted("h", kHundred, kTen))
      Append(out, n % kHundred != 0 ? inAmount(std::to_string(n / kHundred * kHundred))
                                    : inKind(std::to_string(n / kHundred * kHundred)));
    n %= kHundred;
  }
  // 10 to 19 normally stay whole and are looked up as one word below. Only a "d.s" key splits
  // them, so that 15 becomes one ten and 5.
  const bool tensCounted = !Trimmed(ValueUnder(ks, "d.s")).empty();
  if (n >= kTwenty || (n >= kTen && tensCounted)) {
    if (!counted("d", kTen, kTen))
      Append(out, n % kTen != 0 ? inAmount(std::to_string(n / kTen * kTen)) : inKind(std::to_string(n / kTen * kTen)));
    n %= kTen;
  }
  if (n > 0) Append(out, formed(n));
  return out;
}

std::string tAutoVoiceHolder::Currency(const std::string& args, int depth) const {
  int32_t base = 0;
  const tVoiceSection* cs = FindSection("Currency", &base);
  if (cs == nullptr) return {};
  const std::string kind = text1251::UpperCase(GetListItem(args, 0));
  const std::string cur = Trimmed(GetListItem(args, 1));
  double amount;
  if (!GetListFloat(args, 2, amount)) return {};
  // A sum that rounds to nothing at four decimals.
  constexpr double kEmptySumScale = 10000.0;
  // 0.00004 scales to 0.4 and rounds to 0, so it gets the "empty" phrase. Other kinds go on and
  // speak the zero.
  if (std::round(amount * kEmptySumScale) == 0 && kind == "AMOUNT") return PhraseUnder(cs, base, "empty");
  // The parts are cut from the text, not computed from the double, so no rounding creeps in:
  // "12.50" gives 12 and 50.
  const std::string text = GetListItem(args, 2);
  const auto point = text.find('.');
  // A part that is no integer counts as 0; one of digits beyond the 32-bit
  // range is a sum that cannot be spoken.
  int32_t main = 0, frac = 0;
  if (!UnitsOf(text.substr(0, point), main)) return {};
  if (point != std::string::npos && !UnitsOf(text.substr(point + 1), frac)) return {};
  const std::string mod = cur + ".mod", div = cur + ".div";
  std::string mainPart, minorPart;
  // "0.50" speaks the minor part alone, while "0.00" still speaks a zero of the main unit so that
  // the sum is not silent.
  if (main != 0 || frac == 0) {
    // Widened first, because -2147483648 has no positive counterpart in 32 bits.
    const int64_t m = std::llabs(static_cast<int64_t>(main));
    mainPart = Number(NumberArgs(kind, m, Trimmed(ValueUnder(cs, mod + ".s"))), depth + 1);
    // Without words for the main part the whole sum is dropped, whereas a minor part without words
    // is merely left out.
    if (mainPart.empty()) return {};
    mainPart += "," + PhraseUnder(cs, base, mod + "." + PluralFormOf(m));
  }
  if (frac > 0) {
    minorPart = Number(NumberArgs(kind, frac, Trimmed(ValueUnder(cs, div + ".s"))), depth + 1);
    if (!minorPart.empty()) minorPart += "," + PhraseUnder(cs, base, div + "." + PluralFormOf(frac));
  }
  if (mainPart.empty()) return minorPart;
  return minorPart.empty() ? mainPart : mainPart + "," + minorPart;
}

std::string tAutoVoiceHolder::Date(const std::string& args, int depth) const {
  const std::string variant = GetListItem(args, 3);
  int32_t base = 0;
  const tVoiceSection* units = FindSection(variant.empty() ? "TimeUnits" : "TimeUnits(" + variant + ")", &base);
  if (units == nullptr) return {};
  const std::string kind = text1251::UpperCase(GetListItem(args, 0));
  const std::string mask = text1251::UpperCase(GetListItem(args, 1));
  double value = 0;
  // Any text in item 4 says that item 2 is a written date; otherwise item 2 must be a number
  // already.
  if (!GetListItem(args, 4).empty()) {
    const DateText read = ReadDateText(GetListItem(args, 2), value);
    if (read == DateText::OutsideCalendar) return {};
    if (read == DateText::Unread) value = 0;
  } else if (!GetListFloat(args, 2, value)) {
    return {};
  }
  if (mask.empty()) return {};
  // Split at the millisecond; a value the calendar cannot hold reads as none.
  civil::Parts at{};
  if (!civil::TrySplit(value, at)) return {};
  const int d = at.day, mo = at.month, hh = at.hour, nn = at.minute, ss = at.second;
  // The unit's ".s" key gives the form for the number, and the value's plural form picks the
  // unit's word: 22 hours reads "Hour.s" and then "Hour.4".
  auto timeElement = [&](int v, const char* unit) {
    std::string part = Number(NumberArgs(kind, v, Trimmed(ValueUnder(units, std::string(unit) + ".s"))), depth + 1);
    if (!part.empty()) Append(part, PhraseUnder(units, base, std::string(unit) + "." + PluralFormOf(v)));
    return part;
  };
  std::string out;
  // A run of one letter is one element, so "DD.MM HH:NN" speaks day, month, hour and minute in
  // mask order. M is the month and N the minute; characters without a case, such as separators,
  // add nothing.
  for (std::size_t i = 0; i < mask.size();) {
    const char c = mask[i];
    while (i < mask.size() && mask[i] == c) ++i;
    switch (c) {
      case 'D': Append(out, Number(NumberArgs(kind, d, "m"), depth + 1)); break;
      case 'M': Append(out, PhraseUnder(units, base, "Month." + std::to_string(mo))); break;
      case 'H': Append(out, timeElement(hh, "Hour")); break;
      case 'N': Append(out, timeElement(nn, "Minute")); break;
      case 'S': Append(out, timeElement(ss, "Second")); break;
      default: break;
    }
  }
  return out;
}

std::string tAutoVoiceHolder::Duration(const std::string& args, int depth) const {
  const std::string variant = GetListItem(args, 1);
  int32_t base = 0;
  const tVoiceSection* units = FindSection(variant.empty() ? "TimeUnits" : "TimeUnits(" + variant + ")", &base);
  if (units == nullptr) return {};
  int32_t seconds;
  if (!GetListInteger(args, 0, seconds)) return {};
  // 3725 seconds give 1 hour, 2 minutes and 5 seconds. Hours are not cut at 24, so 90000 gives 25.
  const int64_t s = seconds % 60, m = (seconds / 60) % 60, h = seconds / 3600;
  auto element = [&](int64_t v, const char* unit) {
    return Number(NumberArgs("AMOUNT", v, Trimmed(ValueUnder(units, std::string(unit) + ".s"))), depth + 1) + "," +
           PhraseUnder(units, base, std::string(unit) + "." + PluralFormOf(v));
  };
  std::string out;
  if (h > 0) Append(out, element(h, "Hour"));
  if (m > 0) Append(out, element(m, "Minute"));
  // Zero seconds are spoken only when nothing else was, so 0 is not silent and 3600 is just the
  // hour.
  if (s > 0 || out.empty()) Append(out, element(s, "Second"));
  return out;
}

std::string tAutoVoiceHolder::Phone(const std::string& args) const {
  int32_t base = 0;
  const tVoiceSection* as = FindSection("Numbers(Amount)", &base);
  if (as == nullptr) return {};
  const std::string digits = Trimmed(GetListItem(args, 0));
  if (digits.empty()) return {};
  std::string out;
  for (char c : digits) {
    std::string p = PhraseUnder(as, base, std::string(1, c));
    // Serves digits that the file lists only with a form, such as "1.m".
    if (p.empty()) p = PhraseUnder(as, base, std::string(1, c) + ".m");
    // Every character needs a phrase, so a "-" without one empties the result, as does a lookup
    // refused by the budget.
    if (p.empty()) return {};  // spoken whole or not at all
    if (!out.empty()) out += ',';
    out += p;
  }
  return out;
}
