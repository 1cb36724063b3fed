// States, the state timer, type-ahead, prompts and the debug text.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/scnIntText.h"
#include "core/scnRecord.h"
#include "core/scnTextBuilder.h"
#include "core/scnWire.h"
#include "session/scnCommandRecords.h"
#include "scenario/scnDefaultScenario.h"
#include "scenario/scnMilliseconds.h"
#include "scenario/scnStateRows.h"
#include "scenario/scnWaits.h"

namespace {
// Room for the debug text's lines besides the number and the PIN.
constexpr std::size_t kDebugLinesRoom = 192;
}  // namespace

std::string_view tAutoDefaultScenario::GetStateName(tScenarioState state) const { return StateDisplayName(state); }

void tAutoDefaultScenario::SetState(tScenarioState state) {
  if (fStateTimer != 0) {
    KillTimer(fStateTimer, nullptr);
    fStateTimer = 0;
  }
  fStateDueMs = 0;
  const tScenarioState old = fState;
  {
    platform::LockGuard lock(fDebugLock);
    fState = state;
  }
  {
    const std::string_view name = GetStateName(state);
    // State names are short: the detail is put together on the stack.
    constexpr std::size_t kDetailRoom = 96;
    char detail[kDetailRoom];
    tTextBuilder t(detail);
    t << "State=\"" << name << '"';
    if (t.View().size() < sizeof detail - 1) {  // not cut
      LogEvent(ltStateChange, t.View());
    } else {
      LogEvent(ltStateChange, std::string("State=\"").append(name).append("\""));
    }
  }
  EnterState(fState);
  // Digits the caller typed ahead are offered to the new state.
  while (!fDigits.typeAhead.empty()) {
    const char ch = fDigits.typeAhead.front();
    fDigits.typeAhead.erase(0, 1);
    int32_t err = aeNone;
    const int32_t r = OnDigit(ch, &err);
    if (r == arFailed && err == aeDigitNotConsumed) {
      fDigits.typeAhead.insert(fDigits.typeAhead.begin(), ch);
      break;
    }
  }
  if (fState != old) SendDebugData();
}

void tAutoDefaultScenario::EnterState(tScenarioState state) {
  if (IsScenarioState(state)) (this->*StateRow(state).enter)();
}

void tAutoDefaultScenario::ForgetState() {
  platform::LockGuard lock(fDebugLock);
  fState = ssNone;
}

void tAutoDefaultScenario::ReenterState(tScenarioState state) {
  const tScenarioState remembered = fState;
  {
    platform::LockGuard lock(fDebugLock);
    fState = ssReentering;
  }
  SetState(state);
  if (fState == ssReentering) {
    platform::LockGuard lock(fDebugLock);
    fState = remembered;
  }
}

void tAutoDefaultScenario::GotoState(tScenarioState state, int32_t timeoutMs) {
  if (state != fState) SetState(state);
  // An entry action that ended the session has stopped its timers: none starts again.
  if (CloseRequested()) return;
  // An entry action or a replayed digit that moved on has started its own timer.
  if (fState == state) RestartStateTimer(timeoutMs);
}

void tAutoDefaultScenario::RestartStateTimer(int32_t timeoutMs) {
  if (CloseRequested()) return;
  if (EndOwnsStateTimer()) timeoutMs = DialWaitLeft();
  if (timeoutMs == 0) return;
  if (fStateTimer != 0) {
    KillTimer(fStateTimer, nullptr);
    fStateTimer = 0;
  }
  SetTimer(fStateTimer, static_cast<uint32_t>(timeoutMs), false, nullptr);
  // A wait on a timer the host refused would never be over (a caller gone, a
  // reply that never comes): the session's tick ends it instead.
  fStateDueMs = fStateTimer == 0 ? NowMs() + timeoutMs : 0;
}

void tAutoDefaultScenario::SetNumber(const std::string& number) {
  platform::LockGuard lock(fDebugLock);
  fNumber = number;
  fAttempt.dialNumber = number;
  fAttempt.tarifNumber = number;
}

void tAutoDefaultScenario::SetCallNode(int32_t node) {
  platform::LockGuard lock(fDebugLock);
  fCallNode = node;
}

void tAutoDefaultScenario::SetOutNode(int32_t node) {
  platform::LockGuard lock(fDebugLock);
  fAttempt.outNode = node;
}

void tAutoDefaultScenario::SetPin(const std::string& pin) {
  platform::LockGuard lock(fDebugLock);
  fPin = pin;
}

