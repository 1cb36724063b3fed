// Dial-out, ringback, connection, talk and the end of the outgoing leg and
// of the session.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/scnRecord.h"
#include "core/scnTextBuilder.h"
#include "core/scnText1251.h"
#include "core/scnWire.h"
#include "session/scnCommandRecords.h"
#include "session/scnEventRecords.h"
#include "tariff/scnTariffRecords.h"
#include "scenario/scnDefaultScenario.h"
#include "scenario/scnMilliseconds.h"
#include "scenario/scnWaits.h"

namespace {
// The options of the scenario's MakeCall: flag A, flag B and the option value; their meaning is the host's.
constexpr uint8_t kMakeCallFlagA = 1, kMakeCallFlagB = 0;
constexpr int32_t kMakeCallOption = 1;
}  // namespace

int32_t tAutoDefaultScenario::ProcessMessage(int32_t& code, void* record, int32_t context, int32_t tag,
                                             int32_t* errOut) {
  const int32_t r = DispatchMessage(code, record, context, tag, errOut);
  // Whatever the message answered, the end moves on when its wait is over.
  if (Ending()) AdvanceEnd();
  return r;
}

int32_t tAutoDefaultScenario::DispatchMessage(int32_t& code, void* record, int32_t context, int32_t tag,
                                              int32_t* errOut) {
  if (code == evt::kClose) {
    // The host closes the session: the outgoing leg and its bill are ended
    // first, and a refused close is tried once more, not after its pause.
    code = 0;
    SetError(errOut, aeNone);
    RetryNow(rmLastTry);
    EndCall(erHostClose, ssEmergencyClose, waits::kHostClose);
    return arOk;
  }
  if (code == evt::kShutdown) RetryNow(rmAtOnce);  // the host may finalize right after: nothing waits
  if (const tTariffRequestRow* row = TariffReplyRow(code); row != nullptr && !TakeTariffReply(*row, record)) {
    code = 0;
    SetError(errOut, aeNone);
    return arOk;
  }
  if (code == evt::kRedirectInit && RefuseRedirectArrival(record, errOut)) {
    code = 0;
    return arFailed;
  }
  return tAutoScenarioSession::ProcessMessage(code, record, context, tag, errOut);
}

int32_t tAutoDefaultScenario::DialOut(int32_t* errOut) {
  fAttempt.talk.connectDigit = ' ';
  SetOutNode(-1);
  int32_t outNode = -1, error = aeNone;
  const int32_t r = MakeCall(fCallNode, outNode, fSettings.aonIndex, fSettings.callCategory, fAttempt.dialNumber,
                             kMakeCallFlagA, kMakeCallFlagB, kMakeCallOption, fSecondNumber, &error);
  SetOutNode(outNode);  // whatever the host wrote: a leg it allocated is ours to give back
  if (r == arPending) {
    fDials.attempts.push_back(fAttempt.serial);
    fDials.sentMs = NowMs();
    GotoState(ssDialOut, waits::kDial);
  } else {
    // An answer at once is a refusal, with or without a leg: the end of the
    // outgoing call releases the leg after the line that names it.
    ClearTypeAhead();
    if (error == aeBusy) {
      fAttempt.OnBusy();
    } else {
      LogEvent(ltNoFreeLines);
      EndCall(erLineFailed, ssWaitChoice, fSettings.defaultTO);
    }
  }
  SetError(errOut, error);
  return r;
}

void tAutoDefaultScenario::ReleaseLeg(int32_t node) {
  Disconnect(node, nullptr);
  Release(node, nullptr);
  RememberLeg(node);
}

void tAutoDefaultScenario::RememberLeg(int32_t node) {
  constexpr std::size_t kKept = 16;  // far more than the legs one call ever goes through at once
  if (node < 0) return;
  if (fPastLegs.size() >= kKept) fPastLegs.erase(fPastLegs.begin());
  fPastLegs.push_back(node);
}

bool tAutoDefaultScenario::IsOwnLeg(int32_t node) const {
  return (node >= 0 && (node == fCallNode || node == fAttempt.outNode)) ||
         std::find(fPastLegs.begin(), fPastLegs.end(), node) != fPastLegs.end();
}

void tAutoDefaultScenario::ReleaseStray(int32_t node) {
  if (!IsOwnLeg(node)) Release(node, nullptr);
}

void tAutoDefaultScenario::DropOutNode() {
  if (fAttempt.outNode < 0) return;
  ReleaseLeg(fAttempt.outNode);
  SetOutNode(-1);
}

void tAutoDefaultScenario::GiveBackOutNode() {
  Release(fAttempt.outNode, nullptr);
  RememberLeg(fAttempt.outNode);
  SetOutNode(-1);
}

void tAutoDefaultScenario::CloseService(int32_t seconds, std::optional<tScenarioState> waitState, int32_t waitMs) {
  uint8_t record[tar::CloseServiceRecord::kSize];
  PrepareTarCloseService(record, nullptr);
  wire::PutI32(record, tar::CloseServiceRecord::kSeconds, seconds);
  fAttempt.serviceOpen = false;  // closed exactly once, whatever the reply
  SendTariffRequest(tar::kCloseService, record, waitState, waitMs);
}

