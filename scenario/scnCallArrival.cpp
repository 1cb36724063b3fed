// From the incoming call to a number ready for tarification: arrival, the
// wait for the caller number, the call-hold queue, language, PIN, choice
// menu and number entry, key by key.
#include <cstring>

#include "core/scnRecord.h"
#include "core/scnTrim.h"
#include "core/scnWire.h"
#include "session/scnEventRecords.h"
#include "tariff/scnTariffRecords.h"
#include "scenario/scnDefaultScenario.h"
#include "scenario/scnMilliseconds.h"

namespace {
// The item the caller hears while the Maratory wait runs.
constexpr const char* kMaratoryItem = "$0002";
// The kind of a digit event for a tone-dialling digit, and the last code of one ("D1234567890*#ABC").
constexpr int32_t kToneDigit = 1, kLastDigitCode = 15;
}  // namespace

int32_t tAutoDefaultScenario::OnCallDetected(void* r, int32_t, int32_t, int32_t* errOut) {
  using namespace evt::CallDetectedEvent;
  const int32_t check = CheckRecordSize(r, kMinSize, errOut);
  if (check != arOk) return check;
  if (fState != ssCall || fCallPhase != cpWaitCall) return arOk;  // one call per session
  SetCallNode(wire::GetI32(r, kNode));
  fCallerNumber = Trimmed(wire::GetText(r, kCallerNumber, kCallerNumberWidth));
  fSecondNumber = Trimmed(wire::GetText(r, kSecondText, kSecondTextWidth));
  SetPin(std::string());
  fTarSessionId = -1;
  fCallPhase = cpWaitCallHold;
  Answer(fCallNode, nullptr);
  Hold(fCallNode, nullptr);
  RestartStateTimer(waits::kCallHeld);
  LogEvent(ltCallDetected, "CallNode=" + std::to_string(fCallNode));
  return arOk;
}

int32_t tAutoDefaultScenario::OnAon(void* r, int32_t, int32_t, int32_t* errOut) {
  using namespace evt::AonEvent;
  const int32_t check = CheckRecordSize(r, kMinSize, errOut);
  if (check != arOk) return check;
  fParams.SetValue("AON", wire::GetText(r, kNumber, kNumberWidth));
  if (fState == ssCall && fCallPhase == cpWaitAon && GetMaratory() < 0) Admission();
  return arOk;
}

int32_t tAutoDefaultScenario::OnLineEvent04(void* r, int32_t, int32_t, int32_t* errOut) {
  const int32_t check = CheckRecordSize(r, evt::LineEvent::kMinSize, errOut);
  if (check != arOk) return check;
  if (wire::GetI32(r, evt::LineEvent::kNode) == fCallNode && fState == ssPrepareService) Hold(fCallNode, nullptr);
  return arOk;
}

void tAutoDefaultScenario::PlayServiceText(const std::string& text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    if (!line.empty()) PlayVoice(fCallNode, line.c_str(), pmHoldAtEnd, nullptr);
    pos = end + 2;
  }
}

int32_t tAutoDefaultScenario::OnHolded(void* r, int32_t, int32_t, int32_t* errOut) {
  using namespace evt::LineEvent;
  const int32_t check = CheckRecordSize(r, kMinSize, errOut);
  if (check != arOk) return check;
  if (wire::GetU8(r, kFlag) != 0) return arOk;
  if (fAttempt.OwnsLeg(wire::GetI32(r, kNode))) {
    fAttempt.OnHeld(false);
    return arOk;
  }
  if (wire::GetI32(r, kNode) != fCallNode) return arOk;
  LogEvent(ltCallNode, {}, ltHolded);
  switch (fState) {
    case ssCall:
      if (fCallPhase == cpWaitCallHold) MaratoryCheck();
      break;
    case ssLanguageChoice:
    case ssWaitChoice:
      RestartStateTimer(fSettings.defaultTO);
      break;  // the answer time counts from the end of the prompt
    case ssEnterPin: RestartStateTimer(fSettings.enterPinTO); break;
    case ssWaitNumber:
    case ssEnterNumber: RestartStateTimer(fSettings.numberTO); break;
    case ssPrepareService:
      if (!fServiceText.empty()) {
        PlayServiceText(fServiceText);
        SetState(ssService);
      }
      break;
    case ssService: SetState(ssWaitChoice); break;  // the announcement has ended
    case ssCloseSession: Terminate(); break;        // the farewell has ended
    case ssWaitAnswer:
    case ssTalk: fAttempt.OnHeld(true); break;
    case ssNone:
    case ssReentering:
    case ssCallHeld:
    case ssDigitsBlocked:
    case ssWaitPin:
    case ssOpenPin:
    case ssConvertNumber:
    case ssTarification:
    case ssDialOut:
    case ssTalkLogging:
    case ssEmergencyClose:
    case ssCloseOnHangupA:
    case ssCloseTarSession:
    case ssWaitRedirectList:
    case ssRedirect: break;
  }
  return arOk;
}

