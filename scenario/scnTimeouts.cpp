// The three timers of a session: the state timer, the hold tick and the
// session tick.
#include <cstdio>

#include "core/scnRecord.h"
#include "scenario/scnDefaultScenario.h"
#include "scenario/scnWaits.h"

int32_t tAutoDefaultScenario::OnTimer(int32_t timerId, int32_t* errOut) {
  SetError(errOut, aeNone);
  bool known = false;
  if (fStateTimer != 0 && timerId == fStateTimer) {
    known = true;
    StateTimeout();
  }
  if (fHoldTimer != 0 && timerId == fHoldTimer) {
    known = true;
    HoldTick();
  }
  if (fTickTimer != 0 && timerId == fTickTimer) {
    known = true;
    TalkTick();
  }
  if (!known) known = OnRetryTimer(timerId);
  if (!known) KillTimer(timerId, nullptr);
  return arOk;
}

void tAutoDefaultScenario::StateTimeout() {
  if (EndOwnsStateTimer()) {  // the dial wait is over: the session ends without the leg
    DialWaitOver();
    return;
  }
  const std::string stateDetail = "State=\"" + GetStateName(fState) + "\"";
  auto repeatOrClose = [&](int32_t state, int32_t timeoutMs) {
    fRepeats = fRepeats + 1;
    if (fRepeats <= fRepeatCount) {
      ForgetState();  // the entry action runs again: the prompt is repeated
      GotoState(state, timeoutMs);
    } else {
      Hold(fCallNode, nullptr);
      GotoState(ssCloseSession, waits::kFarewell);
    }
  };
  switch (fState) {
    case ssCall:
      switch (fCallPhase) {
        case cpWaitCall: LogEvent("CallTimeout", "State=cpWaitCall"); Terminate(); break;
        case cpWaitCallHold:
          LogEvent("CallTimeout", "State=cpWaitCallHold", "DefaultTimeOut=" + std::to_string(fDefaultTO));
          Terminate();
          break;
        case cpWaitAon: Admission(); break;
        case cpWaitTarSession:
          LogEvent("CallTimeout", "State=cpWaitTarSession");
          ForgetTarSession();  // the open's reply is given up
          Terminate();
          break;
        default: LogEvent("CallTimeout", "State=cpUnknown"); Terminate(); break;
      }
      break;
    case ssCallHeld:
      // Held, the wait for the TarOpenSession reply has run out.
      if (fTarOpenPending) {
        LogEvent("CallTimeout", "State=cpWaitTarSession");
        ForgetTarSession();
        Terminate();
      }
      break;
    case ssDigitsBlocked:
      ClearTypeAhead();
      StartDialogue();
      break;
    case ssLanguageChoice:
      LogEvent("DTMFTimeout", stateDetail);
      if (fRepeats > fRepeatCount) {
        Hold(fCallNode, nullptr);
        GotoState(ssCloseSession, waits::kFarewell);
      } else {
        ForgetState();
        GotoState(ssLanguageChoice, fDefaultTO);
      }
      break;
    case ssWaitPin:
      LogEvent("DTMFTimeout", stateDetail);
      Hold(fCallNode, nullptr);
      fRepeats = fRepeats + 1;
      if (fRepeats <= fRepeatCount) {
        ForgetState();
        GotoState(ssWaitPin, fFirstPinTO);
      } else if (fRedirOnPinTO) {
        SetState(ssWaitRedirectList);
      } else {
        Hold(fCallNode, nullptr);
        GotoState(ssCloseSession, waits::kFarewell);
      }
      break;
    case ssEnterPin:
    case ssEnterNumber: OnDigit('#', nullptr); break;  // what was typed so far is submitted
    case ssOpenPin:
    case ssConvertNumber:
    case ssTarification: LogEvent("TarTimeout", stateDetail); break;
    case ssWaitChoice: repeatOrClose(ssWaitChoice, fDefaultTO); break;
    case ssWaitNumber:
      LogEvent("DTMFTimeout", stateDetail);
      repeatOrClose(ssWaitNumber, fDefaultTO);
      break;
    case ssDialOut: {
      char detail[160];
      std::snprintf(detail, sizeof detail, "State=\"%s\",OutNode=%d", GetStateName(fState).c_str(), fOutNode);
      LogEvent("DialingTimeout", detail);
      DropOutNode();
      DialOut(nullptr);
      break;
    }
    case ssWaitAnswer:
      LogEvent("AnswerTimeout", stateDetail);
      EndCall(erNoAnswer, ssWaitChoice, fDefaultTO);
      break;
    case ssTalk:
      switch (fTalkPhase) {
        case tpWaitTalk:
          LogEvent("ConnectTimeout", "State=\"WaitTalk\"");
          Hold(fCallNode, nullptr);
          EndCall(erConnectionLost, ssWaitChoice, fDefaultTO);
          break;
        case tpWarning:  // the warning took too long: the parties are joined again
          LogEvent("ConnectTimeout", "State=\"WarningTalk\"");
          Connect(fCallNode, fOutNode, nullptr);
          fTalkPhase = tpWaitReconnect;
          GotoState(ssTalk, waits::kReconnectAfterWarning);
          break;
        case tpWaitReconnect:
          LogEvent("ConnectTimeout", "State=\"WaitReconnect\"");
          EndCall(erTimeUsedUp, ssWaitChoice, fDefaultTO);
          break;
        default: break;
      }
      break;
    case ssTalkLogging:
      LogEvent("TarTimeout", stateDetail);
      SetState(fAfterCloseState);  // the state EndCall planned, without its time-out
      break;
    case ssPrepareService: GotoState(ssWaitChoice, fDefaultTO); break;
    case ssCloseSession:
    case ssRedirect: Terminate(); break;
    case ssCloseTarSession:
      LogEvent("TarTimeout", stateDetail);
      ForgetTarSession();
      Terminate();
      break;
    default: break;  // the states of the outgoing call and talk, and those that wait for nothing
  }
}
