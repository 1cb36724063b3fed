// The virtual clock behind LocalDateTime and TickCount while a test host
// drives time itself; platform/ only.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform::detail {
extern std::atomic<int64_t> gVirtualMs;  // -1: the system's clock
extern std::atomic<double> gVirtualBaseDay;
}  // namespace platform::detail
