// What a dial attempt makes of its MakeCall completion, of the line events of
// its leg and of the replies to its service's requests; and the one rule for
// what comes back to an attempt that is over.
#include "scenario/scnDialAttempt.h"

#include "core/scnRecord.h"
#include "core/scnTextBuilder.h"
#include "core/scnText1251.h"
#include "core/scnTrim.h"
#include "core/scnWire.h"
#include "tariff/scnTariffRecords.h"
#include "scenario/scnDefaultScenario.h"
#include "scenario/scnMilliseconds.h"
#include "scenario/scnWaits.h"

using namespace tar;

namespace {
int32_t Code(const void* r) { return wire::GetI32(r, Header::kResult); }
uint32_t ProcTime(const void* r) { return wire::GetU32(r, Header::kProcTime); }
bool Failed(const void* r) { return wire::GetI32(r, Header::kFailed) != 0; }

// Numbers that begin with this wait AnswerTO810 for the answer instead of AnswerTO.
constexpr const char* kAnswerTO810Prefix = "810";

// Room for the detail of a line: a number and a few fields.
constexpr std::size_t kDetailRoom = 512;
}  // namespace

bool tDialAttempt::Awaits(int32_t requestCode, uint32_t requestSerial) const {
  if (requestSerial != serial) return false;  // a later attempt has begun
  switch (requestCode) {
    case kCreateMTRService:
      // The caller gave up the wait for the grant, or the session ends.
      return !ended && !fCall.Ending() && fCall.fState == ssTarification;
    case kStartService:
    case kFixService: return !ended;
    default: return true;
  }
}

// ---- The dial and the leg.
void tDialAttempt::OnMakeCallResult(int32_t node, bool failed, int32_t error) {
  if (fCall.fState != ssDialOut) {  // it comes too late: the leg is given back, and that is all
    DialAfterItsEnd(fCall, node, failed);
    return;
  }
  if (!failed && outNode >= 0) {
    // A late answer to an earlier MakeCall of the attempt: the current leg stays.
    if (node != outNode) fCall.ReleaseLeg(node);
    return;
  }
  if (failed) {
    DialFailed(error);
    return;
  }
  fCall.SetOutNode(node);
  char detail[kDetailRoom];
  tTextBuilder t(detail);
  t << "Node=" << outNode << ",Number=\"" << std::string_view(dialNumber.c_str())
    << "\",AONIndex=" << fCall.fSettings.aonIndex;
  fCall.LogEvent(ltLineTaken, t.View());
}

void tDialAttempt::DialFailed(int32_t error) {
  fCall.ClearTypeAhead();
  if (error == aeBusy) {
    OnBusy();
  } else if (error == aeNoFreeLines) {
    char detail[kDetailRoom];
    tTextBuilder t(detail);
    t << "Number=\"" << std::string_view(dialNumber.c_str()) << "\",AONIndex=" << fCall.fSettings.aonIndex;
    fCall.LogEvent(ltNoFreeLines, t.View());
    fCall.EndCall(erLineFailed, ssWaitChoice, fCall.fSettings.defaultTO);
  } else if (error == aeBadNumber) {
    fCall.LogFormattedEvent(ltBadNumberFor, dialNumber.c_str());
    fCall.EndCall(erBadNumber, ssWaitNumber, fCall.fSettings.defaultTO);
  } else {
    fCall.LogFormattedEvent(ltLineChoiceFailed, static_cast<unsigned>(error));
    fCall.DialOut(nullptr);
  }
}

void tDialAttempt::OnBusy() {
  fCall.LogEvent(ltOutNode, {}, ltBusy);
  fCall.Hold(fCall.fCallNode, nullptr);
  fCall.EndCall(erBusy, ssWaitChoice, fCall.fSettings.defaultTO);
}

void tDialAttempt::OnDialing() {
  tAutoDefaultScenario& c = fCall;
  c.LogEvent(ltOutNode, {}, ltDialing);
  if (c.fState == ssDialOut) {
    // The ringback: the dialling prompt to the caller, its own on the line.
    c.Hold(c.fCallNode, nullptr);
    c.PlayEvent(veDialling, pmHoldAtEnd);
    talk.starMs = 0;
    c.PlayVoice(outNode, c.fVoices.GetEventPhrase(veOutDialling).c_str(), pmPlay, nullptr);
    const int32_t seconds =
        dialNumber.rfind(kAnswerTO810Prefix, 0) == 0 ? c.fSettings.answerTO810 : c.fSettings.answerTO;
    c.GotoState(ssWaitAnswer, SecondsToMs(seconds));
  } else if (c.fState == ssTalk) {
    // The leg is given back in the middle of the talk: the talk is over, and
    // its bill ends here, as when the line fails.
    c.GiveBackOutNode();
    c.EndCall(erConnectionLost, ssWaitChoice, c.fSettings.defaultTO);
  } else if (c.fState != ssWaitAnswer) {
    c.Release(outNode, nullptr);
  }
}

