// Day-count date-times split into their parts, and parts encoded again.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/scnCivilDate.h"

namespace {

// When inCalendar is false, parts is never read, so those rows leave it empty.
struct SplitCase {
  double value;
  bool inCalendar;
  civil::Parts parts;
};

TEST(CivilDate, SplitsInsideTheCalendarAndRefusesTheRest) {
  const double inf = std::numeric_limits<double>::infinity();
  // The day is the value cut toward zero, and the fraction counts forward from midnight whatever
  // the sign: -1.25 is day -1, 29 December 1899, plus a quarter day, 06:00. So -0.5 and 0.5 name
  // the same noon.
  const SplitCase cases[] = {
      {0.0, true, {1899, 12, 30, 0, 0, 0}},
      {46377.5868055556, true, {2026, 12, 21, 14, 5, 0}},
      {-1.25, true, {1899, 12, 29, 6, 0, 0}},
      {-0.5, true, {1899, 12, 30, 12, 0, 0}},
      {-2.0, true, {1899, 12, 28, 0, 0, 0}},
      {-36522.75, true, {1800, 1, 1, 18, 0, 0}},
      // The first and the last day of the calendar.
      {-657434.5, true, {100, 1, 1, 12, 0, 0}},
      {2958465.5, true, {9999, 12, 31, 12, 0, 0}},
      {-657435.0, false, {}},
      {2958466.0, false, {}},
      // Rounded to the millisecond, the last instant becomes the next day.
      {2958465.99999999999, false, {}},
      {1e18, false, {}},
      {-1e18, false, {}},
      {std::numeric_limits<double>::max(), false, {}},
      {std::numeric_limits<double>::lowest(), false, {}},
      {inf, false, {}},
      {-inf, false, {}},
      {std::nan(""), false, {}},
  };
  for (const auto& c : cases) {
    // No valid part is -1, so the seed shows whether a refused value left p untouched.
    civil::Parts p{-1, -1, -1, -1, -1, -1};
    ASSERT_EQ(civil::TrySplit(c.value, p), c.inCalendar) << c.value;
    // A refusal must change nothing, so the expected parts are then the seed itself and not zeros.
    const civil::Parts want = c.inCalendar ? c.parts : civil::Parts{-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(p.year, want.year) << c.value;
    EXPECT_EQ(p.month, want.month) << c.value;
    EXPECT_EQ(p.day, want.day) << c.value;
    EXPECT_EQ(p.hour, want.hour) << c.value;
    EXPECT_EQ(p.minute, want.minute) << c.value;
    EXPECT_EQ(p.second, want.second) << c.value;
    // The unchecked form gives all zeros outside the calendar.
    const civil::Parts q = civil::Split(c.value);
    EXPECT_EQ(q.year, c.inCalendar ? c.parts.year : 0) << c.value;
    EXPECT_EQ(q.hour, c.inCalendar ? c.parts.hour : 0) << c.value;
  }
}

TEST(CivilDate, EncodesWhatItSplits) {
  struct Case {
    int y, m, d, hh, nn, ss;
    bool ok;
    double value;
  };
  // Noon of day zero is listed as 0.5, the positive one of its two forms. The 29 February pair
  // checks the leap rule: refused in 2027, day 46812 in 2028.
  const Case cases[] = {
      {1899, 12, 30, 0, 0, 0, true, 0.0},    {1899, 12, 29, 6, 0, 0, true, -1.25},
      {1899, 12, 30, 12, 0, 0, true, 0.5},   {1900, 1, 1, 0, 0, 0, true, 2.0},
      {100, 1, 1, 0, 0, 0, true, -657434.0}, {9999, 12, 31, 0, 0, 0, true, 2958465.0},
      {99, 12, 31, 0, 0, 0, false, 0},       {10000, 1, 1, 0, 0, 0, false, 0},
      {2027, 2, 29, 0, 0, 0, false, 0},      {2028, 2, 29, 0, 0, 0, true, 46812.0},
      {2027, 13, 1, 0, 0, 0, false, 0},      {2027, 1, 1, 24, 0, 0, false, 0},
  };
  for (const auto& c : cases) {
    // The seed matches no expected value, so a success that forgot to write v would fail below.
    double v = -12345;
    ASSERT_EQ(civil::TryEncode(c.y, c.m, c.d, c.hh, c.nn, c.ss, v), c.ok) << c.y << "-" << c.m << "-" << c.d;
    // After a refusal v is not examined; only the returned false counts.
    if (!c.ok) continue;
    EXPECT_DOUBLE_EQ(v, c.value);
    civil::Parts p{};
    // Splitting the encoded value must lead back to the same date and hour, also before day zero,
    // where -1.25 has to return the 29th at 6.
    ASSERT_TRUE(civil::TrySplit(v, p));
    EXPECT_EQ(p.year, c.y);
    EXPECT_EQ(p.month, c.m);
    EXPECT_EQ(p.day, c.d);
    EXPECT_EQ(p.hour, c.hh);
  }
}

}  // namespace
