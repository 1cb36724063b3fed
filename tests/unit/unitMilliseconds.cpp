// Seconds settings and signed waits in the host timer's 32-bit milliseconds.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "scenario/scnMilliseconds.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();

// 2147483 s is the last whole second whose milliseconds fit in 32 bits. 2147484 s would need
// 2147484000, above kMax at 2147483647, so it must clamp to kMax, and its negative to kMin, rather
// than wrap.
TEST(Milliseconds, SecondsSaturate) {
  const struct {
    int32_t seconds, ms;
  } cases[] = {{0, 0},          {45, 45000},  {-5, -5000},      {2147483, 2147483000},
               {2147484, kMax}, {kMax, kMax}, {-2147484, kMin}, {kMin, kMin}};
  for (const auto& c : cases) EXPECT_EQ(SecondsToMs(c.seconds), c.ms) << c.seconds;
}

// kMin has no positive counterpart in 32 bits, so its magnitude is kMax.
TEST(Milliseconds, MagnitudeOfASignedWait) {
  const struct {
    int32_t ms, magnitude;
  } cases[] = {{0, 0}, {5000, 5000}, {-5000, 5000}, {kMax, kMax}, {-kMax, kMax}, {kMin, kMax}};
  for (const auto& c : cases) EXPECT_EQ(MsMagnitude(c.ms), c.magnitude) << c.ms;
}

}  // namespace
