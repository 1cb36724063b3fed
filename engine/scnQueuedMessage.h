// A host message waiting for the worker; owns its copy of the host's record.
#pragma once

#include <cstdint>

struct QueuedMessage {
  // Most events are a dozen bytes or so: those travel inside the message and
  // cost the heap nothing.
  static constexpr uint32_t kInlineBytes = 32;

  int32_t sessionNumber;
  int32_t messageCode;
  void* heap;      // a copy of a longer record, or null
  bool hasRecord;  // false: the host sent no record
  int32_t context;
  int32_t tag;
  // The session instance it was submitted for: a number the host reuses
  // after that session ended names another session.
  uint64_t instance;
  alignas(4) uint8_t inlined[kInlineBytes];

  // Exactly as many bytes as the record's size field gave, or null.
  void* Record() { return !hasRecord ? nullptr : heap != nullptr ? heap : inlined; }
};
