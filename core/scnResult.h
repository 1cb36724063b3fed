// Result codes of every call across the host boundary, and the detailed error
// codes written through the caller's optional errOut pointer.
#pragma once

#include <cstdint>

enum tAutoResult : int32_t {
  arOk = 0,
  arFailed = 1,
  arPending = 2,   // accepted; the outcome arrives later as an event
  arException = 3  // a fault was caught; the error code is aeException
};

enum tAutoError : int32_t {
  aeNone = 0,
  aeException = 1,
  aeListTruncated = 4,
  aeBadScenarioClass = 0x1000010,
  aeScenarioExists = 0x1000011,
  aeUnknownScenario = 0x1000012,
  aeUnknownSession = 0x2000010,
  aeNoCallback = 0x2000012,
  aeBadSize = 0x2000013,
  aeNotAnswered = 0x2000015,
  aeNotSupported = 0x2000016,
  aeNoFreeLines = 0x4000012,  // host
  aeBadNumber = 0x4000013,    // host
  aeDigitNotConsumed = 0x4000020,
  aeBusy = 0x4000033,  // host
  aeVoiceFileMissing = 0x5000001,
  aeUnknownLanguage = 0x5000002,
  aeNotInQueue = 0x7000008  // host
};