int32_t tDialAttempt::OnLineEvent09(void* record, int32_t context, int32_t tag, int32_t* errOut) {
  if (fCall.fState == ssWaitAnswer) {
    if (talk.ringback == rbPhrase) fCall.Hold(fCall.fCallNode, nullptr);
    talk.ringback = rbJoined;
  } else if (fCall.fState == ssTalk) {
    return fCall.OnOffLine(record, context, tag, errOut);
  }
  return arOk;
}

void tDialAttempt::OnAnswer() {
  if (fCall.fState != ssWaitAnswer) return;
  fCall.LogEvent(ltOutNode, {}, ltAnswer);
  const std::string key = text1251::UpperCase(fCall.fParams.Value("ConOnDigit"));
  talk.connectDigit = !key.empty() && numtext::DigitCodeOf(key[0]) >= 0 ? key[0] : ' ';
  if (talk.connectDigit == ' ') ConnectTalk();
}

void tDialAttempt::ConnectTalk() {
  talk.connectDigit = ' ';
  fCall.Connect(fCall.fCallNode, outNode, nullptr);
  talk.phase = tpWaitTalk;
  // The first periodic bill falls due a fix period after the talk starts.
  talk.lastFixMs = fCall.NowMs();
  fCall.GotoState(ssTalk, waits::kConnect);
  uint8_t record[StartServiceRecord::kSize];
  fCall.PrepareTarStartService(record, nullptr);
  fCall.SendTariffRequest(kStartService, record, std::nullopt, 0);
}

void tDialAttempt::OnConnection(int32_t a, int32_t b) {
  tAutoDefaultScenario& c = fCall;
  if (a == c.fCallNode && b == outNode) {
    if (c.fState == ssWaitAnswer) {
      char detail[kDetailRoom];
      tTextBuilder t(detail);
      t << "CallNode=" << c.fCallNode << ",OutNode=" << outNode;
      c.LogEvent(ltConnection, t.View());
      talk.lastFixMs = c.NowMs();
      talk.connectTime = c.Now();
      talk.seconds = 0;
      talk.phase = tpHostConnected;
      c.SetState(ssTalk);
    } else if (c.fState == ssTalk) {
      if (talk.phase == tpWaitTalk) talk.phase = tpTalking;
      else if (talk.phase == tpWaitReconnect) talk.phase = tpWarned;
      c.SetState(ssTalk);
    } else {
      c.DropOutNode();
    }
  } else if (a == outNode && b == c.fCallNode) {
    if (c.fState != ssWaitAnswer && c.fState != ssTalk) c.DropOutNode();
  } else {
    // The out leg in a pairing the session did not make: the outgoing call
    // ends the normal way, billed for what was talked. The other leg, when
    // it is no one's, is given back.
    c.ReleaseStray(a);
    if (b != a) c.ReleaseStray(b);
    char detail[kDetailRoom];
    tTextBuilder t(detail);
    t << "Node=" << a << ",OtherNode=" << b;
    c.LogEvent(ltConnection, t.View(), ltUnexpected);
    c.EndCall(erLineFailed, ssWaitChoice, c.fSettings.defaultTO);
  }
}

void tDialAttempt::OnNoTransitToConnect() {
  tAutoDefaultScenario& c = fCall;
  if (c.fState == ssWaitAnswer || (c.fState == ssTalk && (talk.phase == tpWaitTalk || talk.phase == tpWaitReconnect))) {
    char detail[kDetailRoom];
    tTextBuilder t(detail);
    t << "CallNode=" << c.fCallNode << ",OutNode=" << outNode;
    c.LogEvent(ltNoTransitToConnect, t.View());
    c.EndCall(erNoTransit, ssWaitChoice, c.fSettings.defaultTO);
  }
}

void tDialAttempt::OnOffLine(bool flagged) {
  tAutoDefaultScenario& c = fCall;
  c.LogEvent(ltOutNodeTwoBlanks, {}, ltOffLine);
  if (flagged) return;
  if (c.fState == ssTalk) c.EndCall(erConnectionLost, ssWaitChoice, c.fSettings.defaultTO);
  else if (c.fState == ssDialOut || c.fState == ssWaitAnswer) c.EndCall(erBusy, ssWaitChoice, c.fSettings.defaultTO);
  else c.EndCall(erBadNumber, ssWaitChoice, c.fSettings.defaultTO);
}

