// The hand-off to the plug-in: loading it, the clock, the events waiting
// for it, the wait for its answers, and its commands coming back through
// the callback under the event they answer.
#include "hsHost.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "hsDecode.h"

namespace hs {

namespace {
Host* gHost = nullptr;  // the callback is a plain function: one emulator per process

int64_t RealUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

Host::Host(HostConfig config) : fConfig(std::move(config)) {
  if (!fConfig.virtualTime) fWake = std::make_unique<std::condition_variable_any>();
  if (fConfig.virtualTime && fConfig.oneProcessor) {
    fProcessor = std::make_unique<platform::OneProcessor>(fConfig.processor);
    if (fProcessor->Held()) {
      // The worker runs only when the host lets it.
      fHandOff.asksBeforeSleeping = 0;
      fLock.NoSpinning();
    }
  }
  fPlugin = std::make_unique<host::Plugin>(fConfig.pluginPath);
  fProblems = fPlugin->Problems();
  if (!fPlugin->Ok()) return;
  fHandOff.setClock = reinterpret_cast<decltype(fHandOff.setClock)>(fPlugin->Symbol("pincallTestSetClock"));
  fHandOff.waitIdle = reinterpret_cast<decltype(fHandOff.waitIdle)>(fPlugin->Symbol("pincallTestWaitIdle"));
  if (fConfig.virtualTime && (!fHandOff.setClock || !fHandOff.waitIdle)) {
    fProblems.push_back("virtual time needs the test build of the plug-in");
    return;
  }
  gHost = this;
  fNow = 0;
  fRealStart = RealUs();
  SetClock();
  (*fPlugin)->autoInitialize();
  if (fConfig.virtualTime && fConfig.onHostThread) {
    auto deliverHere = reinterpret_cast<int32_t(HOST_STDCALL*)()>(fPlugin->Symbol("pincallTestDeliverOnCaller"));
    fHandOff.onHostThread = deliverHere != nullptr && deliverHere() == 1;
    if (fHandOff.onHostThread) fLock.OneThread();  // the worker never starts
  }
}

Host::~Host() {
  Finish();
  if (fHandOff.setClock) fHandOff.setClock(0, -1, 0xFFFFFFFFu);
  if (gHost == this) gHost = nullptr;
}

void Host::Finish() {
  if (fFinished || !fPlugin || !fPlugin->Ok() || gHost != this) return;
  fFinished = true;
  Flush();
  {
    // The broadcast reaches every session: all that answers it is traced
    // under it, in the order the worker delivers it.
    std::lock_guard<HostLock> hold(fLock);
    fAgenda.Open();
    if (fConfig.virtualTime) fHandOff.flushing = true;
  }
  (*fPlugin)->autoProcessMessage(-1, evt::kShutdown, nullptr, 0, -1, nullptr);
  WaitIdle();
  {
    std::lock_guard<HostLock> hold(fLock);
    fHandOff.flushing = false;
    fAgenda.Enter(-1);
    CommitTrace();
  }
  if (!fConfig.virtualTime) {
    // Without the test build's hooks: give the sessions a moment to end.
    for (int i = 0; i < 300; ++i) {
      bool open = false;
      {
        std::lock_guard<HostLock> hold(fLock);
        for (const auto& [n, s] : fSessions) open |= s.open;
      }
      if (!open) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  (*fPlugin)->autoFinalize();
}

void Host::SetClock() {
  if (!fConfig.virtualTime || !fHandOff.setClock || fHandOff.clockMs == fNow) return;
  fHandOff.clockMs = fNow;
  const int64_t ms = fConfig.startMs + fNow;
  fHandOff.setClock(fConfig.baseDay, static_cast<int32_t>(ms >> 32), static_cast<uint32_t>(ms));
}

void Host::WaitIdle() {
  if (!fConfig.virtualTime || !fHandOff.waitIdle) return;
  if (fHandOff.onHostThread) {  // the plug-in delivers on this thread now
    fHandOff.waitIdle(60000);
    return;
  }
  // The worker often drains in microseconds: ask a few times on the
  // processor, then sleep until the worker says it has nothing left. A
  // sleeping host wakes when the worker is done, however busy the machine;
  // a polling one ran only when the scheduler let it.
  for (int asked = 0; asked < fHandOff.asksBeforeSleeping; ++asked) {
    if (fHandOff.waitIdle(0)) return;
    for (int k = 0; k < 32; ++k) {
#if defined(__i386__) || defined(__x86_64__)
      __builtin_ia32_pause();
#endif
    }
  }
  fHandOff.waitIdle(60000);
}

void Host::Note(const std::string& line) {
  if (!fTraceOn) return;
  std::string stamped = ClockText(fConfig.startMs + fNow) + " " + line;
  if (fAgenda.Current() >= 0) fAgenda.WindowAt(fAgenda.Current()).trace.push_back(std::move(stamped));
  else fTrace.push_back(std::move(stamped));
}

void Host::CommitTrace() {
  fAgenda.CloseWindows(fTrace);  // an emptied line: its event never counted
}

void Host::Schedule(int64_t ms, int32_t session, std::function<void()> action) {
  Step s = Item(ms, session, Does::Run);
  s.what.action = std::move(action);
  Schedule(std::move(s));
}

AgendaKey Host::Schedule(Step&& s) {
  const AgendaKey key = fAgenda.Put(std::move(s));
  if (fWake) fWake->notify_all();
  return key;
}

void Host::At(int64_t ms, std::function<void()> action) {
  std::lock_guard<HostLock> hold(fLock);
  Schedule(ms, kEverySession, std::move(action));
}

void Host::AtFor(const std::string& name, int64_t ms, std::function<void()> action) {
  std::lock_guard<HostLock> hold(fLock);
  // The caller's session as it will be then is not known yet: the action
  // looks it up when it is due (see MustFlushBefore).
  auto s = fSessionByName.find(name);
  Schedule(ms, s == fSessionByName.end() ? kEverySession : s->second, std::move(action));
}

// An action may run before the plug-in has answered the events already
// given to it only when nothing it reads can change by those answers: same
// instant, scheduled before any of them was delivered, and another session
// or only an event to deliver (whether its session is still open is known
// after the answers; see Flush).
bool Host::MustFlushBefore(const Step& step) const {
  const Scheduled& next = step.what;
  if (!Unanswered()) return false;
  if (!fConfig.batchDelivery || step.ms > fNow || next.session == kEverySession) return true;
  if (step.window >= fHandOff.outboxFirstWindow) return true;
  if (next.does == Does::Deliver) return false;
  if (next.does == Does::FireTimer && next.timer->state != nullptr)
    return next.timer->state->waitingRound == fHandOff.round;
  if (next.state != nullptr) return next.state->waitingRound == fHandOff.round;
  return Waiting(next.session);
}

void Host::HandOver(std::unique_lock<HostLock>& hold) {
  if (fHandOff.outbox.empty()) return;
  const std::size_t first = fHandOff.answering.size();
  for (auto& o : fHandOff.outbox) fHandOff.answering.push_back(std::move(o));
  fHandOff.outbox.clear();
  const std::size_t end = fHandOff.answering.size();
  fHandOff.flushing = true;
  // Without the lock: the worker answers the first while the rest are
  // given. Its commands only read fHandOff.answering, which only this thread
  // changes, and not before it has the lock again.
  hold.unlock();
  for (std::size_t k = first; k < end; ++k) {
    Outgoing& o = fHandOff.answering[k];
    int32_t err = 0;
    (*fPlugin)->autoProcessMessage(o.session, o.code, o.record.empty() ? nullptr : o.record.data(),
                                   static_cast<int32_t>(k + 1), -1, &err);
  }
  fLock.LetWaiterIn();
  hold.lock();
}

void Host::Flush() {
  std::unique_lock<HostLock> hold(fLock);
  HandOver(hold);
  if (!fHandOff.answering.empty()) {
    // The worker delivers them in the order given, as it would one by one;
    // once it is idle every one is answered.
    ++fHandOff.round;
    fHandOff.outboxFirstWindow = UINT64_MAX;
    hold.unlock();
    WaitIdle();
    hold.lock();
    fHandOff.flushing = false;
    for (std::size_t k = 0; k < fHandOff.answering.size(); ++k) {
      Outgoing& o = fHandOff.answering[k];
      bool closedBefore = false;
      if (o.checkOpen)
        for (const auto& [session, by] : fHandOff.closedBy) closedBefore |= session == o.session && by < k;
      if (closedBefore) {
        // Given after an event that closed its session: it never reached
        // a session, as if it had waited for that answer.
        if (o.traceLine >= 0) fAgenda.WindowAt(o.window).trace[static_cast<std::size_t>(o.traceLine)].clear();
        LegWithoutSession(o.code, o.record);
        continue;
      }
      if (o.code == tar::kOpenSession - tar::kReplyOffset && o.record.size() >= tar::kSession + 8)
        fTariff.OpenReplyReceived(I64(o.record.data(), tar::kSession));
    }
    fHandOff.answering.clear();
    fHandOff.closedBy.clear();
  }
  CommitTrace();
}

void Host::RunUntil(int64_t untilMs) {
  for (;;) {
    std::unique_lock<HostLock> hold(fLock);
    if (!fConfig.virtualTime) {
      // Real time: sleep until the next action is due or a callback adds one.
      for (;;) {
        const int64_t nowUs = RealUs() - fRealStart;
        const int64_t dueUs = 1000 * (!fAgenda.Ready() ? untilMs : std::min(untilMs, fAgenda.NextMs()));
        if (nowUs >= dueUs) break;
        fWake->wait_for(hold, std::chrono::microseconds(dueUs - nowUs));
      }
      fNow = (RealUs() - fRealStart) / 1000;
    }
    const bool due = fAgenda.Ready() && fAgenda.NextMs() <= untilMs;
    if (Unanswered() && (!due || MustFlushBefore(fAgenda.Next()))) {
      hold.unlock();
      Flush();
      continue;
    }
    if (!due) break;
    Step step = fAgenda.Take();
    Scheduled& next = step.what;
    if (fConfig.virtualTime) {
      fNow = std::max(fNow, step.ms);
      SetClock();
      fAgenda.Open();
    }
    switch (next.does) {
      case Does::Deliver: {
        if (next.state != nullptr) {
          DeliverTo(next.state, next.session, next.code, std::move(next.record),
                    next.state->waitingRound == fHandOff.round);
          break;
        }
        const bool unanswered = Waiting(next.session);
        Deliver(next.session, next.code, std::move(next.record), unanswered);
        break;
      }
      case Does::FireTimer: FireTimer(next.code, *next.timer); break;
      case Does::PlayEnd: EndPlay(next.code, next.playSeq, next.playMode); break;
      case Does::Run: next.action(); break;
    }
    fAgenda.Enter(-1);
    // In batch delivery the worker starts on this action's events while
    // the host goes on with the instant (see MustFlushBefore).
    if (fConfig.virtualTime && fConfig.batchDelivery) HandOver(hold);
    if (!Unanswered() && fAgenda.WindowCount() > 4096) CommitTrace();
  }
  Flush();
  std::lock_guard<HostLock> hold(fLock);
  if (fConfig.virtualTime) {
    fNow = std::max(fNow, untilMs);
    SetClock();
  }
}

void Host::Deliver(int32_t session, int32_t code, Bytes&& record, bool checkOpen) {
  std::lock_guard<HostLock> hold(fLock);
  auto it = fSessions.find(session);
  DeliverTo(it == fSessions.end() ? nullptr : &it->second, session, code, std::move(record), checkOpen);
}

void Host::DeliverTo(SessionState* found, int32_t session, int32_t code, Bytes&& record, bool checkOpen) {
  // An off-line report is the host's word that the leg's party is gone: the
  // host ends that leg itself, whoever made the report happen.
  if (code == evt::kOffLine && record.size() >= kLineNode + 4)
    if (Node* n = FindNode(I32(record.data(), kLineNode)); n && n->session == session) n->endedByHost = true;
  if (found == nullptr || !found->open) {
    LegWithoutSession(code, record);
    return;
  }
  SessionState& state = *found;
  // In virtual time the plug-in gets the event when the host next waits for
  // it; until then nothing it answers can reach the host. An event given
  // outside any action is an action of its own.
  const int outside = fConfig.virtualTime && fAgenda.Current() < 0 ? fAgenda.Current() : -2;
  if (outside != -2) fAgenda.Open();
  int traceLine = -1;
  if (fTraceOn) {
    const std::string fields = Decode(code, record.data(), static_cast<uint32_t>(record.size()), fConfig.traceIds);
    Note("event " + Hex(code) + " to session " + std::to_string(session) + " (" + std::to_string(record.size()) +
         " bytes)" + (fields.empty() ? "" : ": " + fields));
    if (fAgenda.Current() >= 0) traceLine = static_cast<int>(fAgenda.WindowAt(fAgenda.Current()).trace.size()) - 1;
  }
  if (!fConfig.virtualTime) {
    if (code == tar::kOpenSession - tar::kReplyOffset && record.size() >= tar::kSession + 8)
      fTariff.OpenReplyReceived(I64(record.data(), tar::kSession));
    int32_t err = 0;
    (*fPlugin)->autoProcessMessage(session, code, record.empty() ? nullptr : record.data(), 0, -1, &err);
    return;
  }
  const uint64_t window = fAgenda.WindowAt(fAgenda.Current()).id;
  fHandOff.outboxFirstWindow = std::min(fHandOff.outboxFirstWindow, window);
  state.waitingRound = fHandOff.round;
  fHandOff.outbox.push_back(Outgoing{session, code, std::move(record), fAgenda.Current(), checkOpen, traceLine});
  if (outside != -2) fAgenda.Enter(outside);
}

void Host::DeliverLater(int64_t delayMs, int32_t session, int32_t code, Bytes&& record) {
  std::lock_guard<HostLock> hold(fLock);
  Schedule(ItemOf(fNow + delayMs, session, Does::Deliver, code, std::move(record)));
}

bool Host::Waiting(int32_t session) const {
  auto s = fSessions.find(session);
  return s != fSessions.end() && s->second.waitingRound == fHandOff.round;
}

int32_t HOST_STDCALL Host::Callback(uint32_t, int32_t session, int32_t code, void* record, int32_t context, int32_t,
                                    int32_t* errOut) {
  Host* h = gHost;
  if (h == nullptr) return kFailed;
  std::lock_guard<HostLock> hold(h->fLock);
  // While the host waits for the plug-in, a command answers the one event of
  // its session in flight: it is traced, and what it schedules ordered, under
  // that event's action.
  const int outer = h->fAgenda.Current();
  if (h->fHandOff.flushing) {
    int32_t index = 0;
    std::memcpy(&index, &context, 4);
    if (index > 0 && static_cast<std::size_t>(index) <= h->fHandOff.answering.size()) {
      h->fAgenda.Enter(h->fHandOff.answering[static_cast<std::size_t>(index) - 1].window);
      if (code == cmd::kClosed) h->fHandOff.closedBy.emplace_back(session, static_cast<std::size_t>(index) - 1);
    } else if (h->fAgenda.Current() < 0 && h->fAgenda.WindowCount() > 0) {
      h->fAgenda.Enter(static_cast<int>(h->fAgenda.WindowCount()) - 1);
    }
  }
  int32_t err = kErrNone;
  int32_t r = kFailed;
  if (!h->fConfig.refuse.empty() && h->fConfig.refuse.count(code) && h->RefuseNow(code)) {
    // Where the trace follows services, a refused one names its service too.
    const bool named = h->fConfig.traceIds && record && U32(record, 0) >= tar::kCloseServiceId + 4 &&
                       (code == tar::kCloseService || code == tar::kFixService || code == tar::kStartService);
    h->Note("refuse command " + Hex(code) + " of session " + std::to_string(session) +
            (named ? " service=" + std::to_string(I32(record, tar::kCloseServiceId)) : ""));
    err = 0x7E;
  } else {
    r = h->OnCommand(session, code, RecordView(record), &err);
    if (h->fTraceOn) {
      const uint32_t size = record ? U32(record, 0) : 0;
      const std::string fields = Decode(code, static_cast<const uint8_t*>(record), size, h->fConfig.traceIds);
      h->Note("command " + Hex(code) + " of session " + std::to_string(session) +
              (fields.empty() ? "" : ": " + fields) + " -> " + std::to_string(r));
    }
  }
  h->fAgenda.Enter(outer);
  if (errOut) std::memcpy(errOut, &err, 4);
  return r;
}

}  // namespace hs
