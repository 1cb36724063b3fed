/*
 * Prepares and checks records that carry their own size in the first four bytes, and moves data
 * between the plug-in and its callers' memory. Callers' pointers are touched only through the
 * platform's guarded functions, so a fault becomes a null or arException. The functions that
 * return a result code put the detail in errOut through SetError.
 */
#include "core/scnRecord.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/scnPlatform.h"
#include "core/scnCommaText.h"
#include "core/scnIntText.h"
#include "core/scnWire.h"

void* InitRecord(void* record, uint32_t size) {
  if (record == nullptr) return nullptr;
  if (!platform::GuardedZero(record, size)) return nullptr;
  if (size >= 4 && !platform::GuardedStore32(record, size)) return nullptr;
  return record;
}

void* AllocRecord(uint32_t size) {
  // At least four bytes, so that the size field fits even when size is 0; the field still holds
  // the size asked for.
  void* p = std::calloc(1, size < 4 ? 4 : size);
  if (p != nullptr) wire::PutU32(p, 0, size);
  return p;
}

void* FreeRecord(void* record) {
  std::free(record);
  return nullptr;
}

int32_t CheckRecordSize(const void* record, uint32_t minSize, int32_t* errOut) {
  if (record == nullptr) {
    SetError(errOut, aeBadSize);
    return arFailed;
  }
  uint32_t size = 0;
  if (!platform::GuardedLoad32(record, size)) {
    SetError(errOut, aeException);
    return arException;
  }
  if (size < minSize) {
    SetError(errOut, aeBadSize);
    return arFailed;
  }
  SetError(errOut, aeNone);
  return arOk;
}

int32_t CopyToBuffer(void* dest, int32_t* size, const void* src, int32_t* errOut, int32_t count) {
  int32_t have = 0;
  // A null or unreadable size is treated like a buffer that is too small: aeBadSize, not
  // aeException.
  bool sizeReadable = size != nullptr && platform::GuardedCopy(&have, size, sizeof have);
  int32_t result;
  if (dest != nullptr && sizeReadable && have >= count) {
    if (count <= 0 || platform::GuardedCopy(dest, src, static_cast<std::size_t>(count))) {
      SetError(errOut, aeNone);
      result = arOk;
    } else {
      SetError(errOut, aeException);
      result = arException;
    }
  } else {
    SetError(errOut, aeBadSize);
    result = arFailed;
  }
  // Also written on failure, so the caller learns the room needed: with *size 10 and count 24 the
  // call fails and leaves 24 there.
  if (size != nullptr) platform::GuardedCopy(size, &count, sizeof count);
  return result;
}

int32_t ParseNumberList(const char* text, uint16_t* values, int32_t* errOut) {
  try {
    uint16_t local[kNumberListEntries];
    std::fill(std::begin(local), std::end(local), kUnusedNumber);
    if (values == nullptr) {
      SetError(errOut, aeBadSize);
      return arFailed;
    }
    // The caller's entries are marked unused before the text is read, so an unreadable or empty
    // text leaves no old numbers behind.
    if (!platform::GuardedCopy(values, local, sizeof local)) {
      SetError(errOut, aeException);
      return arException;
    }
    std::string s;
    if (text != nullptr && !platform::GuardedReadText(text, s)) {
      SetError(errOut, aeException);
      return arException;
    }
    if (s.empty()) {
      SetError(errOut, aeBadSize);
      return arFailed;
    }
    int stored = 0;
    bool truncated = false;
    auto take = [&](std::string_view item) {
      // Only stored numbers count towards the 32; one more item after them ends the walk, and the
      // call still returns arOk, with aeListTruncated.
      if (stored == kNumberListEntries) {
        truncated = true;
        return false;
      }
      // Only the low 16 bits are kept: 65537 is stored as 1. An item that is no integer becomes
      // 0xFFFF and is skipped, as are 65535 and -1.
      uint16_t v = static_cast<uint16_t>(inttext::ToInt32Def(item, kUnusedNumber));
      if (v != kUnusedNumber) local[stored++] = v;
      return true;
    };
    // Played at every prompt: the items are read where they stand.
    comma::ForEachItem(s, take);
    if (!platform::GuardedCopy(values, local, sizeof local)) {
      SetError(errOut, aeException);
      return arException;
    }
    SetError(errOut, truncated ? aeListTruncated : aeNone);
    return arOk;
  } catch (...) {
    SetError(errOut, aeException);
    return arException;
  }
}
