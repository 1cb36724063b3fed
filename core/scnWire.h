// Little-endian read/write at a byte offset of a packed record. Records are
// never cast to structs: padding and alignment are not ours to hope for.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace wire {

// NOLINTBEGIN(readability-magic-numbers): the bit positions of each byte, lowest first
inline uint32_t GetU32(const void* rec, std::size_t off) {
  const auto* p = static_cast<const uint8_t*>(rec) + off;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t GetI32(const void* rec, std::size_t off) { return static_cast<int32_t>(GetU32(rec, off)); }
inline uint16_t GetU16(const void* rec, std::size_t off) {
  const auto* p = static_cast<const uint8_t*>(rec) + off;
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint8_t GetU8(const void* rec, std::size_t off) { return static_cast<const uint8_t*>(rec)[off]; }
inline int64_t GetI64(const void* rec, std::size_t off) {
  return static_cast<int64_t>(uint64_t(GetU32(rec, off)) | uint64_t(GetU32(rec, off + 4)) << 32);
}
inline double GetF64(const void* rec, std::size_t off) {
  uint64_t bits = uint64_t(GetU32(rec, off)) | uint64_t(GetU32(rec, off + 4)) << 32;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

inline void PutU32(void* rec, std::size_t off, uint32_t v) {
  auto* p = static_cast<uint8_t*>(rec) + off;
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void PutI32(void* rec, std::size_t off, int32_t v) { PutU32(rec, off, static_cast<uint32_t>(v)); }
inline void PutU16(void* rec, std::size_t off, uint16_t v) {
  auto* p = static_cast<uint8_t*>(rec) + off;
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void PutU8(void* rec, std::size_t off, uint8_t v) { static_cast<uint8_t*>(rec)[off] = v; }
inline void PutI64(void* rec, std::size_t off, int64_t v) {
  PutU32(rec, off, static_cast<uint32_t>(static_cast<uint64_t>(v)));
  PutU32(rec, off + 4, static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
}
inline void PutF64(void* rec, std::size_t off, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  PutI64(rec, off, static_cast<int64_t>(bits));
}
// NOLINTEND(readability-magic-numbers)
// A text field of `capacity` characters plus its terminator: at most
// `capacity` characters are copied and the zero is always written.
inline void PutText(void* rec, std::size_t off, std::size_t capacity, std::string_view s) {
  auto* p = static_cast<char*>(rec) + off;
  std::size_t n = s.size() < capacity ? s.size() : capacity;
  if (n) std::memcpy(p, s.data(), n);
  p[n] = '\0';
}
// Reads a text field of at most `width` bytes; stops at the first zero.
inline std::string_view GetText(const void* rec, std::size_t off, std::size_t width) {
  const auto* p = static_cast<const char*>(rec) + off;
  const void* z = std::memchr(p, 0, width);
  return {p, z ? static_cast<std::size_t>(static_cast<const char*>(z) - p) : width};
}

}  // namespace wire
