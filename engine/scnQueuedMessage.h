// A host message waiting for the worker; owns its copy of the host's record.
#pragma once

#include <cstdint>

struct QueuedMessage {
  int32_t sessionNumber;
  int32_t messageCode;
  void* record;  // exactly as many bytes as the record's size field gave, or null
  int32_t context;
  int32_t tag;
};