void tAutoDefaultScenario::MaratoryCheck() {
  const int32_t m = GetMaratory();
  if (m > maratory::kMinWait || (GetAon().empty() && m < -maratory::kMinWait)) {
    fCallPhase = cpWaitAon;
    RestartStateTimer(MsMagnitude(m));
    PlayVoice(fCallNode, kMaratoryItem, pmPlay, nullptr);
    return;
  }
  Admission();
}

void tAutoDefaultScenario::Admission() {
  if (GetCallHold(true)) {
    SetState(ssCallHeld);
    return;
  }
  RestartStateTimer(waits::kTariffReply);
  fCallPhase = cpWaitTarSession;
  OpenTarSession(nullptr);
}

bool tAutoDefaultScenario::GetCallHold(bool first) {
  const int32_t key = QueueKey();
  int32_t mean = 0;
  TarGetProcessingTime(mean, nullptr);
  int32_t place = -1, error = aeNone;
  const int32_t r = QueueGetPlace(key, place, &error);
  if ((r == arOk || error == aeNotInQueue) && first && place < 0) QueueEnter(key, &place, nullptr);
  const uint32_t umean = static_cast<uint32_t>(mean);
  const bool hold = first ? (umean > queue::kHoldAbove || place > 0) : (umean > queue::kStayHeldAbove || place > 0);
  if (first || !hold)
    LogEvent(ltGetCallHold, {}, {}, "MeanProcessingTime=" + std::to_string(umean) + " Index=" + std::to_string(place));
  if (!hold) LeaveQueue(key);
  return hold;
}

void tAutoDefaultScenario::LeaveQueue(int32_t key) {
  // The host owns the queue: a host that still gives the call a place after
  // its leaves is told so once, and the call goes on.
  int32_t place = -1;
  for (int leaves = 0;; ++leaves) {
    if (QueueGetPlace(key, place, nullptr) != arOk || place < 0) return;
    if (leaves == queue::kMaxLeaves) break;
    QueueLeave(key, nullptr, nullptr);
  }
  LogEvent(ltQueueLeave, "Key=" + std::to_string(key), ltStillInQueue,
           "Index=" + std::to_string(place) + ",Leaves=" + std::to_string(queue::kMaxLeaves));
}

void tAutoDefaultScenario::HoldTick() {
  if (fState != ssCallHeld) {
    KillTimer(fHoldTimer, nullptr);
    fHoldTimer = 0;
    return;
  }
  if (GetCallHold(false)) {
    if (++fHoldTicks % queue::kPromptEveryTicks == 0) PlayEvent(veQueued, pmHoldAtEnd);
    return;
  }
  // The reply of a pending TarOpenSession starts the dialogue; one open at
  // a time, since the tariff service can close only one of them.
  if (fTarOpenPending) return;
  if (!TarSessionOpen()) {
    RestartStateTimer(waits::kTariffReply);
    fCallPhase = cpWaitTarSession;
    OpenTarSession(nullptr);
    return;
  }
  // A negative Maratory is a wait for the caller number, not a pause: the
  // pause lasts its magnitude, never the 49 days that its bit pattern reads as.
  if (static_cast<uint32_t>(fSettings.maratory) > maratory::kMinBlock)
    GotoState(ssDigitsBlocked, MsMagnitude(fSettings.maratory));
  else StartDialogue();
}

int32_t tAutoDefaultScenario::OpenTarSession(int32_t* errOut) {
  uint8_t record[tar::OpenSessionRecord::kSize];
  try {
    PrepareTarOpenSession(record, nullptr);
  } catch (...) {
    platform::Beep();
  }
  return SendTariffRequest(tar::kOpenSession, record, std::nullopt, 0, errOut);
}

void tAutoDefaultScenario::StartDialogue() {
  if (fSettings.language < 0) {
    if (fDigits.typeAhead.empty()) PlayEvent(veWelcome, pmHoldAtEnd);
    GotoState(ssLanguageChoice, fSettings.defaultTO);
  } else if (fVoices.LanguageExists(fSettings.language)) {
    fVoices.SelectLanguage(fSettings.language, nullptr);
    fRepeats = 0;
    if (fDigits.typeAhead.empty()) PlayEvent(veWelcome, pmHoldAtEnd);
    GotoState(ssWaitPin, fSettings.firstPinTO);
  } else {
    // A preset language the voice file lacks: say which, and tell the caller
    // the service is unavailable when the file has words for it.
    LogEvent(ltVoiceSubsystem, VoiceFileName(), ltFail, LogFormat(ltLanguageMissing, fSettings.language));
    if (PlayEvent(veUnavailable, pmHoldAtEnd)) {
      fPlayGoodbye = false;  // its end closes the call
      GotoState(ssCloseSession, waits::kFarewell);
    } else {
      SetState(ssEmergencyClose);
    }
  }
}

