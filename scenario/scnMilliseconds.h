// The scenario's waits in the host timer's signed 32-bit milliseconds: a
// setting too large for them saturates instead of overflowing.
#pragma once

#include <cstdint>
#include <limits>

inline int32_t SaturatedMs(int64_t ms) {
  if (ms > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (ms < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(ms);
}

constexpr int64_t kMsPerSecond = 1000;

// Every seconds setting becomes milliseconds here.
inline int32_t SecondsToMs(int32_t seconds) { return SaturatedMs(static_cast<int64_t>(seconds) * kMsPerSecond); }

// The length of a signed wait such as Maratory, whose sign has a meaning of its own.
inline int32_t MsMagnitude(int32_t ms) { return SaturatedMs(ms < 0 ? -static_cast<int64_t>(ms) : ms); }