void tDialAttempt::OnNodeError(const std::string& code) {
  fCall.LogEvent(ltOutNode, {}, ltError, code);
  fCall.GiveBackOutNode();
  fCall.EndCall(erLineFailed, ssWaitChoice, fCall.fSettings.defaultTO);
}

void tDialAttempt::OnHeld(bool callNode) {
  if (!callNode) fCall.LogEvent(ltOutNodeTwoBlanks, {}, ltHolded);
  if (fCall.fState == ssTalk) HeldInTalk(callNode);
  else if (callNode && fCall.fState == ssWaitAnswer) HeldWhileRinging();
}

void tDialAttempt::HeldWhileRinging() {
  tAutoDefaultScenario& c = fCall;
  if (talk.ringback == rbNone) {
    if (!c.fVoices.GetEventPhrase(veRingback).empty()) {
      c.PlayEvent(veRingback, pmPlay);
      talk.ringback = rbPhrase;
    } else {
      talk.ringback = rbJoined;
    }
  } else {
    talk.ringback = rbJoined;  // the ringback phrase was interrupted
  }
  if (talk.ringback == rbJoined) c.Transit(c.fCallNode, outNode, nullptr);
}

void tDialAttempt::HeldInTalk(bool callNode) {
  tAutoDefaultScenario& c = fCall;
  if (talk.phase == tpWarning) {
    tWarningPlay& mine = callNode ? talk.callWarn : talk.outWarn;
    const tWarningPlay other = callNode ? talk.outWarn : talk.callWarn;
    if (mine == wpNotPlayed) {
      c.PlayVoice(callNode ? c.fCallNode : outNode, c.fVoices.GetEventPhrase(veTimeWarning).c_str(), pmHoldAtEnd,
                  nullptr);
      mine = wpPlaying;
    } else if (mine == wpPlaying) {  // the warning has ended on this side
      mine = wpDone;
      if (other == wpDone) {
        c.Connect(c.fCallNode, outNode, nullptr);
        talk.phase = tpWaitReconnect;
        c.RestartStateTimer(waits::kReconnectAfterWarning);
      }
    }
  } else if (talk.phase == tpWarned) {
    c.Connect(c.fCallNode, outNode, nullptr);
    talk.phase = tpWaitReconnect;
    if (callNode) c.RestartStateTimer(waits::kReconnect);
    else c.GotoState(ssTalk, waits::kReconnect);
  }
}

// ---- The replies to the service's requests.
int32_t tDialAttempt::OnCreateServiceReply(const void* record, int32_t base, int32_t* errOut) {
  using namespace CreateMTRServiceRecord;
  tAutoDefaultScenario& c = fCall;
  talk.termTime = c.Now();
  talk.maxDuration = 0;
  if (base != arOk) return base;
  c.LogCreateServiceReply(record);
  if (Failed(record)) {
    SetError(errOut, Code(record));
    if (c.fState == ssTarification) {
      c.fLastNumber.clear();
      c.Hold(c.fCallNode, nullptr);
      c.PlayEvent(veBadNumber, pmHoldAtEnd);
      c.GotoState(ssWaitChoice, c.fSettings.defaultTO);
    }
    return arOk;
  }
  return ServiceGranted(record, wire::GetI32(record, kAmount), wire::GetI32(record, kFixPeriod), errOut);
}

int32_t tDialAttempt::ServiceGranted(const void* record, int32_t seconds, int32_t fix, int32_t* errOut) {
  using namespace CreateMTRServiceRecord;
  tAutoDefaultScenario& c = fCall;
  c.Hold(c.fCallNode, nullptr);
  serviceOpen = true;
  if (seconds > 0 && !TrimView(dialNumber).empty()) {
    talk.termTime = wire::GetF64(record, kTermTime);
    talk.maxDuration = seconds;
    c.fSettings.fixPeriod = fix < talk::kMinFixPeriod ? talk::kMinFixPeriod : fix;
    c.fLastNumber = c.fNumber;
    return c.DialOut(errOut);
  }
  c.fLastNumber.clear();
  if (seconds > 0) {
    c.LogEvent(ltBadNumber);
    c.EndCall(erBadNumber, ssWaitChoice, c.fSettings.defaultTO);
  } else {
    c.LogEvent(ltNoMoney);
    c.EndCall(erNoMoney, ssWaitChoice, c.fSettings.defaultTO);
  }
  return arOk;
}

