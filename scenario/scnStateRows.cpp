// The rows of the scenario's states, and the entry and time-out action of each.
#include "scenario/scnStateRows.h"

#include <array>
#include <cstdint>
#include <iterator>

#include "core/scnRecord.h"
#include "core/scnTextBuilder.h"
#include "scenario/scnDefaultScenario.h"
#include "scenario/scnMilliseconds.h"
#include "scenario/scnWaits.h"

namespace {
using S = tAutoDefaultScenario;
// No state has a higher code (the check below looks at every code up to it).
constexpr int32_t kLastStateCode = 255;
// clang-format off
constexpr tStateRow kStateRows[] = {
  {ssCall, "Вызов", &S::EnterCall, &S::TimeoutCall},
  {ssCallHeld, "Вызов удержан", &S::EnterCallHeld, &S::TimeoutCallHeld},
  {ssDigitsBlocked, "Блокировка цифр", &S::EnterNothing, &S::TimeoutDigitsBlocked},
  {ssLanguageChoice, "Выбор языка", &S::EnterLanguageChoice, &S::TimeoutLanguageChoice},
  {ssWaitPin, "Ожидание ПИН", &S::EnterWaitPin, &S::TimeoutWaitPin},
  {ssEnterPin, "Ввод ПИН", &S::EnterResetRepeats, &S::TimeoutSubmitTyped},
  {ssOpenPin, "Открытие ПИН", &S::EnterResetRepeats, &S::TimeoutTariffReply},
  {ssWaitChoice, "Ожидание выбора", &S::EnterWaitChoice, &S::TimeoutWaitChoice},
  {ssWaitNumber, "Ожидание номера", &S::EnterWaitNumber, &S::TimeoutWaitNumber},
  {ssEnterNumber, "Ввод номера", &S::EnterEnterNumber, &S::TimeoutSubmitTyped},
  {ssConvertNumber, "Преобразование номера", &S::EnterTariffWait, &S::TimeoutTariffReply},
  {ssTarification, "Тарификация", &S::EnterTariffWait, &S::TimeoutTariffReply},
  {ssDialOut, "Набор номера в линию", &S::EnterResetRepeats, &S::TimeoutDialOut},
  {ssWaitAnswer, "Ожидание ответа", &S::EnterWaitAnswer, &S::TimeoutWaitAnswer},
  {ssTalk, "Разговор", &S::EnterTalk, &S::TimeoutTalk},
  {ssTalkLogging, "Протоколирование разговора", &S::EnterNothing, &S::TimeoutTalkLogging},
  {ssPrepareService, "Подготовка сервиса", &S::EnterNothing, &S::TimeoutPrepareService},
  {ssService, "Сервис", &S::EnterNothing, &S::TimeoutNothing},
  {ssCloseSession, "Закрытие сессии", &S::EnterCloseSession, &S::TimeoutEnd},
  {ssEmergencyClose, "Аварийное закрытие сессии", &S::EnterEnd, &S::TimeoutNothing},
  {ssCloseOnHangupA, "Закрытие сессии по отбою А", &S::EnterEnd, &S::TimeoutNothing},
  {ssCloseTarSession, "Закрытие тарификационной сессии", &S::EnterNothing, &S::TimeoutCloseTarSession},
  {ssWaitRedirectList, "Ожидание списка переадрисаций", &S::EnterWaitRedirectList, &S::TimeoutNothing},
  {ssRedirect, "Переадресация", &S::EnterRedirect, &S::TimeoutEnd},
};
// clang-format on

// Every state has exactly one row, and nothing else has one.
constexpr bool EveryStateHasItsRow() {
  for (int32_t code = ssReentering; code <= kLastStateCode; ++code) {
    int rows = 0;
    for (const auto& row : kStateRows) rows += row.state == code;
    if (rows != (IsScenarioState(code) ? 1 : 0)) return false;
  }
  return true;
}
static_assert(EveryStateHasItsRow(), "kStateRows: one row per tScenarioState");

// The row of each state code, so that a state change finds its row at once.
constexpr uint8_t kNoRow = 0xFF;
constexpr auto kRowOfCode = [] {
  std::array<uint8_t, kLastStateCode + 1> rows{};
  rows.fill(kNoRow);
  for (std::size_t i = 0; i < std::size(kStateRows); ++i)
    rows[static_cast<std::size_t>(kStateRows[i].state)] = static_cast<uint8_t>(i);
  return rows;
}();
}  // namespace

