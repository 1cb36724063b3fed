// The three timers of a session: the state timer, the hold tick and the
// session tick.
#include "core/scnRecord.h"
#include "scenario/scnDefaultScenario.h"
#include "scenario/scnStateRows.h"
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
    RetryOnTick();
    if (fStateDueMs != 0 && fStateTimer == 0 && NowMs() >= fStateDueMs) {
      fStateDueMs = 0;
      StateTimeout();
    } else if (fStateTimer == 0 && EndOwnsStateTimer() && NowMs() - fDials.sentMs >= waits::kDial) {
      DialWaitOver();  // a state change took the dial wait's timer: the wait ends all the same
    }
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
  if (IsScenarioState(fState)) (this->*StateRow(fState).timeout)();
}
