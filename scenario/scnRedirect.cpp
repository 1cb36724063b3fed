// Handing the caller over to another scenario, and taking over a call that
// another session handed over.
#include "core/scnRecord.h"
#include "core/scnWire.h"
#include "session/scnEventRecords.h"
#include "tariff/scnTariffRecords.h"
#include "scenario/scnDefaultScenario.h"
#include "scenario/scnWaits.h"

int32_t tAutoDefaultScenario::OnRedirectList(void* r, int32_t* errOut) {
  using namespace evt::RedirectListEvent;
  const int32_t check = CheckRecordSize(r, kMinSize, errOut);
  if (check != arOk) {
    LogEvent(ltBadRedirectList);
    GotoState(ssCloseSession, waits::kFarewell);
    return check;
  }
  fRedirect.nodes.clear();
  fRedirect.values.clear();
  const uint32_t size = wire::GetU32(r, 0), count = wire::GetU32(r, kCount);
  // Only entries that lie wholly inside the record are read.
  for (uint32_t i = 0; i < count && kFirstEntry + kEntrySize * (i + 1) <= size; ++i) {
    const uint32_t entry = kFirstEntry + kEntrySize * i;
    const int32_t target = wire::GetI32(r, entry + kTarget);
    if (target < 0) continue;
    fRedirect.nodes.push_back(target);
    fRedirect.values.push_back(wire::GetI32(r, entry + kParameter));
  }
  if (fState != ssWaitRedirectList) return arOk;
  if (!fRedirect.nodes.empty()) {
    CloseTarSessionThen(ssWaitRedirectList, 0);
  } else {
    LogEvent(ltRedirect, ltNoRoots);
    SetState(ssCloseSession);
  }
  return arOk;
}

void tAutoDefaultScenario::CloseTarSessionThen(tScenarioState state, int32_t) {
  if (TarSessionOpen()) {
    SendTarCloseSession(state, waits::kTariffReply);
    return;
  }
  LogEvent(ltRedirectError);
  HandOver(false);
}

int32_t tAutoDefaultScenario::OnRedirectConfirm(void* r, int32_t* errOut) {
  using namespace evt::RedirectConfirmEvent;
  const int32_t check = CheckRecordSize(r, kMinSize, errOut);
  if (check != arOk) {
    LogEvent(ltBadRedirectConfirm);
    Terminate();
    return check;
  }
  const bool taken = wire::GetU8(r, kOutcome) != 0;
  if (fState == ssRedirect) {
    if (taken && !fRedirect.taken) {
      // The host refused every Redirect: no other scenario has the call, and
      // the caller's leg stays this session's until the redirect wait ends.
      LogUnexpected(ltRedirect, {});
    } else if (taken) {
      LogEvent(ltRedirectSuccess);
      FinishRedirected();
    } else {
      LogEvent(ltRedirectFailed);
      Terminate();
    }
  } else if (taken) {
    LogEvent(ltRedirectWrongState);
    Terminate();
  } else {
    LogEvent(ltRedirectFailed);
  }
  return arOk;
}

void tAutoDefaultScenario::FinishRedirected() {
  HandOver(true);  // the call and its tariff session now belong to the other scenario
}

int32_t tAutoDefaultScenario::OnCallRedirected(void* r, int32_t* errOut) {
  using namespace evt::RedirectInitEvent;
  LogEvent(ltInit, ltByRedirect);
  const int32_t taken = TakeRedirectedTariff(r, errOut);
  if (taken != arOk) return taken;
  const int32_t node = wire::GetI32(r, kNode);
  const uint32_t redirectId = wire::GetU32(r, kRedirectId);
  const bool answered = wire::GetU8(r, kAnswered) != 0, pinAccepted = wire::GetU8(r, kPinAccepted) != 0;
  if (node < 0) {
    ConfirmRedirect(false, redirectId, nullptr);
    SetError(errOut, aeNotSupported);
    LogEvent(ltCallRedirected, ltFail, ltInNodeNotCorrect);
    return arFailed;
  }
  if (fTarSessionId != -1) {
    StartDialogue();  // what lasts is the selection of a preset language
    SetCallNode(node);
    LogEvent(ltCallRedirected, ltOk);
    if (!answered) {
      LogEvent(ltHoldInNode);
      Answer(fCallNode, nullptr);
      Hold(fCallNode, nullptr);
    }
    if (pinAccepted) fDigits.clearFrom = fDigits.log.size();
    SetState(pinAccepted ? ssWaitNumber : ssWaitPin);
  } else {
    ClearTypeAhead();
    SetCallNode(node);
    fCallerNumber.clear();
    SetPin(std::string());
    fTarSessionId = -1;
    fCallPhase = cpWaitCallHold;
    if (!answered) Answer(fCallNode, nullptr);
    Hold(fCallNode, nullptr);
    RestartStateTimer(waits::kCallHeld);
  }
  ConfirmRedirect(true, redirectId, nullptr);
  SetError(errOut, aeNone);
  return arOk;
}

bool tAutoDefaultScenario::WaitsForCall() const {
  return fState == ssCall && fCallPhase == cpWaitCall && fCallNode < 0 && fTarSessionId == -1 && !Ending() &&
         fDials.attempts.empty();
}

bool tAutoDefaultScenario::RefuseRedirectArrival(void* r, int32_t* errOut) {
  using namespace evt::RedirectInitEvent;
  // A short record goes on to its handler, which refuses it by its size.
  if (WaitsForCall() || CheckRecordSize(r, kMinSize, nullptr) != arOk) return false;
  // A session that carries a call takes no other: its legs, service and
  // tariff session stay as they are.
  LogUnexpected(ltCallRedirected, {});
  ConfirmRedirect(false, wire::GetU32(r, kRedirectId), nullptr);
  SetError(errOut, aeNotSupported);
  return true;
}
