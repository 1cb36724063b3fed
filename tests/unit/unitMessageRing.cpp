#include <gtest/gtest.h>

#include "engine/scnMessageRing.h"

namespace {
// The manager's queue keeps the order of arrival across wrapping round its
// ring and growing while wrapped, and lets a burst's ring go once empty.
TEST(MessageRing, FirstInFirstOutThroughWrapAndGrowth) {
  tMessageRing<int> ring;
  int next = 0, expected = 0;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 50; ++i) ring.push_back(next++);
    for (int i = 0; i < 40; ++i) {
      ASSERT_EQ(ring.front(), expected++);
      ring.pop_front();
    }
  }
  // Thirty are left near the end of the ring: growing now must keep them first.
  for (int i = 0; i < 200; ++i) ring.push_back(next++);
  EXPECT_EQ(ring.size(), 230u);
  while (!ring.empty()) {
    ASSERT_EQ(ring.front(), expected++);
    ring.pop_front();
  }
  EXPECT_EQ(expected, next);
  const std::size_t burst = tMessageRing<int>::kKeptSlots * 2;
  for (std::size_t i = 0; i < burst; ++i) ring.push_back(static_cast<int>(i));
  for (std::size_t i = 0; i < burst; ++i) {
    ASSERT_EQ(ring.front(), static_cast<int>(i));
    ring.pop_front();
  }
  ring.push_back(7);
  EXPECT_EQ(ring.front(), 7);
  EXPECT_EQ(ring.size(), 1u);
}
}  // namespace
