#include "platform/scnVirtualClock.h"

#include "platform/scnPlatform.h"

namespace platform {
namespace detail {
std::atomic<int64_t> gVirtualMs{-1};
std::atomic<double> gVirtualBaseDay{0.0};
}  // namespace detail

void SetVirtualClock(double baseDay, int64_t milliseconds) {
  detail::gVirtualBaseDay.store(baseDay);
  detail::gVirtualMs.store(milliseconds);
}
}  // namespace platform
