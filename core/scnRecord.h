// The six helpers of the sized-record convention. Each one survives an
// invalid caller pointer: faults never leave the plug-in.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/scnResult.h"
#include "platform/scnPlatform.h"
#include "core/scnWire.h"

// Stores the code through errOut unless it is null; a fault is swallowed.
// Inline: every message and command sets one or more.
inline int32_t* SetError(int32_t* errOut, int32_t code) {
  platform::GuardedStore32(errOut, static_cast<uint32_t>(code));
  return errOut;
}

// All size bytes zero, size at offset 0; null when the record is null or the
// fill faults.
void* InitRecord(void* record, uint32_t size);

// The same for a record in the plug-in's own memory (an array of the
// caller's), which cannot fault: the commands of every message build theirs
// this way, without the guard.
inline void* ZeroOwnRecord(void* record, uint32_t size) {
  std::memset(record, 0, size);
  if (size >= 4) wire::PutU32(record, 0, size);
  return record;
}

// Allocates a zero-filled record of size bytes on the plug-in's heap.
void* AllocRecord(uint32_t size);
// Releases a record of the plug-in's heap; always returns null.
void* FreeRecord(void* record);

// arOk when the record's size field, unsigned, is at least minSize.
int32_t CheckRecordSize(const void* record, uint32_t minSize, int32_t* errOut);

// Copies count bytes into the caller's buffer when *size >= count (signed);
// sets *size to count in every case.
int32_t CopyToBuffer(void* dest, int32_t* size, const void* src, int32_t* errOut, int32_t count);

// Fills the 32 16-bit entries of values from a comma text of integers;
// 0xFFFF marks an unused entry.
int32_t ParseNumberList(const char* text, uint16_t* values, int32_t* errOut);

constexpr int kNumberListEntries = 32;
constexpr uint16_t kUnusedNumber = 0xFFFF;