int32_t tAutoDefaultScenario::OnDtmf(void* r, int32_t, int32_t, int32_t* errOut) {
  using namespace evt::DigitEvent;
  const int32_t check = CheckRecordSize(r, kMinSize, errOut);
  if (check != arOk) return check;
  const int32_t code = wire::GetI32(r, kDigit);
  if (wire::GetI32(r, kNode) != fCallNode || wire::GetI32(r, kKind) != kToneDigit) return arOk;
  if (fState == ssCall || fState == ssDigitsBlocked || code < 0 || code > kLastDigitCode) return arOk;
  fDigits.log += static_cast<char>(code);
  const char ch = numtext::DigitCodesToText(std::string(1, static_cast<char>(code)))[0];
  int32_t error = aeNone;
  const int32_t result = OnDigit(ch, &error);
  if (result == arFailed && error == aeDigitNotConsumed) fDigits.typeAhead += ch;
  SetError(errOut, error);
  return result;
}

int32_t tAutoDefaultScenario::OnDigit(char ch, int32_t* errOut) {
  SetError(errOut, aeNone);
  switch (fState) {
    case ssLanguageChoice: return OnLanguageDigit(ch, errOut);
    case ssWaitPin:
      return FirstKey(ch, ssEnterPin, fSettings.enterPinTO);  // the key ends the prompt and starts the entry
    case ssEnterPin: return OnPinDigit(ch, errOut);
    case ssWaitChoice: return OnChoiceDigit(ch, errOut);
    case ssWaitNumber: return OnFirstNumberDigit(ch);
    case ssEnterNumber: return OnNumberDigit(ch, errOut);
    case ssWaitAnswer:
      if (fAttempt.talk.connectDigit != ' ' && ch == fAttempt.talk.connectDigit) {
        fAttempt.ConnectTalk();
        return arOk;
      }
      return OnTalkDigit(ch, errOut);
    case ssConvertNumber:
    case ssTarification:
    case ssDialOut:
    case ssTalk: return OnTalkDigit(ch, errOut);
    case ssPrepareService:
    case ssService: return OnAnnouncementDigit(ch);
    case ssNone:
    case ssReentering:
    case ssCall:
    case ssCallHeld:
    case ssDigitsBlocked:
    case ssOpenPin:
    case ssTalkLogging:
    case ssCloseSession:
    case ssEmergencyClose:
    case ssCloseOnHangupA:
    case ssCloseTarSession:
    case ssWaitRedirectList:
    case ssRedirect: break;
  }
  // Kept, and offered again after the next state change.
  SetError(errOut, aeDigitNotConsumed);
  return arFailed;
}

int32_t tAutoDefaultScenario::FirstKey(char ch, tScenarioState entry, int32_t timeoutMs) {
  Hold(fCallNode, nullptr);
  PushTypeAhead(ch);
  GotoState(entry, timeoutMs);
  return arOk;
}

int32_t tAutoDefaultScenario::OnFirstNumberDigit(char ch) {
  fRepeats = 0;
  if (ch != '0' || fSettings.autoServ0 != 0) return FirstKey(ch, ssEnterNumber, fSettings.numberTO);
  Hold(fCallNode, nullptr);
  RequestAccountInfo();
  return arOk;
}

int32_t tAutoDefaultScenario::OnAnnouncementDigit(char ch) {
  if (ch == '0' && fSettings.autoServ0 == 0) return arOk;
  Hold(fCallNode, nullptr);
  if (ch != '#' && ch != '*') PushTypeAhead(ch);
  GotoState(ssWaitChoice, fSettings.defaultTO);  // a key interrupts the announcement
  return arOk;
}

int32_t tAutoDefaultScenario::OnLanguageDigit(char ch, int32_t* errOut) {
  SetError(errOut, aeNone);
  const int32_t language = numtext::DigitCodeOf(ch);
  if (!fVoices.LanguageExists(language)) return arOk;
  fSettings.language = language;
  const int32_t r = fVoices.SelectLanguage(language, errOut);
  Hold(fCallNode, nullptr);
  if (r == arOk) {
    fRepeats = 0;
    GotoState(ssWaitPin, fSettings.firstPinTO);
  } else {
    PlayEvent(veUnavailable, pmHoldAtEnd);
    GotoState(ssCloseSession, waits::kFarewell);
  }
  return r;
}

