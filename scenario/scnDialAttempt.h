// One dial attempt of a call: the numbers to dial and to bill, its out leg,
// its service at the tariff service, the talk, and where the call goes once
// its bill is sent; and what the attempt makes of its MakeCall completion,
// of the line events of its leg and of the replies to its service's
// requests. A new number or a redial is a new attempt. Its MakeCalls still
// outstanding outlive it: the session keeps them (tPendingDials).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/scnTariffTable.h"
#include "scenario/scnScenarioStates.h"

class tAutoDefaultScenario;

class tDialAttempt {
 public:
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

  // The attempt acts through the call it belongs to.
  explicit tDialAttempt(tAutoDefaultScenario& call) : fCall(call) {}
  tDialAttempt(const tDialAttempt&) = delete;
  tDialAttempt& operator=(const tDialAttempt&) = delete;

  // ---- What it has.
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

  // A new number: the replies to the requests of the one before close what they bring.
  void Begin() {
    ++serial;
    ended = false;
  }
  bool OwnsLeg(int32_t node) const { return outNode >= 0 && node == outNode; }
  // A request of the attempt with this serial still answers it: it is this
  // one, and the call still waits for what the request brings.
  bool Awaits(int32_t requestCode, uint32_t requestSerial) const;

  // ---- Its handlers, which the call's handlers forward to.
  // The completion of the attempt's MakeCall: the leg taken, or the dial failed.
  void OnMakeCallResult(int32_t node, bool failed, int32_t error);
  void OnDialing();
  // The out leg is busy (or the host answered the MakeCall so): back to the choice menu.
  void OnBusy();
  int32_t OnLineEvent09(void* record, int32_t context, int32_t tag, int32_t* errOut);
  void OnAnswer();
  // A connection that names the out leg.
  void OnConnection(int32_t node, int32_t second);
  // The call's leg or the out leg could not be joined to the other.
  void OnNoTransitToConnect();
  void OnOffLine(bool flagged);
  void OnNodeError(const std::string& code);
  // The out leg, or (callNode) the caller's leg while the attempt rings or talks, reports held.
  void OnHeld(bool callNode);
  // The key ConOnDigit names connects the talk.
  void ConnectTalk();
  int32_t OnCreateServiceReply(const void* record, int32_t base, int32_t* errOut);
  int32_t OnStartServiceReply(const void* record, int32_t base, int32_t* errOut);
  int32_t OnFixServiceReply(const void* record, int32_t base, int32_t* errOut);
  int32_t OnCloseServiceReply(const void* record, int32_t base);

  // The one rule for what comes back to an attempt that is over, whichever:
  // a grant is closed with 0 s, a close's reply is logged, a start's logged,
  // a fix's dropped, a leg given back; the call under way is not touched,
  // and the lines name the finished attempt's service.
  static void ReplyAfterItsEnd(tAutoDefaultScenario& call, const tTariffRequestRow& row, const void* record);
  static void DialAfterItsEnd(tAutoDefaultScenario& call, int32_t node, bool failed);

 private:
  // A MakeCall completion that failed: by its error, the end of the attempt or a new try.
  void DialFailed(int32_t error);
  // TarCreateMTRService granted `seconds`: the dial-out, or the end of the attempt.
  int32_t ServiceGranted(const void* record, int32_t seconds, int32_t fix, int32_t* errOut);
  void HeldInTalk(bool callNode);
  void HeldWhileRinging();

  tAutoDefaultScenario& fCall;
};

// The MakeCall commands of a session answered arPending whose completion has
// not come, oldest first, each with the attempt that sent it, and when the
// last one was sent (ms of the clock). The host completes them in order.
struct tPendingDials {
  std::vector<uint32_t> attempts;
  int64_t sentMs = 0;
};
