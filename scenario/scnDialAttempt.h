// One dial attempt of a call: the numbers to dial and to bill, its out leg,
// its service at the tariff service, the talk, and where the call goes once
// its bill is sent. A new number or a redial is a new attempt. Its MakeCalls
// still outstanding outlive it: the session keeps them (tPendingDials).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scenario/scnScenarioStates.h"

struct tDialAttempt {
  // The talk, from the connection to the bill.
  struct tTalk {
    tTalkPhase phase = tpHostConnected;
    int32_t seconds = 0;      // counted by the talk tick
    int32_t maxDuration = 0;  // allowed by the tariff service
    double connectTime = 0;   // date-times, as the tariff records carry them
    double termTime = 0;
    int64_t lastFixMs = 0;              // the last interim bill (ms of the clock)
    int64_t starMs = 0;                 // the first "*" of a "**" (ms of the clock; 0: none)
    tWarningPlay callWarn = wpPlaying;  // wpNotPlayed before every warning
    tWarningPlay outWarn = wpPlaying;
    tRingback ringback = rbNone;
    char connectDigit = ' ';
  };

  // The attempt's number within its session, counted from 1: every tariff
  // request of the attempt is noted with it (0: the session's own requests).
  uint32_t serial = 0;
  std::string dialNumber;   // as the host dials it
  std::string tarifNumber;  // as the tariff service bills it
  int32_t outNode = -1;
  // The call is done with the attempt (EndCall): what its requests still
  // bring back only closes what it opens.
  bool ended = false;
  // The service granted for the attempt is open at the tariff service: its
  // close is still to be sent.
  bool serviceOpen = false;
  tTalk talk;
  // The state the call goes to, and its wait, when the bill's reply comes.
  tScenarioState afterCloseState = ssNone;
  int32_t afterCloseTO = 0;
};

// The MakeCall commands of a session answered arPending whose completion has
// not come, oldest first, each with the attempt that sent it, and when the
// last one was sent (ms of the clock). The host completes them in order.
struct tPendingDials {
  std::vector<uint32_t> attempts;
  int64_t sentMs = 0;
};
