// The end of a session, step by step: the billed service closed, the legs
// released, a pending dial, a pending open and what can still open or bill a
// service awaited, the tariff session closed, the last replies awaited, the
// last line. Terminate begins it; AdvanceEnd alone moves it on, so the
// service, the tariff session and every leg are let go exactly once. A close
// the host refuses is sent again on a timer of its own, or at the session's
// tick when the host refuses that timer too.
#include <algorithm>
#include <iterator>

#include "core/scnRecord.h"
#include "core/scnTextBuilder.h"
#include "core/scnWire.h"
#include "tariff/scnTariffRecords.h"
#include "scenario/scnDefaultScenario.h"
#include "scenario/scnWaits.h"

namespace {
// The pauses before the second, third and fourth try of a refused close:
// all of them well inside the end's 120 s.
constexpr uint32_t kRetryPauses[] = {1000, 5000, 25000};
constexpr int32_t kRetries = static_cast<int32_t>(std::size(kRetryPauses));
}  // namespace

void tAutoDefaultScenario::Terminate() {
  if (CloseRequested()) return;  // already ended
  if (fEnd.step == esNone) fEnd.step = esCloseService;
  // Asked again while a step waits, the step's own action runs again: it
  // sends or releases nothing twice, and restarts the wait.
  StartEndStep(fEnd.step);
  AdvanceEnd();
}

void tAutoDefaultScenario::HandOver(bool taken) {
  fEnd.kind = taken ? ekHandedOver : ekRedirectFailed;
  Terminate();
}

void tAutoDefaultScenario::AdvanceEnd() {
  while (fEnd.step != esNone && fEnd.step != esDone && !CloseRequested() && EndStepOver(fEnd.step)) {
    fEnd.step = static_cast<tEndStep>(fEnd.step + 1);
    StartEndStep(fEnd.step);
  }
}

bool tAutoDefaultScenario::EndStepOver(tEndStep step) const {
  switch (step) {
    case esAwaitServices:
      // A create may still grant a service, and a retried close still bill one:
      // both before the tariff session they belong to goes.
      return !ServiceRepliesAwaited() && !CloseRetryPending(tar::kCloseService);
    case esAwaitDial: return fDials.attempts.empty();
    case esAwaitOpen: return !fTarOpenPending;
    case esCloseTarSession: return !TarSessionOpen() && !CloseRetryPending(tar::kCloseSession);
    case esAwaitRest:
      return !fPendingReplies.Waits(tar::kCreateMTRServiceReply) && !fPendingReplies.Waits(tar::kCloseServiceReply) &&
             fEnd.retries.empty();
    case esNone:
    case esCloseService:
    case esReleaseLegs:
    case esDone: return true;
  }
  return true;
}

void tAutoDefaultScenario::StartEndStep(tEndStep step) {
  switch (step) {
    case esCloseService:
      // A session that ends with its outgoing call still billed (the host's
      // shutdown, say) bills the seconds talked before it lets go.
      if (fAttempt.serviceOpen) CloseService(fAttempt.talk.seconds, std::nullopt, 0);
      break;
    case esReleaseLegs:
      DropOutNode();
      // A call handed over (or whose redirect failed for want of a tariff
      // session) keeps its caller's leg: it is the host's to route.
      if (fEnd.kind == ekClose && fCallNode >= 0) {
        ReleaseLeg(fCallNode);
        SetCallNode(-1);
      }
      break;
    case esAwaitDial:
      // A leg that a pending MakeCall brings is ours to give back: the
      // session waits for the completion, at most for the rest of the dial wait.
      if (!fDials.attempts.empty()) RestartStateTimer(DialWaitLeft());
      break;
    case esAwaitOpen:
      // The open's reply brings the id to close (or the wait for it runs out).
      if (fTarOpenPending) GotoState(ssCloseTarSession, waits::kTariffReply);
      break;
    case esAwaitServices:
      // Refused closes wait on their own timers; a reply still to come, on the
      // state's.
      if (ServiceRepliesAwaited()) GotoState(ssCloseTarSession, waits::kTariffReply);
      break;
    case esCloseTarSession:
      if (fEnd.kind == ekClose && TarSessionOpen() && !CloseRetryPending(tar::kCloseSession)) {
        ArmEndDeadline();
        SendTarCloseSession(ssCloseTarSession, EndWaitLeft());
      }
      break;
    case esAwaitRest:
      if (!EndStepOver(esAwaitRest)) {
        ArmEndDeadline();
        GotoState(ssCloseTarSession, EndWaitLeft());
      }
      break;
    case esDone:
      if (fEnd.kind == ekClose) LogEvent(ltDigitsDialed, "DTMF=\"" + MaskedDigits() + "\"");
      // The hold timer too: a call handed over right after the queue let it in
      // still has it running, and no later tick of this session would stop it.
      StopTimersAndQueue();
      if (fEnd.kind == ekHandedOver) SetFinished(true);
      tAutoScenarioSession::Terminate();
      break;
    case esNone: break;
  }
}

