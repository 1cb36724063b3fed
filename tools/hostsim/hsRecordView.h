// A command's record as the plug-in hands it to the host: read and written
// at offsets, and only once the record is known to hold the field.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "tools/wire/wireRecords.h"

namespace hs {

// Null, or sized by its first field. Every handler asks Holds(its size)
// before it touches a field, so nothing past the plug-in's record is read
// or written.
class RecordView {
 public:
  explicit RecordView(void* record)
      : fData(static_cast<uint8_t*>(record)), fSize(record != nullptr ? hs::U32(record, 0) : 0) {}

  bool Holds(uint32_t min) const { return fData != nullptr && fSize >= min; }
  uint32_t Size() const { return fSize; }

  int32_t I32(std::size_t off) const { return hs::I32(fData, off); }
  uint32_t U32(std::size_t off) const { return hs::U32(fData, off); }
  uint16_t U16(std::size_t off) const {
    uint16_t v;
    std::memcpy(&v, fData + off, 2);
    return v;
  }
  uint8_t U8(std::size_t off) const { return fData[off]; }
  std::string Text(std::size_t off, std::size_t width) const { return hs::Text(fData, off, width); }
  std::string_view TextView(std::size_t off, std::size_t width) const { return hs::TextView(fData, off, width); }
  void SetI32(std::size_t off, int32_t v) const { hs::SetI32(fData, off, v); }
  void SetU32(std::size_t off, uint32_t v) const { hs::SetU32(fData, off, v); }

  // The first `n` bytes; the whole record without an argument.
  Bytes Copy(std::size_t n) const { return Bytes(fData, fData + n); }
  Bytes Copy() const { return Copy(fSize); }
  // Writes back a record of the same size (an answer in place).
  void Overwrite(const Bytes& r) const { std::memcpy(fData, r.data(), fSize); }

 private:
  uint8_t* fData;
  uint32_t fSize;
};

}  // namespace hs
