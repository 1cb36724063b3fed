// Local date-times as the system keeps them: days since 1899-12-30, the time
// of day as the fraction. Calendar arithmetic without the C library's locale
// or time zone.
#pragma once

#include <cmath>
#include <cstdint>

namespace civil {

constexpr int64_t kDays1899To1970 = 25569;
// The calendar the platform's date functions accept, as day counts from
// 1899-12-30: 1 January 100 to 31 December 9999.
constexpr int64_t kFirstDay = -657434;
constexpr int64_t kLastDay = 2958465;
constexpr int kFirstYear = 100, kLastYear = 9999;
constexpr int kMonthsPerYear = 12, kHoursPerDay = 24, kMinutesPerHour = 60, kSecondsPerMinute = 60;
constexpr int64_t kMsPerSecond = 1000, kMsPerMinute = kMsPerSecond * kSecondsPerMinute,
                  kMsPerHour = kMsPerMinute * kMinutesPerHour;

// The era arithmetic counts from 0000-03-01, so that the leap day ends a year.
constexpr int64_t kDaysPer400Years = 146097, kYearsPerEra = 400;
constexpr int64_t kDays0000To1970 = 719468;  // from 0000-03-01

// Days since 1970-01-01 of a proleptic Gregorian date.
inline int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * kDaysPer400Years + doe - kDays0000To1970;
}

// The date of a day counted from 1970-01-01.
inline void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += kDays0000To1970;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  // NOLINTBEGIN(readability-magic-numbers): five months from March span 153 days; March is month 0
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // NOLINTEND(readability-magic-numbers)
  y = static_cast<int>(yoe + era * kYearsPerEra + (m <= 2));
}

struct Parts {
  int year, month, day, hour, minute, second;
};

// A day-count date-time split at the millisecond. The integer part counts
// days from 1899-12-30, backwards when negative; the fraction, whatever its
// sign, is the time of day: -1.25 is 1899-12-29 06:00. False, with the parts
// untouched, for a value outside the calendar (NaN and infinities included).
inline bool TrySplit(double value, Parts& out) {
  // Checked on the real number, before anything becomes an integer.
  if (!(value > static_cast<double>(kFirstDay - 1) && value < static_cast<double>(kLastDay + 1))) return false;
  const int64_t ms = std::llround(value * 86400000.0);
  const int64_t days = ms / 86400000;  // toward zero
  const int64_t t = (ms < 0 ? -ms : ms) % 86400000;
  if (days < kFirstDay || days > kLastDay) return false;  // rounded up past the last day
  Parts p{};
  CivilFromDays(days - kDays1899To1970, p.year, p.month, p.day);
  p.hour = static_cast<int>(t / kMsPerHour);
  p.minute = static_cast<int>(t / kMsPerMinute % kMinutesPerHour);
  p.second = static_cast<int>(t / kMsPerSecond % kSecondsPerMinute);
  out = p;
  return true;
}

// The same, for callers that need parts whatever the value: outside the
// calendar every part is 0.
inline Parts Split(double value) {
  Parts p{};
  TrySplit(value, p);
  return p;
}

// The day count of a date and time of day; false outside the calendar or
// for a month, day or time that does not exist.
inline bool TryEncode(int64_t y, int m, int d, int hh, int nn, int ss, double& value) {
  static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < kFirstYear || y > kLastYear || m < 1 || m > kMonthsPerYear || hh < 0 || hh >= kHoursPerDay || nn < 0 ||
      nn >= kMinutesPerHour || ss < 0 || ss >= kSecondsPerMinute)
    return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d < 1 || d > kMonthDays[m - 1] + (m == 2 && leap)) return false;
  const int64_t days = DaysFromCivil(y, m, d) + kDays1899To1970;
  const double time = (hh * 3600 + nn * 60 + ss) / 86400.0;
  // Before 1899-12-30 the fraction still counts forward within the day.
  value = days < 0 ? static_cast<double>(days) - time : static_cast<double>(days) + time;
  return true;
}

}  // namespace civil