bool tAutoDefaultScenario::ServiceRepliesAwaited() const {
  return fPendingReplies.Waits(tar::kCreateMTRServiceReply) || fPendingReplies.WaitsRetried(tar::kCloseServiceReply);
}

void tAutoDefaultScenario::ArmEndDeadline() {
  // From the first TarCloseSession on (or the last wait, without one), the
  // end takes 120 s at most, whatever the host answers.
  if (fEnd.deadlineMs == 0) fEnd.deadlineMs = NowMs() + waits::kTariffReply;
}

void tAutoDefaultScenario::SendTarCloseSession(tScenarioState waitState, int32_t waitMs) {
  uint8_t record[tar::CloseSessionRecord::kSize];
  PrepareTarCloseSession(record, nullptr);
  SendTariffRequest(tar::kCloseSession, record, waitState, waitMs);
}

int32_t tAutoDefaultScenario::EndWaitLeft() const {
  if (fEnd.deadlineMs == 0) return waits::kTariffReply;
  return static_cast<int32_t>(std::clamp<int64_t>(fEnd.deadlineMs - NowMs(), 1, waits::kTariffReply));
}

void tAutoDefaultScenario::EndWaitOver() {
  switch (fEnd.step) {
    case esAwaitOpen:  // the open's reply is given up: there is no id to close
      ForgetTarSession();
      Terminate();
      return;
    case esAwaitServices:
      // A create or a retried close that never answered: no longer waited
      // for, and the tariff session is closed now; a grant that still comes
      // while the session lives is closed all the same.
      fPendingReplies.StopWaiting(tar::kCreateMTRServiceReply);
      fPendingReplies.StopWaiting(tar::kCloseServiceReply);
      AdvanceEnd();
      return;
    case esNone:
    case esCloseService:
    case esReleaseLegs:
    case esAwaitDial:
    case esCloseTarSession:
    case esAwaitRest:
    case esDone: break;
  }
  // The end's 120 s are over: whatever is still refused is written down as
  // not delivered, and whatever is still to answer is given up.
  std::vector<tCloseRetry> retries;
  retries.swap(fEnd.retries);
  for (const tCloseRetry& retry : retries) {
    if (retry.timer != 0) KillTimer(retry.timer, nullptr);
    CloseNotDelivered(retry);
  }
  fPendingReplies.StopWaiting(tar::kCreateMTRServiceReply);
  fPendingReplies.StopWaiting(tar::kCloseServiceReply);
  ForgetTarSession();
  Terminate();
}

bool tAutoDefaultScenario::EndOwnsStateTimer() const { return fEnd.step == esAwaitDial && !fDials.attempts.empty(); }

int32_t tAutoDefaultScenario::DialWaitLeft() const {
  const int64_t waited = NowMs() - fDials.sentMs;
  return static_cast<int32_t>(std::clamp<int64_t>(waits::kDial - waited, 1, waits::kDial));
}

void tAutoDefaultScenario::DialWaitOver() {
  fDials.attempts.clear();  // the session ends without the leg
  AdvanceEnd();
}

void tAutoDefaultScenario::StopTimersAndQueue() {
  KillTimer(fTickTimer, nullptr);
  fTickTimer = 0;
  if (fStateTimer != 0) {
    KillTimer(fStateTimer, nullptr);
    fStateTimer = 0;
  }
  if (fHoldTimer != 0) {
    KillTimer(fHoldTimer, nullptr);
    fHoldTimer = 0;
  }
  for (const tCloseRetry& retry : fEnd.retries)
    if (retry.timer != 0) KillTimer(retry.timer, nullptr);
  fEnd.retries.clear();
  QueueLeave(QueueKey(), nullptr, nullptr);
}

// ---- Refused closes, sent again.
bool tAutoDefaultScenario::CloseRetryPending(int32_t code) const {
  return std::any_of(fEnd.retries.begin(), fEnd.retries.end(), [code](const tCloseRetry& r) { return r.code == code; });
}

void tAutoDefaultScenario::ScheduleCloseRetry(int32_t code, const void* record, uint32_t attempt) {
  tCloseRetry retry;
  retry.code = code;
  retry.attempt = attempt;
  const auto* bytes = static_cast<const uint8_t*>(record);
  retry.record.assign(bytes, bytes + wire::GetU32(record, 0));
  // Noted before the refusal's line and its handler run, so that the end
  // already waits for it; what cannot pause runs after them (RunDueRetries).
  PauseRetry(std::move(retry));
}

void tAutoDefaultScenario::PauseRetry(tCloseRetry retry) {
  retry.timer = 0;
  retry.due = false;
  if (fEnd.retryMode == rmAtOnce) {
    retry.due = true;  // nothing pauses while the host shuts down
  } else if (fEnd.retryMode == rmLastTry) {
    retry.tries = std::max(retry.tries, kRetries - 1);
    retry.due = true;
  } else {
    const int32_t r = SetTimer(retry.timer, kRetryPauses[retry.tries], false, nullptr);
    if (r != arOk && r != arPending) retry.timer = 0;
    // No timer of its own: it goes at the session's next tick, or, without
    // a tick either, it is given up at once.
    if (retry.timer == 0 && fTickTimer == 0) {
      retry.tries = kRetries;
      retry.due = true;
    }
  }
  fEnd.retries.push_back(std::move(retry));
}

