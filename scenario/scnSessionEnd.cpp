// The end of a session, step by step: the billed service closed, the legs
// released, a pending dial and a pending open awaited, the tariff session
// closed, the last line. Terminate begins it; AdvanceEnd alone moves it on,
// so the service, the tariff session and every leg are let go exactly once.
// A close the host refuses is sent again on a timer of its own.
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
}  // namespace

void tAutoDefaultScenario::Terminate() {
  if (CloseRequested()) return;  // already ended
  if (fEndStep == esNone) fEndStep = esCloseService;
  // Asked again while a step waits, the step's own action runs again: it
  // sends or releases nothing twice, and restarts the wait.
  StartEndStep(fEndStep);
  AdvanceEnd();
}

void tAutoDefaultScenario::AdvanceEnd() {
  while (fEndStep != esNone && fEndStep != esDone && EndStepOver(fEndStep)) {
    fEndStep = static_cast<tEndStep>(fEndStep + 1);
    StartEndStep(fEndStep);
  }
}

bool tAutoDefaultScenario::EndStepOver(tEndStep step) const {
  switch (step) {
    case esAwaitServiceClose: return !CloseRetryPending(tar::kCloseService);
    case esAwaitDial: return fDial.pending == 0;
    case esAwaitOpen: return !fTarOpenPending;
    case esCloseTarSession: return !TarSessionOpen() && !CloseRetryPending(tar::kCloseSession);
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
      if (fServiceOpen) CloseService(fTalk.seconds, std::nullopt, 0);
      break;
    case esReleaseLegs:
      DropOutNode();
      if (fCallNode >= 0) {
        ReleaseLeg(fCallNode);
        SetCallNode(-1);
      }
      break;
    case esAwaitDial:
      // A leg that a pending MakeCall brings is ours to give back: the
      // session waits for the completion, at most for the rest of the dial wait.
      if (fDial.pending > 0) RestartStateTimer(DialWaitLeft());
      break;
    case esAwaitOpen:
      // The open's reply brings the id to close (or the wait for it runs out).
      if (fTarOpenPending) GotoState(ssCloseTarSession, waits::kTariffReply);
      break;
    case esAwaitServiceClose: break;
    case esCloseTarSession:
      if (TarSessionOpen() && !CloseRetryPending(tar::kCloseSession)) {
        uint8_t record[tar::CloseSessionRecord::kSize];
        PrepareTarCloseSession(record, nullptr);
        SendTariffRequest(tar::kCloseSession, record, ssCloseTarSession, waits::kTariffReply);
      }
      break;
    case esDone:
      LogEvent(ltDigitsDialed, "DTMF=\"" + MaskedDigits() + "\"");
      StopTimersAndQueue();
      tAutoScenarioSession::Terminate();
      break;
    case esNone: break;
  }
}

bool tAutoDefaultScenario::EndOwnsStateTimer() const { return fEndStep == esAwaitDial && fDial.pending > 0; }

int32_t tAutoDefaultScenario::DialWaitLeft() const {
  const int64_t waited = NowMs() - fDial.sentMs;
  return static_cast<int32_t>(std::clamp<int64_t>(waits::kDial - waited, 1, waits::kDial));
}

void tAutoDefaultScenario::DialWaitOver() {
  fDial.pending = 0;  // the session ends without the leg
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
  for (const tCloseRetry& retry : fCloseRetries)
    if (retry.timer != 0) KillTimer(retry.timer, nullptr);
  fCloseRetries.clear();
  QueueLeave(QueueKey(), nullptr, nullptr);
}

// ---- Refused closes, sent again.
bool tAutoDefaultScenario::CloseRetryPending(int32_t code) const {
  return std::any_of(fCloseRetries.begin(), fCloseRetries.end(),
                     [code](const tCloseRetry& r) { return r.code == code; });
}

void tAutoDefaultScenario::ScheduleCloseRetry(int32_t code, const void* record) {
  tCloseRetry retry;
  retry.code = code;
  const auto* bytes = static_cast<const uint8_t*>(record);
  retry.record.assign(bytes, bytes + wire::GetU32(record, 0));
  SetTimer(retry.timer, kRetryPauses[0], false, nullptr);
  fCloseRetries.push_back(std::move(retry));
}

bool tAutoDefaultScenario::OnRetryTimer(int32_t timerId) {
  const auto it = std::find_if(fCloseRetries.begin(), fCloseRetries.end(),
                               [timerId](const tCloseRetry& r) { return r.timer != 0 && r.timer == timerId; });
  if (it == fCloseRetries.end()) return false;
  tCloseRetry retry = std::move(*it);
  fCloseRetries.erase(it);
  retry.timer = 0;
  ++retry.tries;
  SendCloseAgain(std::move(retry));
  return true;
}

void tAutoDefaultScenario::SendCloseAgain(tCloseRetry retry) {
  std::vector<uint8_t> record = retry.record;  // the host may write into it: the original stays for the next try
  const tTariffRequestRow& row = *TariffRequestRow(retry.code);
  int32_t error = aeNone;
  const int32_t r = (this->*row.send)(record.data(), kTariffOption, &error);
  if (r == arPending) {
    fPendingReplies.Add(row.replyCode, ReplyId(row, record.data()).value_or(0),
                        ReplyStamp(row, record.data()).value_or(0), retry.code == tar::kCloseService);
    if (retry.code == tar::kCloseSession) GotoState(ssCloseTarSession, waits::kTariffReply);
  } else if (r == arOk) {
    if (retry.code == tar::kCloseService) TakeRetriedServiceClose(record.data());
    else OnTarCloseSession(record.data(), nullptr);
  } else {
    if (retry.code == tar::kCloseService) LogReplyFail(0, tar::kCloseService, error, AmountText(record.data()));
    else LogReplyFail(0, tar::kCloseSession, error, {});
    if (retry.tries < static_cast<int32_t>(std::size(kRetryPauses))) {
      SetTimer(retry.timer, kRetryPauses[retry.tries], false, nullptr);
      fCloseRetries.push_back(std::move(retry));
      return;
    }
    CloseNotDelivered(retry);
  }
  AdvanceEnd();
}

void tAutoDefaultScenario::CloseNotDelivered(const tCloseRetry& retry) {
  // The operator bills these by hand: the line names what was not delivered.
  constexpr std::size_t kDetailRoom = 96;
  char detail[kDetailRoom];
  tTextBuilder t(detail);
  if (retry.code == tar::kCloseService) {
    t << "svcID=" << static_cast<int64_t>(wire::GetU32(retry.record.data(), tar::CloseServiceRecord::kServiceId))
      << ",Amount=" << wire::GetI32(retry.record.data(), tar::CloseServiceRecord::kSeconds);
    LogTariffEvent(tar::kCloseService, t.View(), ltNotDelivered, {}, ltBillByHand);
  } else {
    t << "tarID=" << wire::GetI64(retry.record.data(), tar::Header::kTarSessionId);
    LogTariffEvent(tar::kCloseSession, t.View(), ltNotDelivered);
    ForgetTarSession();
  }
}
