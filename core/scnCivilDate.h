// Local date-times as the system keeps them: days since 1899-12-30, the time
// of day as the fraction. Calendar arithmetic without the C library's locale
// or time zone.
#pragma once

#include <cstdint>

namespace civil {

constexpr int64_t kDays1899To1970 = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date.
inline int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The date of a day counted from 1970-01-01.
inline void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

struct Parts {
  int year, month, day, hour, minute, second;
};

// A day-count date-time split at the millisecond.
inline Parts Split(double value, int64_t (*round)(double)) {
  const int64_t ms = round(value * 86400000.0);
  const int64_t days = ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000;
  const int64_t t = ms - days * 86400000;
  Parts p{};
  CivilFromDays(days - kDays1899To1970, p.year, p.month, p.day);
  p.hour = static_cast<int>(t / 3600000);
  p.minute = static_cast<int>(t / 60000 % 60);
  p.second = static_cast<int>(t / 1000 % 60);
  return p;
}

}  // namespace civil