void tAutoDefaultScenario::PushTypeAhead(char ch) { fDigits.typeAhead.insert(fDigits.typeAhead.begin(), ch); }

void tAutoDefaultScenario::ClearTypeAhead() { fDigits.typeAhead.clear(); }

std::string tAutoDefaultScenario::MaskedDigits() const {
  std::string digits = numtext::DigitCodesToText(fDigits.log);
  // Callers type ahead: until the PIN is accepted, any digit may be part of it.
  const std::size_t clear = std::min(fDigits.clearFrom, digits.size());
  std::fill(digits.begin(), digits.begin() + static_cast<std::ptrdiff_t>(clear), '*');
  return digits;
}

bool tAutoDefaultScenario::PlayEvent(tVoiceEvent event, tPlayMode mode) {
  const std::string items = fVoices.GetEventPhrase(event);
  const int32_t r = PlayVoice(fCallNode, items.c_str(), mode, nullptr);
  return r == arOk || r == arPending;
}

void tAutoDefaultScenario::AppendDebugText(std::string& text, std::size_t start) const {
  AppendBaseDebugLines(text, start);
  AppendOwnDebugLines(text, start);
}

void tAutoDefaultScenario::AppendOwnDebugLines(std::string& text, std::size_t start) const {
  // Sent at every change of state: no parsing of lines, no text of its own.
  AppendDebugLine(text, start, "State", GetStateName(fState));
  if (!fPin.empty()) {  // never the digits
    if (text.size() != start) text += "\r\n";
    text += "PIN=";
    text.append(fPin.size(), '*');
  }
  AppendDebugLine(text, start, "CURNUMBER", fNumber);
  char number[inttext::kDecimalRoom];
  const char* end = inttext::WriteDecimal(number, fCallNode);
  AppendDebugLine(text, start, "CALL_NODE", std::string_view(number, static_cast<std::size_t>(end - number)));
  end = inttext::WriteDecimal(number, fAttempt.outNode);
  AppendDebugLine(text, start, "OUT_NODE", std::string_view(number, static_cast<std::size_t>(end - number)));
}

std::string tAutoDefaultScenario::DebugText() const {
  std::string text;
  text.reserve(kDebugLinesRoom + fNumber.size() + fPin.size());
  AppendDebugText(text, 0);
  return text;
}

int32_t tAutoDefaultScenario::GetDebugText(char* buffer, int32_t& size, int32_t* errOut) {
  std::string text;
  {
    platform::LockGuard lock(fDebugLock);
    text = DebugText();
  }
  const int32_t needed = static_cast<int32_t>(text.size()) + 1;
  const int32_t have = size;
  size = needed;
  if (have < needed) {
    SetError(errOut, aeBadSize);
    return arFailed;
  }
  if (InitRecord(buffer, static_cast<uint32_t>(have)) == nullptr ||
      !platform::GuardedCopy(buffer, text.c_str(), static_cast<std::size_t>(needed))) {
    SetError(errOut, aeException);
    return arException;
  }
  SetError(errOut, aeNone);
  return arOk;
}

void tAutoDefaultScenario::SendDebugData() {
  // The text is built straight after the size field of the record, in the
  // room the last one left, after the base lines it kept: they never change.
  std::string& record = fDebugRecord;
  if (fDebugBaseEnd == 0) {
    record.reserve(cmd::DebugDataRecord::kText + kDebugLinesRoom + fNumber.size() + fPin.size());
    record.assign(cmd::DebugDataRecord::kText, '\0');
    AppendBaseDebugLines(record, cmd::DebugDataRecord::kText);
    fDebugBaseEnd = record.size();
  }
  record.resize(fDebugBaseEnd);
  {
    platform::LockGuard lock(fDebugLock);
    AppendOwnDebugLines(record, cmd::DebugDataRecord::kText);
  }
  // The host's debug-text buffer holds 2048 bytes with the zero.
  if (record.size() - cmd::DebugDataRecord::kText > cmd::DebugDataRecord::kTextChars) return;
  record += '\0';
  wire::PutU32(record.data(), 0, static_cast<uint32_t>(record.size()));
  SendCommand(cmd::kDebugData, record.data(), nullptr);
}

int32_t tAutoDefaultScenario::OnSessionInfoRequest(void* record, int32_t* errOut) {
  const int32_t result = tAutoScenarioSession::OnSessionInfoRequest(record, errOut);
  SendDebugData();
  return result;
}
