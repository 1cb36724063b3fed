// The tariff dialogue's date-time texts, for every real the tariff service may send.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scenario/scnDefaultScenario.h"

namespace {

// The value counts days from 30/12/1899, with the time of day as its fraction, so 46377.5 is a
// noon. Day 2958465 ends the year 9999 and -657434 opens the year 100; a day beyond either, like
// NaN, gives an empty text.
TEST(TariffDateTime, EveryRealHasADefinedText) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {46377.5, "21/12/2026 12:00:00"},
      {0, "30/12/1899 00:00:00"},
      {2958465.5, "31/12/9999 12:00:00"},
      {-657434, "01/01/0100 00:00:00"},
      {2958466, ""},
      {-657435, ""},
      {1e18, ""},
      {-1e18, ""},
      {std::numeric_limits<double>::max(), ""},
      {inf, ""},
      {-inf, ""},
      {nan, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TariffDateTimeText(c.value), c.text) << c.value;
}

}  // namespace