int32_t tAutoDefaultScenario::OnMakeCallResult(void* r, int32_t, int32_t, int32_t* errOut) {
  using namespace cmd::MakeCallRecord;
  const int32_t check = CheckRecordSize(r, kSize, errOut);
  if (check != arOk) return check;
  const int32_t out = wire::GetI32(r, kOutNode);
  const bool failed = wire::GetI32(r, kSendResult) != 0;
  if (fDials.attempts.empty()) {
    // No MakeCall waits for it: a leg it brings that is not the session's
    // is given back; the session's own legs stay as they are.
    constexpr std::size_t kArgsRoom = 32;
    char args[kArgsRoom];
    tTextBuilder t(args);
    t << "OutNode=" << out;
    LogUnexpected(ltMakeCall, t.View());
    if (!failed && !IsOwnLeg(out)) ReleaseLeg(out);
    return arOk;
  }
  // The host completes the MakeCalls in order: this one belongs to the attempt that sent the oldest.
  const uint32_t attempt = fDials.attempts.front();
  fDials.attempts.erase(fDials.attempts.begin());
  if (Ending()) {  // the session ends: the leg goes back at once
    tDialAttempt::DialAfterItsEnd(*this, out, failed);
    AdvanceEnd();
  } else if (attempt != fAttempt.serial) {  // the caller redialled meanwhile
    tDialAttempt::DialAfterItsEnd(*this, out, failed);
  } else {
    fAttempt.OnMakeCallResult(out, failed, wire::GetI32(r, kError));
  }
  return arOk;
}

int32_t tAutoDefaultScenario::OnDialing(void* r, int32_t, int32_t, int32_t* errOut) {
  const int32_t check = CheckRecordSize(r, evt::LineEvent::kMinSize, errOut);
  if (check != arOk) return check;
  const int32_t node = wire::GetI32(r, evt::LineEvent::kNode);
  if (fAttempt.OwnsLeg(node)) fAttempt.OnDialing();
  else ReleaseStray(node);
  return arOk;
}

int32_t tAutoDefaultScenario::OnBusy(void* r, int32_t, int32_t, int32_t* errOut) {
  const int32_t check = CheckRecordSize(r, evt::LineEvent::kMinSize, errOut);
  if (check != arOk) return check;
  if (fAttempt.OwnsLeg(wire::GetI32(r, evt::LineEvent::kNode))) fAttempt.OnBusy();
  return arOk;
}

int32_t tAutoDefaultScenario::OnLineEvent09(void* r, int32_t c, int32_t t, int32_t* errOut) {
  const int32_t check = CheckRecordSize(r, evt::LineEvent::kMinSize, errOut);
  if (check != arOk) return check;
  const int32_t node = wire::GetI32(r, evt::LineEvent::kNode);
  if (node == fCallNode) return arOk;
  if (fAttempt.OwnsLeg(node)) return fAttempt.OnLineEvent09(r, c, t, errOut);
  ReleaseStray(node);
  return arOk;
}

int32_t tAutoDefaultScenario::OnAnswer(void* r, int32_t, int32_t, int32_t* errOut) {
  const int32_t check = CheckRecordSize(r, evt::LineEvent::kMinSize, errOut);
  if (check != arOk) return check;
  if (fAttempt.OwnsLeg(wire::GetI32(r, evt::LineEvent::kNode))) fAttempt.OnAnswer();
  return arOk;
}

int32_t tAutoDefaultScenario::OnConnection(void* r, int32_t, int32_t, int32_t* errOut) {
  const int32_t check = CheckRecordSize(r, evt::LineEvent::kMinSize, errOut);
  if (check != arOk) return check;
  const int32_t a = wire::GetI32(r, evt::LineEvent::kNode), b = wire::GetI32(r, evt::LineEvent::kSecond);
  if (fAttempt.OwnsLeg(a) || fAttempt.OwnsLeg(b)) {
    fAttempt.OnConnection(a, b);
  } else {
    // The caller joined to another leg (an announcement, a recording) goes on talking.
    ReleaseStray(a);
    if (b != a) ReleaseStray(b);
  }
  return arOk;
}

int32_t tAutoDefaultScenario::OnNoTransitToConnect(void* r, int32_t, int32_t, int32_t* errOut) {
  const int32_t check = CheckRecordSize(r, evt::LineEvent::kMinSize, errOut);
  if (check != arOk) return check;
  const int32_t node = wire::GetI32(r, evt::LineEvent::kNode);
  if (node == fCallNode || fAttempt.OwnsLeg(node)) fAttempt.OnNoTransitToConnect();
  return arOk;
}

