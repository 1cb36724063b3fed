/*
 * Turns numeric result and error codes into their names for printed output, and falls back to the
 * number itself so that an unlisted code still shows its value.
 */
#include "hostNames.h"

#include <cstdio>

namespace host {

std::string ResultName(int32_t r) {
  switch (r) {
    case 0: return "arOk";
    case 1: return "arFailed";
    case 2: return "arPending";
    case 3: return "arException";
  }
  // Unlisted results print in decimal, so 7 gives "result 7".
  return "result " + std::to_string(r);
}

std::string ErrorName(int32_t e) {
  switch (e) {
    case 0: return "aeNone";
    case 1: return "aeException";
    case 4: return "aeListTruncated";
    case 0x1000010: return "aeBadScenarioClass";
    case 0x1000011: return "aeScenarioExists";
    case 0x1000012: return "aeUnknownScenario";
    case 0x2000010: return "aeUnknownSession";
    case 0x2000012: return "aeNoCallback";
    case 0x2000013: return "aeBadSize";
    case 0x2000015: return "aeNotAnswered";
    case 0x2000016: return "aeNotSupported";
    case 0x4000012: return "aeNoFreeLines";
    case 0x4000013: return "aeBadNumber";
    case 0x4000020: return "aeDigitNotConsumed";
    case 0x4000033: return "aeBusy";
    case 0x5000001: return "aeVoiceFileMissing";
    case 0x5000002: return "aeUnknownLanguage";
    case 0x7000008: return "aeNotInQueue";
  }
  // The longest text, "error 0xFFFFFFFF" for -1, takes 17 bytes with its terminator and so fits
  // the buffer.
  char buf[24];
  std::snprintf(buf, sizeof buf, "error 0x%X", static_cast<unsigned>(e));
  return buf;
}

}  // namespace host