int32_t tAutoDefaultScenario::OnPinDigit(char ch, int32_t* errOut) {
  SetError(errOut, aeNone);
  if (ch >= '0' && ch <= '9') {
    SetPin(fPin + ch);
    GotoState(ssEnterPin, fSettings.enterPinTO);
  } else if (ch == '*') {
    Hold(fCallNode, nullptr);
    fRepeats = 0;
    GotoState(ssWaitPin, fSettings.firstPinTO);
  } else if (ch == '#') {
    uint8_t record[AuthorizePinRecord::kSize];
    if (PrepareTarAuthorize(record, nullptr) != arOk) return arOk;
    // An empty PIN is a rejected PIN: the tariff service is not asked.
    if (fPin.empty()) wire::PutI32(record, tar::Header::kFailed, 1);
    SendTariffRequest(tar::kAuthorize, record, ssOpenPin, waits::kTariffReply, nullptr, !fPin.empty());
  }
  return arOk;
}

int32_t tAutoDefaultScenario::OnChoiceDigit(char ch, int32_t* errOut) {
  SetError(errOut, aeNone);
  switch (ch) {
    case '2':  // redial: the replay types the last number and confirms it
      if (fDigits.redialing) {
        // The last number's own digits came back to this menu (its "0" asked
        // for the announcement and the next digit left it): a "2" among them
        // would type the same number again, and so on without end. The rest
        // of it is dropped; the caller chooses again.
        ClearTypeAhead();
        break;
      }
      Hold(fCallNode, nullptr);
      ClearTypeAhead();
      fDigits.typeAhead = fLastNumber + "#";  // typed for the caller: from no digit of his
      fDigits.redialing = true;
      {
        // Cleared however the replay ends: left set, it would refuse every later redial.
        struct Cleared {
          bool& flag;
          ~Cleared() { flag = false; }
        } const cleared{fDigits.redialing};
        GotoState(ssWaitNumber, fSettings.numberTO);
      }
      break;
    case '3':
      Hold(fCallNode, nullptr);
      GotoState(ssWaitNumber, fSettings.numberTO);
      break;
    case '0':
      if (fSettings.autoServ0 != 0) {
        SetState(ssPrepareService);
        RequestAccountInfo();
      } else {
        PushTypeAhead('0');
        GotoState(ssWaitNumber, fSettings.numberTO);
      }
      break;
    default: break;
  }
  return arOk;
}

int32_t tAutoDefaultScenario::OnNumberDigit(char ch, int32_t* errOut) {
  SetError(errOut, aeNone);
  if (ch >= '0' && ch <= '9') {
    SetNumber(fNumber + ch);
    GotoState(ssEnterNumber, fSettings.numberTO);
  } else if (ch == '*') {
    ClearTypeAhead();
    GotoState(ssWaitNumber, fSettings.numberTO);
  } else if (ch == '#') {
    ClearTypeAhead();
    SetNumber(fNumber);
    if (!TrimView(fNumber).empty()) {
      uint8_t record[tar::ConvertNumberRecord::kSize];
      const bool prepared = PrepareTarConvertNumber(record, nullptr) == arOk;
      if (prepared) {
        wire::PutText(record, tar::ConvertNumberRecord::kNumber, tar::kTextChars, fNumber);
      } else {
        wire::PutI32(record, tar::Header::kFailed, 1);
        wire::PutI32(record, tar::Header::kResult, aeBadSize);
      }
      SendTariffRequest(tar::kConvertNumber, record, ssConvertNumber, waits::kTariffReply, nullptr, prepared);
    } else {
      RejectNumber();
    }
  }
  return arOk;
}

void tAutoDefaultScenario::RejectNumber() {
  LogFormattedEvent(ltBadNumbers, fNumber.c_str(), fAttempt.dialNumber.c_str(), fAttempt.tarifNumber.c_str());
  Hold(fCallNode, nullptr);
  PlayEvent(veBadNumber, pmHoldAtEnd);
  ClearTypeAhead();
  fLastNumber.clear();
  GotoState(ssWaitChoice, fSettings.defaultTO);
}

void tAutoDefaultScenario::RequestAccountInfo() {
  GotoState(ssPrepareService, waits::kTariffReply);
  fServiceText.clear();
  uint8_t record[tar::GetAccountInfoRecord::kSize];
  PrepareTarGetAccountInfo(record, nullptr);
  SendTariffRequest(tar::kGetAccountInfo, record, std::nullopt, 0);
}