int32_t tDialAttempt::OnStartServiceReply(const void* record, int32_t base, int32_t* errOut) {
  using namespace StartServiceRecord;
  tAutoDefaultScenario& c = fCall;
  talk.termTime = c.Now();
  if (base != arOk) return base;
  c.LogStartServiceReply(record);
  if (Failed(record)) {
    c.Hold(c.fCallNode, nullptr);
    talk.maxDuration = 0;
    talk.termTime = c.Now();
    c.EndCall(erNoMoney, ssWaitChoice, c.fSettings.defaultTO);
    SetError(errOut, Code(record));
    return arOk;
  }
  if (c.fState == ssWaitAnswer || c.fState == ssTalk) {
    talk.maxDuration = wire::GetI32(record, kMaxDur);
    talk.termTime = wire::GetF64(record, kTermTime);
    if (talk.maxDuration <= 0) {
      c.Hold(c.fCallNode, nullptr);
      talk.maxDuration = 0;
      talk.termTime = c.Now();
      c.EndCall(erNoMoney, ssWaitChoice, c.fSettings.defaultTO);
    }
  }
  return arOk;
}

int32_t tDialAttempt::OnFixServiceReply(const void* record, int32_t base, int32_t* errOut) {
  using namespace FixServiceRecord;
  tAutoDefaultScenario& c = fCall;
  if (base != arOk || c.fState != ssTalk || (talk.phase != tpTalking && talk.phase != tpWarned)) return base;
  const int32_t seconds = wire::GetI32(record, kSeconds);
  if (Failed(record)) {
    c.LogReplyFail(ProcTime(record), kFixService, Code(record), "Amount=" + std::to_string(seconds));
    SetError(errOut, Code(record));
    return arOk;
  }
  talk.maxDuration = wire::GetI32(record, kMaxDur);
  talk.termTime = wire::GetF64(record, kTermTime);
  // The warning is due again when more than its time is left (compared so that no sum can overflow).
  if (static_cast<int64_t>(talk.maxDuration) - talk.seconds > c.fSettings.warnTime) talk.phase = tpTalking;
  constexpr std::size_t kArgsRoom = 160;
  char args[kArgsRoom];
  tTextBuilder t(args);
  t << "Amount=" << seconds << ",MaxDur=" << talk.maxDuration << ",TermTime=\"" << TariffDateTimeText(talk.termTime)
    << "\")";
  c.LogReplyOk(ProcTime(record), kFixService, "ActualDur=" + std::to_string(talk.seconds), t.View());
  return arOk;
}

int32_t tDialAttempt::OnCloseServiceReply(const void* record, int32_t base) {
  if (base != arOk) return base;
  fCall.LogCloseServiceReply(record);
  if (fCall.fState == ssTalkLogging) fCall.GotoState(afterCloseState, afterCloseTO);
  return arOk;
}

// ---- After the attempt's end.
void tDialAttempt::ReplyAfterItsEnd(tAutoDefaultScenario& call, const tTariffRequestRow& row, const void* record) {
  switch (row.code) {
    case kCreateMTRService: {
      const int64_t service =
          Failed(record) ? -1 : static_cast<int64_t>(wire::GetU32(record, CreateMTRServiceRecord::kServiceId));
      {
        const tAutoDefaultScenario::tLineAbout about(call, service);
        call.LogCreateServiceReply(record);
      }
      if (service < 0) return;
      uint8_t close[CloseServiceRecord::kSize];
      call.PrepareTarCloseService(close, nullptr);
      wire::PutU32(close, CloseServiceRecord::kServiceId, static_cast<uint32_t>(service));
      wire::PutI32(close, CloseServiceRecord::kSeconds, 0);
      call.SendTariffRequest(kCloseService, close, std::nullopt, 0, nullptr, true, true);
      return;
    }
    case kStartService: {
      const tAutoDefaultScenario::tLineAbout about(call, wire::GetU32(record, StartServiceRecord::kServiceId));
      call.LogStartServiceReply(record);
      return;
    }
    case kCloseService: {
      // The base's bookkeeping and its line, nothing more.
      const tAutoDefaultScenario::tLineAbout about(call, wire::GetU32(record, CloseServiceRecord::kServiceId));
      call.tAutoScenarioSession::OnTarCloseService(const_cast<void*>(record), nullptr);
      call.LogCloseServiceReply(record);
      return;
    }
    default: return;  // a fix of a talk that is over: its limits are no one's
  }
}

void tDialAttempt::DialAfterItsEnd(tAutoDefaultScenario& call, int32_t node, bool failed) {
  if (!failed) call.ReleaseLeg(node);
}