bool tAutoDefaultScenario::OnRetryTimer(int32_t timerId) {
  const auto it = std::find_if(fEnd.retries.begin(), fEnd.retries.end(),
                               [timerId](const tCloseRetry& r) { return r.timer != 0 && r.timer == timerId; });
  if (it == fEnd.retries.end()) return false;
  it->timer = 0;
  it->due = true;
  RunDueRetries();
  return true;
}

void tAutoDefaultScenario::RetryOnTick() {
  bool any = false;
  for (tCloseRetry& retry : fEnd.retries)
    if (retry.timer == 0 && !retry.due) any = retry.due = true;
  if (any) RunDueRetries();
}

void tAutoDefaultScenario::RetryNow(tRetryMode mode) {
  fEnd.retryMode = mode;
  for (tCloseRetry& retry : fEnd.retries) {
    if (retry.timer != 0) KillTimer(retry.timer, nullptr);
    retry.timer = 0;
    retry.due = true;
    if (mode == rmLastTry) retry.tries = std::max(retry.tries, kRetries - 1);
  }
  RunDueRetries();
}

void tAutoDefaultScenario::RunDueRetries() {
  bool ran = false;
  for (;;) {
    const auto it = std::find_if(fEnd.retries.begin(), fEnd.retries.end(), [](const tCloseRetry& r) { return r.due; });
    if (it == fEnd.retries.end()) break;
    tCloseRetry retry = std::move(*it);
    fEnd.retries.erase(it);
    ran = true;
    if (retry.tries >= kRetries) {
      CloseNotDelivered(retry);
      continue;
    }
    if (!SendCloseAgain(retry)) {
      if (retry.tries >= kRetries) CloseNotDelivered(retry);
      else PauseRetry(std::move(retry));
    }
  }
  if (ran) AdvanceEnd();
}

bool tAutoDefaultScenario::SendCloseAgain(tCloseRetry& retry) {
  ++retry.tries;
  std::vector<uint8_t> record = retry.record;  // the host may write into it: the original stays for the next try
  const tTariffRequestRow& row = *TariffRequestRow(retry.code);
  int32_t error = aeNone;
  const int32_t r = (this->*row.send)(record.data(), kTariffOption, &error);
  if (r == arPending) {
    fPendingReplies.Add(row.replyCode, ReplyId(row, record.data()).value_or(0),
                        ReplyStamp(row, record.data()).value_or(0), retry.attempt, false,
                        retry.code == tar::kCloseService);
    if (retry.code == tar::kCloseSession) GotoState(ssCloseTarSession, EndWaitLeft());
    // The end waited for the retry on the retry's own timer: its reply needs
    // the end's state wait, unless the end is in it already.
    else if (fEnd.step == esAwaitServices && fState != ssCloseTarSession)
      GotoState(ssCloseTarSession, waits::kTariffReply);
    return true;
  }
  if (r == arOk) {
    if (retry.code == tar::kCloseService) tDialAttempt::ReplyAfterItsEnd(*this, row, record.data());
    else OnTarCloseSession(record.data(), nullptr);
    return true;
  }
  if (retry.code == tar::kCloseService) {
    // About the attempt that billed the service, whichever call goes on now.
    const tLineAbout about(*this, RetriedService(retry));
    LogReplyFail(0, tar::kCloseService, error, AmountText(record.data()));
  } else {
    LogReplyFail(0, tar::kCloseSession, error, {});
  }
  return false;
}

int64_t tAutoDefaultScenario::RetriedService(const tCloseRetry& retry) {
  return wire::GetU32(retry.record.data(), tar::CloseServiceRecord::kServiceId);
}

void tAutoDefaultScenario::CloseNotDelivered(const tCloseRetry& retry) {
  // The operator bills these by hand: the line names what was not delivered.
  constexpr std::size_t kDetailRoom = 96;
  char detail[kDetailRoom];
  tTextBuilder t(detail);
  if (retry.code == tar::kCloseService) {
    const int64_t service = RetriedService(retry);
    const tLineAbout about(*this, service);
    t << "svcID=" << service << ",Amount=" << wire::GetI32(retry.record.data(), tar::CloseServiceRecord::kSeconds);
    LogTariffEvent(tar::kCloseService, t.View(), ltNotDelivered, {}, ltBillByHand);
  } else {
    t << "tarID=" << wire::GetI64(retry.record.data(), tar::Header::kTarSessionId);
    LogTariffEvent(tar::kCloseSession, t.View(), ltNotDelivered);
    ForgetTarSession();
  }
}
