/*
 * Publishes a day and its milliseconds as one atomic value, which switches LocalDateTime and
 * TickCount together.
 */
#include "platform/scnVirtualClock.h"

#include <cmath>

#include "platform/scnPlatform.h"

namespace platform {
namespace detail {
std::atomic<int64_t> gVirtualClock{-1};
}  // namespace detail

void SetVirtualClock(double baseDay, int64_t milliseconds) {
  constexpr int64_t kMaxMs = (int64_t{1} << detail::kVirtualDayShift) - 1;
  // Leaves 19 bits below the sign bit: day 524287 is the last, and no valid setting turns
  // negative.
  constexpr int64_t kMaxDay = (int64_t{1} << (63 - detail::kVirtualDayShift)) - 1;
  const int64_t day = static_cast<int64_t>(std::floor(baseDay));
  // Any value out of range, such as -1 milliseconds, brings back the system's clock.
  if (milliseconds < 0 || milliseconds > kMaxMs || day < 0 || day > kMaxDay) {
    detail::gVirtualClock.store(-1, std::memory_order_release);
    return;
  }
  detail::gVirtualClock.store(day << detail::kVirtualDayShift | milliseconds, std::memory_order_release);
}
}  // namespace platform