const tStateRow& StateRow(tScenarioState state) {
  const auto code = static_cast<std::size_t>(state);
  const uint8_t row = code < kRowOfCode.size() ? kRowOfCode[code] : kNoRow;
  return kStateRows[row != kNoRow ? row : 0];  // 0 not reached: IsScenarioState(state) holds
}

// ---- Entry actions.
void S::EnterNothing() {}

// Shared by states that do not repeat a prompt. The entries of ssWaitPin, ssWaitChoice and
// ssWaitNumber must not reset fRepeats: RepeatOrClose runs them again for each repetition, and the
// count would never run out.
void S::EnterResetRepeats() { fRepeats = 0; }

void S::EnterCall() {
  fPinErrors = 0;
  fRepeats = 0;
}

void S::EnterCallHeld() {
  PlayEvent(veQueued, pmHoldAtEnd);
  // A timer that is already running is kept; starting another would lose the handle of the first.
  if (fHoldTimer == 0) SetTimer(fHoldTimer, waits::kTick, true, nullptr);
  fHoldTicks = 0;
}

void S::EnterLanguageChoice() {
  if (fRepeats > fSettings.repeatCount) {
    Hold(fCallNode, nullptr);
    GotoState(ssCloseSession, waits::kFarewell);
  }
  fRepeats = fRepeats + 1;
}

void S::EnterWaitPin() {
  // Keys already typed ahead answer the prompt before it is played, so it is left out. The PIN of
  // an earlier attempt is cleared either way.
  if (fDigits.typeAhead.empty()) PlayEvent(vePinPrompt, pmHoldAtEnd);
  SetPin(std::string());
}

void S::EnterWaitChoice() {
  if (fLastNumber.empty()) GotoState(ssWaitNumber, fSettings.numberTO);
  else if (fDigits.typeAhead.empty()) PlayEvent(veChoiceMenu, pmHoldAtEnd);
}

void S::EnterWaitNumber() {
  if (fDigits.typeAhead.empty()) PlayEvent(veNumberPrompt, pmHoldAtEnd);
  SetNumber(std::string());
}

void S::EnterEnterNumber() {
  fRepeats = 0;
  Hold(fCallNode, nullptr);
}

void S::EnterTariffWait() {
  fRepeats = 0;
  fAttempt.talk.starMs = 0;
}

void S::EnterWaitAnswer() {
  fRepeats = 0;
  fAttempt.talk.ringback = rbNone;
}

void S::EnterTalk() {
  fRepeats = 0;
  if (fAttempt.talk.phase == tpHostConnected) {
    fAttempt.talk.phase = tpTalking;
    fAttempt.talk.callWarn = wpNotPlayed;
    fAttempt.talk.outWarn = wpNotPlayed;
  }
}

void S::EnterCloseSession() {
  fRepeats = 0;
  // When the farewell cannot be played, the node is held instead. With fPlayGoodbye off neither
  // happens: PinRefused clears it after starting the blocked account's announcement, which then
  // stands as the last one.
  if (fPlayGoodbye && !PlayEvent(veFarewell, pmHoldAtEnd)) Hold(fCallNode, nullptr);
}

void S::EnterEnd() {
  fRepeats = 0;
  Terminate();
}

void S::EnterWaitRedirectList() {
  RequestRedirectList(nullptr);
  // This names the state being entered, so it relies on a move to the current state not running
  // the entry again; it only sets the wait.
  GotoState(ssWaitRedirectList, waits::kRedirectList);
}

void S::EnterRedirect() { GotoState(ssRedirect, SecondsToMs(fSettings.RedirectionSeconds())); }

// ---- Time-out actions.
std::string S::StateDetail() const { return std::string("State=\"").append(GetStateName(fState)).append("\""); }

void S::RepeatOrClose(tScenarioState state, int32_t timeoutMs, bool countHere, bool redirect) {
  if (countHere) fRepeats = fRepeats + 1;
  if (fRepeats <= fSettings.repeatCount) {
    ForgetState();  // the entry action runs again: the prompt is repeated
    GotoState(state, timeoutMs);
  } else if (redirect) {
    SetState(ssWaitRedirectList);
  } else {
    Hold(fCallNode, nullptr);
    GotoState(ssCloseSession, waits::kFarewell);
  }
}

void S::TimeoutNothing() {}

