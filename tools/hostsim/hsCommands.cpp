// The host's answer to every command of the plug-in, one handler per family.
#include "hsHost.h"

#include <algorithm>
#include <cstring>

#include "hsDecode.h"
#include "hsLineEvent.h"
#include "hsRecordView.h"

namespace hs {

int32_t Host::OnCommand(int32_t session, int32_t code, const RecordView& rec, int32_t* err) {
  switch (static_cast<uint32_t>(code) & 0xFFFF0000u) {
    case 0x20020000u: return OnTimerCommand(session, code, rec, err);
    case 0x20030000u: return OnLineCommand(session, code, rec, err);
    case 0x20040000u: return OnTariff(session, code, rec, err);
    case 0x20050000u: return OnQueueCommand(session, code, rec, err);
    default:
      if (code == cmd::kRedirectList || code == cmd::kRedirect || code == cmd::kConfirmRedirect)
        return OnRedirectCommand(session, code, rec, err);
      return OnSystemCommand(session, code, rec, err);
  }
}

// The session's own: its end, log lines, debug text, host parameters, the probe's results.
int32_t Host::OnSystemCommand(int32_t session, int32_t code, const RecordView& rec, int32_t* err) {
  switch (code) {
    case cmd::kClosed: {
      SessionEnded(session);
      if (fTraceOn) Note("session " + std::to_string(session) + " closed");
      return kOk;
    }
    case cmd::kLog: {
      if (!rec.Holds(kLogRecordSize)) return kFailed;
      if (fConfig.keepRecords) {
        const std::string_view text = rec.TextView(kLogLine, 265);
        if (fLogBlocks.empty() || fLogBlocks.back().size() + text.size() > fLogBlocks.back().capacity())
          fLogBlocks.emplace_back().reserve(std::max(kLogBlock, text.size()));
        std::string& block = fLogBlocks.back();
        fLogSent.push_back({fNow, session, static_cast<uint32_t>(fLogBlocks.size() - 1),
                            static_cast<uint32_t>(block.size()), static_cast<uint32_t>(text.size())});
        block += text;
        fLogBytes += text.size();
      }
      return kOk;
    }
    case cmd::kDebugData: {
      if (!rec.Holds(kDebugMinSize)) return kFailed;
      if (fConfig.keepRecords)
        fSessions[session].debug.assign(rec.TextView(kDebugText, rec.Size() - 4));  // its room kept
      return kOk;
    }
    case cmd::kParameter: {
      if (!rec.Holds(kParRecordSize)) return kFailed;
      const int32_t id = rec.I32(kParId);
      auto* buffer = reinterpret_cast<char*>(static_cast<uintptr_t>(rec.U32(kParBuffer)));
      const uint32_t room = rec.U32(kParSize);
      if (auto t = fConfig.textParameters.find(id); t != fConfig.textParameters.end()) {
        const std::size_t n = std::min<std::size_t>(t->second.size(), room ? room - 1 : 0);
        if (room) {
          std::memcpy(buffer, t->second.data(), n);
          buffer[n] = 0;
        }
        return kOk;
      }
      if (auto v = fConfig.intParameters.find(id); v != fConfig.intParameters.end()) {
        std::memcpy(buffer, &v->second, std::min<uint32_t>(room, 4));
        return kOk;
      }
      *err = kErrNotAnswered;
      return kFailed;
    }
    case host::kProbeResult: {
      if (!rec.Holds(kProbeResultSize)) return kFailed;
      fProbeResults[session].push_back(
          {rec.I32(host::kResResult), rec.I32(host::kResError), rec.I32(host::kResOut1), rec.I32(host::kResOut2)});
      return kOk;
    }
    default: return kOk;
  }
}

// Timers in the host's time.
int32_t Host::OnTimerCommand(int32_t session, int32_t code, const RecordView& rec, int32_t*) {
  switch (code) {
    case cmd::kSetTimer: {
      if (!rec.Holds(kTimerRecordSize)) return kFailed;
      const int32_t id = fNextTimer++;
      rec.SetU32(kTimerId, static_cast<uint32_t>(id));
      const uint32_t interval = rec.U32(kTimerInterval);
      Timer& t = fTimers[id] = Timer{session, interval, rec.U8(kTimerPeriodic) != 0};
      if (auto own = fSessions.find(session); own != fSessions.end()) {
        own->second.timers.push_back(id);
        t.state = &own->second;
      }
      ScheduleTimer(t, id);
      return kOk;
    }
    case cmd::kKillTimer: {
      if (!rec.Holds(kTimerRecordSize)) return kFailed;
      auto t = fTimers.find(rec.I32(kTimerId));
      if (t == fTimers.end()) return kOk;
      // A session stops only its own timers, whatever id a stray event gave it.
      if (t->second.session != session) return kFailed;
      EraseTimer(t);
      return kOk;
    }
    default: return kOk;
  }
}

// The call-hold queue.
int32_t Host::OnQueueCommand(int32_t session, int32_t code, const RecordView& rec, int32_t* err) {
  switch (code) {
    case cmd::kQueueEnter:
    case cmd::kQueueGetPlace:
    case cmd::kQueueLeave: {
      if (!rec.Holds(kQueueRecordSize)) return kFailed;
      auto& members = fQueueMembers[rec.I32(kQueueKey)];
      auto it = std::find(members.begin(), members.end(), session);
      if (code == cmd::kQueueEnter && it == members.end()) {
        members.push_back(session);
        it = members.end() - 1;
      }
      if (it == members.end()) {
        *err = kErrNotInQueue;
        return kFailed;
      }
      const int index = static_cast<int>(it - members.begin());
      const int place = std::max(0, index - fConfig.queueCapacity + 1);
      rec.SetI32(kQueuePlace, place);
      if (code == cmd::kQueueLeave) members.erase(it);
      return kOk;
    }
    default: return kOk;
  }
}

// Redirect between sessions: the list of targets, the redirect and its confirmation.
int32_t Host::OnRedirectCommand(int32_t session, int32_t code, const RecordView& rec, int32_t*) {
  switch (code) {
    case cmd::kRedirectList: {
      DeliverLater(0, session, evt::kRedirectList, RedirectListRecord(fConfig.redirectTargets));
      return kOk;
    }
    case cmd::kRedirect: {
      if (!rec.Holds(kRedirectRecordSize)) return kFailed;
      const int32_t target = rec.I32(kRdTarget);
      auto sc = fConfig.redirectScenario.find(target);
      if (sc == fConfig.redirectScenario.end()) return kFailed;
      Bytes r = rec.Copy();
      const uint32_t id = fNextRedirect++;
      SetU32(r.data(), kRdRedirectId, id);
      fRedirects[id] = Redirect{session, rec.I32(kRdNode)};
      const int32_t number = fNextSession++;
      const std::string name = fSessions[session].name + ">" + std::to_string(number);
      fSessions[number] = SessionState{number, name, sc->second, 0, true, {}, {}, 0, fSessions[session].from};
      fSessionByName[name] = number;
      // The call leg passes to the receiving session with the arrival: it
      // is the one that acts on it from then on, whether or not its
      // confirmation reaches the host. It goes back to the sender when the
      // receiving session refuses the call or ends without taking it.
      Schedule(fNow, kEverySession, [this, id, number, name, scenario = sc->second, r = std::move(r)]() mutable {
        // The host's lock first, then the plug-in's, as for every other
        // export call; the open's own callbacks come back to this lock.
        std::lock_guard<HostLock> hold(fLock);
        uint32_t handle = 0;
        int32_t e = 0;
        Note("redirect: open session " + std::to_string(number) + " of \"" + scenario + "\"");
        if ((*fPlugin)->autoOpenSession(&handle, number, ToCp1251(scenario).c_str(), "", &Callback, &e) != kOk) {
          fSessions[number].open = false;
          return;
        }
        Deliver(number, evt::kRedirectInit, std::move(r));
        const Redirect& given = fRedirects[id];
        if (Node* n = FindNode(given.leg); n && n->session == given.from) n->session = number;
      });
      return kPending;
    }
    case cmd::kConfirmRedirect: {
      if (!rec.Holds(kConfirmSize)) return kFailed;
      auto redirect = fRedirects.find(rec.U32(kRcRedirectId));
      if (redirect == fRedirects.end()) return kFailed;
      const uint8_t outcome = rec.U8(kRcOutcome);
      // The first session that takes the call keeps its leg; one that
      // refuses it gives it back to the sender.
      if (outcome != 0 && !redirect->second.taken) {
        redirect->second.taken = true;
        for (auto& [rid, other] : fRedirects)
          if (other.leg == redirect->second.leg && other.from == redirect->second.from) other.taken = true;
        if (Node* n = FindNode(redirect->second.leg)) n->session = session;
      } else if (outcome == 0 && !redirect->second.taken) {
        if (Node* n = FindNode(redirect->second.leg); n && n->session == session) n->session = redirect->second.from;
      }
      Bytes r = Record(kConfirmSize);
      r[kRcOutcome] = outcome;
      DeliverLater(0, redirect->second.from, evt::kRedirectConfirm, std::move(r));
      return kOk;
    }
    default: return kOk;
  }
}

int32_t Host::OnTariff(int32_t session, int32_t code, const RecordView& rec, int32_t* err) {
  if (!rec.Holds(0)) return kFailed;  // a null record; the stand-in checks each request's own size
  Bytes r = rec.Copy();
  const double now = fConfig.baseDay + (fConfig.startMs + fNow) / 86400000.0;
  fChecks.TariffRequest(code, r);
  int32_t result = fTariff.Answer(code, r, now);
  // Fault: a request the stand-in answered well goes back failed (one with
  // the header that says so: not the processing-time query).
  const bool hasHeader = code != tar::kProcessingTime && r.size() >= tar::kFailed + 4;
  if (const auto failed = result == 0 && hasHeader ? FailReplyNow(code) : std::nullopt) {
    TariffService::Fail(r, *failed);
    result = *failed;
  }
  fChecks.TariffAnswered(session, code, r, result, fNow);
  if (fTraceOn)
    Note("tariff " + Hex(code) + " of session " + std::to_string(session) + " -> " + std::to_string(result));
  // Faults: this request answered late, or the service no longer answering.
  const auto late = fConfig.delay.find(code);
  const bool never = fConfig.tariffNever || (fConfig.tariffStopMs >= 0 && fNow >= fConfig.tariffStopMs);
  const bool opened = code == tar::kOpenSession && result == 0;
  const int64_t tarSession = opened ? I64(r.data(), tar::kSession) : 0;
  if (code == tar::kProcessingTime ||
      (!fConfig.tariffAsync && !never && fConfig.tariffLateMs == 0 && late == fConfig.delay.end())) {
    RememberWhenDelivered(0, session, code - tar::kReplyOffset, r);
    rec.Overwrite(r);
    *err = kErrNone;
    return kOk;
  }
  if (opened) fTariff.OpenReplyHeldBack(tarSession);
  if (opened)
    Schedule(fNow + TariffService::kUnusedSessionExpiryMs, session,
             [this, tarSession] { fTariff.ExpireIfUnused(tarSession); });
  const int64_t after = late != fConfig.delay.end() ? late->second : fConfig.tariffDelayMs + fConfig.tariffLateMs;
  if (!never) {
    RememberWhenDelivered(after, session, code - tar::kReplyOffset, r);
    DeliverLater(after, session, code - tar::kReplyOffset, std::move(r));
  }
  return kPending;
}

}  // namespace hs