int32_t tAutoDefaultScenario::OnTalkDigit(char ch, int32_t* errOut) {
  SetError(errOut, aeNone);
  if (ch != '*') return arOk;
  const int64_t now = NowMs();
  if (fAttempt.talk.starMs > 0 && now - fAttempt.talk.starMs < static_cast<int64_t>(fStarInterval) * kMsPerSecond) {
    ClearTypeAhead();
    Hold(fCallNode, nullptr);
    constexpr std::size_t kDetailRoom = 64;
    char detail[kDetailRoom];
    tTextBuilder t(detail);
    t << "DTMF=\"**\",Duration=" << fAttempt.talk.seconds << ')';
    LogEvent(ltTalkTerminated, t.View());
    EndCall(erCallerEnded, ssWaitChoice, fSettings.defaultTO);
  } else {
    fAttempt.talk.starMs = now;  // the first of a pair
  }
  return arOk;
}

void tAutoDefaultScenario::EndCall(tEndReason reason, tScenarioState nextState, int32_t timeoutMs) {
  fAttempt.ended = true;
  fLastNumber = fNumber;
  DropOutNode();
  const tVoiceEvent event = reason >= erHostClose && reason <= erLast ? EndReasonRow(reason).event : veNone;
  if (event != veNone) {
    Hold(fCallNode, nullptr);
    PlayEvent(event, pmHoldAtEnd);
  }
  if (fAttempt.serviceOpen) {
    fAttempt.afterCloseState = nextState;
    fAttempt.afterCloseTO = timeoutMs;
    CloseService(fAttempt.talk.seconds, ssTalkLogging, waits::kTariffReply);
  } else {
    GotoState(nextState, timeoutMs);
  }
  fAttempt.talk.seconds = 0;
  SetNumber(std::string());
}

int32_t tAutoDefaultScenario::OnOffLine(void* r, int32_t, int32_t, int32_t* errOut) {
  using namespace evt::LineEvent;
  const int32_t check = CheckRecordSize(r, kMinSize, errOut);
  if (check != arOk) return check;
  const int32_t node = wire::GetI32(r, kNode);
  if (node == fCallNode && node >= 0) {
    LogEvent(ltCallNode, {}, ltOffLine);
    RememberLeg(fCallNode);
    SetCallNode(-1);
    EndCall(erCallerGone, ssCloseOnHangupA, fSettings.defaultTO);
  } else if (fAttempt.OwnsLeg(node)) {
    fAttempt.OnOffLine(wire::GetU8(r, kFlag) != 0);
  } else {
    ReleaseStray(node);
  }
  return arOk;
}

int32_t tAutoDefaultScenario::OnNodeError(void* r, int32_t, int32_t, int32_t* errOut) {
  using namespace evt::NodeErrorEvent;
  const int32_t check = CheckRecordSize(r, kMinSize, errOut);
  if (check != arOk) return check;
  const int32_t node = wire::GetI32(r, kNode);
  constexpr std::size_t kCodeRoom = 32;
  char text[kCodeRoom];
  tTextBuilder t(text);
  t << "Code=0x";
  t.Hex(wire::GetU32(r, kError));
  const std::string code(t.View());
  if (node == fCallNode && node >= 0) {
    LogEvent(ltCallNode, {}, ltError, code);
    Release(fCallNode, nullptr);
    RememberLeg(fCallNode);
    EndCall(erCallerGone, ssEmergencyClose, fSettings.defaultTO);
  } else if (fAttempt.OwnsLeg(node)) {
    fAttempt.OnNodeError(code);
  } else {
    ReleaseStray(node);
  }
  return arOk;
}

// ---- The talk tick: counting, the cut-off, the warning, periodic billing.
void tAutoDefaultScenario::TalkTick() {
  // A session that is ending has billed its talk: its seconds count no more.
  if (fState != ssTalk || Ending()) return;
  if (fAttempt.talk.phase == tpTalking || fAttempt.talk.phase == tpWarned) ++fAttempt.talk.seconds;
  if (fAttempt.talk.seconds >= fAttempt.talk.maxDuration) {
    Hold(fCallNode, nullptr);
    EndCall(erTimeUsedUp, ssWaitChoice, fSettings.defaultTO);
    return;
  }
  // Less than the warning time left, compared so that no sum can overflow.
  if (fAttempt.talk.phase == tpTalking &&
      static_cast<int64_t>(fAttempt.talk.maxDuration) - fAttempt.talk.seconds < fSettings.warnTime) {
    if (!fVoices.GetEventPhrase(veTimeWarning).empty()) {
      fAttempt.talk.callWarn = wpNotPlayed;
      fAttempt.talk.outWarn = wpNotPlayed;
      fAttempt.talk.phase = tpWarning;
      GotoState(ssTalk, waits::kWarning);
      Hold(fCallNode, nullptr);
    } else {
      fAttempt.talk.phase = tpWarned;
    }
  }
  // Compared in whole milliseconds: the same answer on every floating-point unit.
  if (NowMs() - fAttempt.talk.lastFixMs > static_cast<int64_t>(fSettings.fixPeriod) * kMsPerSecond) FixService();
}

void tAutoDefaultScenario::FixService() {
  if (fState != ssTalk) return;
  uint8_t record[tar::FixServiceRecord::kSize];
  PrepareTarFixService(record, nullptr);
  wire::PutI32(record, tar::FixServiceRecord::kSeconds, fAttempt.talk.seconds);
  fAttempt.talk.lastFixMs = NowMs();
  SendTariffRequest(tar::kFixService, record, std::nullopt, 0);
}
