// One row per tariff request: its codes, the sizes checked on the way out
// and back, whether it needs an open tariff session, what its reply must name
// to answer it, its name in the processing log, and the session's send
// operation and reply handler.
#pragma once

#include <cstdint>

#include "session/scnSession.h"

// What a reply must name, beyond its code, to be the answer to its request.
enum class tReplyMatch : uint8_t {
  Code,        // its code alone (TarOpenSession: the reply brings the new id)
  TarSession,  // the tariff session the request named (offset 16)
  Service,     // the service the request named (offset 48, its low half)
};

struct tTariffRequestRow {
  int32_t code;
  int32_t replyCode;  // 0: no reply event
  uint32_t sendMinSize;
  uint32_t replyMinSize;  // what its reply handler checks; 0: no size of its own
  bool needsOpenSession;
  tReplyMatch match;
  // Where the request carries its time stamp, which its reply keeps: a repeat
  // of an earlier reply carries an earlier one. 0: it carries none.
  uint32_t timeOffset;
  const char* logName;
  int32_t (tAutoScenarioSession::*send)(void* record, int32_t option, int32_t* errOut);
  int32_t (tAutoScenarioSession::*reply)(void* record, int32_t* errOut);  // nullptr: no reply event
};

// The row of a request code, or of a reply code; nullptr for any other.
const tTariffRequestRow* TariffRequestRow(int32_t code);
const tTariffRequestRow* TariffReplyRow(int32_t replyCode);
