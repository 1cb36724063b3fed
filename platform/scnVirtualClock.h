// The virtual clock behind LocalDateTime and TickCount while a test host
// drives time itself; platform/ only.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform::detail {
// The local day and the milliseconds since it began, in one value, so that a
// reader on another thread never sees the day of one setting with the
// milliseconds of another: day << kVirtualDayShift | milliseconds. -1: the
// system's clock.
constexpr int kVirtualDayShift = 44;  // milliseconds up to about 550 years
extern std::atomic<int64_t> gVirtualClock;

struct VirtualTime {
  int64_t day;
  int64_t milliseconds;
};
// False when the system's clock is in use.
inline bool ReadVirtualClock(VirtualTime& out) {
  const int64_t v = gVirtualClock.load(std::memory_order_acquire);
  if (v < 0) return false;
  out.day = v >> kVirtualDayShift;
  out.milliseconds = v & ((int64_t{1} << kVirtualDayShift) - 1);
  return true;
}
}  // namespace platform::detail
