// The test build's virtual clock read on one thread while another sets it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/scnPlatform.h"

namespace {

struct ClockOff {
  ~ClockOff() { platform::SetVirtualClock(0, -1); }
};

TEST(VirtualClock, DayAndMillisecondsOfOneSetting) {
  ClockOff off;
  platform::SetVirtualClock(45000, 3723004);
  EXPECT_DOUBLE_EQ(platform::LocalDateTime(), 45000 + 3723004 / 86400000.0);
  EXPECT_EQ(platform::TickCount(), 3723004u);
  // More than 2^32 milliseconds: the date goes on, the tick count wraps.
  const int64_t ms = (int64_t{1} << 32) + 7;
  platform::SetVirtualClock(45000, ms);
  EXPECT_DOUBLE_EQ(platform::LocalDateTime(), 45000 + static_cast<double>(ms) / 86400000.0);
  EXPECT_EQ(platform::TickCount(), 7u);
}

TEST(VirtualClock, OffGivesTheSystemsClockBack) {
  ClockOff off;
  platform::SetVirtualClock(100, 1000);
  platform::SetVirtualClock(100, -1);
  EXPECT_GT(platform::LocalDateTime(), 40000.0);  // some day after 2009
}

// Two settings far apart; a reader must see one or the other, never the day
// of one with the milliseconds of the other.
TEST(VirtualClock, ReaderNeverMixesTwoSettings) {
  ClockOff off;
  const double a = 40000 + 1000 / 86400000.0, b = 50000 + 86399000 / 86400000.0;
  platform::SetVirtualClock(40000, 1000);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      platform::SetVirtualClock(50000, 86399000);
      platform::SetVirtualClock(40000, 1000);
    }
  });
  long mixed = 0;
  for (int i = 0; i < 2000000 && mixed == 0; ++i) {
    const double t = platform::LocalDateTime();
    if (t != a && t != b) ++mixed;
  }
  stop = true;
  writer.join();
  EXPECT_EQ(mixed, 0);
}

}  // namespace