void S::TimeoutCall() {
  switch (fCallPhase) {
    case cpWaitCall: LogEvent(ltCallTimeout, ltWaitCall); break;
    case cpWaitCallHold:
      LogEvent(ltCallTimeout, ltWaitCallHold, "DefaultTimeOut=" + std::to_string(fSettings.defaultTO));
      break;
    case cpWaitAon: Admission(); return;
    case cpWaitTarSession:
      LogEvent(ltCallTimeout, ltWaitTarSession);
      ForgetTarSession();  // the open's reply is given up
      break;
    default: LogEvent(ltCallTimeout, ltUnknownCallState); break;
  }
  Terminate();
}

void S::TimeoutCallHeld() {
  // Held, the wait for the TarOpenSession reply has run out.
  if (!fTarOpenPending) return;
  LogEvent(ltCallTimeout, ltWaitTarSession);
  ForgetTarSession();
  Terminate();
}

void S::TimeoutDigitsBlocked() {
  // Keys pressed during the block are dropped before the dialogue starts; left in place, they
  // would suppress its first prompts.
  ClearTypeAhead();
  StartDialogue();
}

void S::TimeoutLanguageChoice() {
  LogEvent(ltDtmfTimeout, StateDetail());
  RepeatOrClose(ssLanguageChoice, fSettings.defaultTO, false, false);  // its entry counts the repetition
}

void S::TimeoutWaitPin() {
  LogEvent(ltDtmfTimeout, StateDetail());
  Hold(fCallNode, nullptr);
  RepeatOrClose(ssWaitPin, fSettings.firstPinTO, true, fSettings.redirOnPinTO);
}

// Takes the same path as a "#" from the caller, for the PIN and the number alike.
void S::TimeoutSubmitTyped() { OnDigit('#', nullptr); }  // what was typed so far is submitted

// The state must stay: the reply handlers act only in the state that waits for them, so a late
// reply can still be used.
void S::TimeoutTariffReply() { LogEvent(ltTarTimeout, StateDetail()); }  // still waiting for the reply

void S::TimeoutWaitChoice() { RepeatOrClose(ssWaitChoice, fSettings.defaultTO, true, false); }

void S::TimeoutWaitNumber() {
  LogEvent(ltDtmfTimeout, StateDetail());
  RepeatOrClose(ssWaitNumber, fSettings.defaultTO, true, false);
}

void S::TimeoutDialOut() {
  constexpr std::size_t kDetailRoom = 160;
  char detail[kDetailRoom];
  tTextBuilder t(detail);
  t << "State=\"" << GetStateName(fState) << "\",OutNode=" << fAttempt.outNode;
  LogEvent(ltDialingTimeout, t.View());
  DropOutNode();
  DialOut(nullptr);
}

void S::TimeoutWaitAnswer() {
  LogEvent(ltAnswerTimeout, StateDetail());
  EndCall(erNoAnswer, ssWaitChoice, fSettings.defaultTO);
}

void S::TimeoutTalk() {
  switch (fAttempt.talk.phase) {
    case tpWaitTalk:
      LogEvent(ltConnectTimeout, ltWaitTalk);
      Hold(fCallNode, nullptr);
      EndCall(erConnectionLost, ssWaitChoice, fSettings.defaultTO);
      break;
    case tpWarning:  // the warning took too long: the parties are joined again
      LogEvent(ltConnectTimeout, ltWarningTalk);
      Connect(fCallNode, fAttempt.outNode, nullptr);
      fAttempt.talk.phase = tpWaitReconnect;
      GotoState(ssTalk, waits::kReconnectAfterWarning);
      break;
    case tpWaitReconnect:
      LogEvent(ltConnectTimeout, ltWaitReconnect);
      EndCall(erTimeUsedUp, ssWaitChoice, fSettings.defaultTO);
      break;
    case tpHostConnected:
    case tpTalking:
    case tpWarned: break;
  }
}

void S::TimeoutTalkLogging() {
  LogEvent(ltTarTimeout, StateDetail());
  SetState(fAttempt.afterCloseState);  // the state EndCall planned, without its time-out
}

void S::TimeoutPrepareService() { GotoState(ssWaitChoice, fSettings.defaultTO); }

void S::TimeoutEnd() { Terminate(); }

void S::TimeoutCloseTarSession() {
  LogEvent(ltTarTimeout, StateDetail());
  EndWaitOver();
}
