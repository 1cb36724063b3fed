#include "hsHost.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace hs {

namespace {
Host* gHost = nullptr;  // the callback is a plain function: one emulator per process


int64_t RealUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Hex(int32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", static_cast<unsigned>(v));
  return b;
}

// A command or event with its fields, for the trace.
std::string Decode(int32_t code, const uint8_t* r, uint32_t size, bool serviceIds) {
  auto i32 = [&](std::size_t off) { return off + 4 <= size ? std::to_string(I32(r, off)) : std::string("?"); };
  auto text = [&](std::size_t off, std::size_t width) {
    return off < size ? "\"" + FromCp1251(Text(r, off, std::min<std::size_t>(width, size - off))) + "\"" : std::string();
  };
  auto items = [&] {
    std::string out;
    for (int k = 0; k < 32 && 12 + 2 * k + 2 <= static_cast<int>(size); ++k) {
      uint16_t v;
      std::memcpy(&v, r + 12 + 2 * k, 2);
      if (v == 0xFFFF) continue;
      out += (out.empty() ? "" : ",") + std::to_string(v);
    }
    return out;
  };
  switch (code) {
    case cmd::kLog: return "WriteLog " + text(kLogLine, 265);
    case cmd::kParameter: return "GetParameter id=" + i32(kParId) + " size=" + i32(kParSize);
    case cmd::kSetTimer: return "SetTimer interval=" + std::to_string(size >= 9 ? U32(r, kTimerInterval) : 0) +
                                (size > 4 && r[kTimerPeriodic] ? " periodic" : " once");
    case cmd::kKillTimer: return "KillTimer id=" + i32(kTimerId);
    case cmd::kRelease: return "Release node=" + i32(kLineNode);
    case cmd::kAnswer: return "Answer node=" + i32(kLineNode);
    case cmd::kHold: return "Hold node=" + i32(kLineNode);
    case cmd::kPlayVoice:
      return "PlayVoice node=" + i32(kLineNode) + " items=" + items() + " mode=" +
             std::to_string(size > kLineMode ? r[kLineMode] : 0);
    case cmd::kDisconnect: return "Disconnect node=" + i32(kLineNode) + " other=" + i32(kLineSecond);
    case cmd::kConnect: return "Connect node=" + i32(kLineNode) + " other=" + i32(kLineSecond);
    case cmd::kTransit: return "Transit node=" + i32(kLineNode) + " other=" + i32(kLineSecond);
    case cmd::kMakeCall: return "MakeCall node=" + i32(kMcCallNode) + " number=" + text(kMcNumber, 69);
    case cmd::kQueueEnter: return "QueueEnter key=" + i32(kQueueKey);
    case cmd::kQueueGetPlace: return "QueueGetPlace key=" + i32(kQueueKey);
    case cmd::kQueueLeave: return "QueueLeave key=" + i32(kQueueKey);
    case cmd::kRedirect: return "Redirect node=" + i32(kRdNode) + " target=" + i32(kRdTarget);
    case cmd::kConfirmRedirect: return "ConfirmRedirect outcome=" + std::to_string(size > kRcOutcome ? r[kRcOutcome] : 0);
    case cmd::kDebugData: return "DebugData";
    // The probe scenario of the test build talks to the host with codes of its own.
    case 0x7E000001: return "probe: message received code=" + std::string(size >= 8 ? Hex(I32(r, 4)) : "?");
    case 0x7E000002: return "probe: awake";
    case 0x7E000003: return "probe: result " + i32(4);
    case 0x7E000004: return "probe: dispatched to " + text(16, 48);
    case 0x7E010010: return "probe: run operation " + i32(4);
    case evt::kCallDetected: return "call detected node=" + i32(kCdNode) + " caller=" + text(kCdCaller, 65);
    case evt::kDigit: return "digit node=" + i32(kDgNode) + " code=" + i32(kDgCode) + " kind=" + i32(kDgKind);
    case evt::kHeld: return "held node=" + i32(kLineNode);
    case evt::kOffLine: return "off line node=" + i32(kLineNode);
    case evt::kTimer: return "timer id=" + i32(kTimerEventId);
    case evt::kMakeCallDone:
      return "MakeCall done failed=" + i32(kMcResult) + " error=" + i32(kMcError) + " out=" + i32(kMcOutNode);
    case evt::kDialing: return "dialling node=" + i32(kLineNode);
    case evt::kAnswer: return "answer node=" + i32(kLineNode);
    case evt::kBusy: return "busy node=" + i32(kLineNode);
    case evt::kConnection: return "connection node=" + i32(kLineNode) + " other=" + i32(kLineSecond);
    case evt::kNodeError: return "node error node=" + i32(kLineNode) + " error=" + i32(kLineSecond);
    default:
      if ((code & 0xFFFF0000) == 0x20040000 || (code & 0xFFFF0000) == 0x10040000) {
        std::string fields = "tariff session=" + (size >= 24 ? std::to_string(I64(r, tar::kSession)) : std::string("?")) +
                             " result=" + i32(tar::kResult) + " failed=" + i32(tar::kFailed);
        const int32_t request = (code & 0xFFFF0000) == 0x10040000 ? code + tar::kReplyOffset : code;
        const TariffReplyKind* kind = serviceIds ? TariffReplyKindOf(request) : nullptr;
        if (kind && kind->service) fields += " service=" + i32(kind->service);
        return fields;
      }
      return {};
  }
}

Bytes LineEvent(int32_t node, int32_t second = 0, uint8_t flag = 0) {
  Bytes r = Record(kLineEventSize);
  SetI32(r.data(), kLineNode, node);
  SetI32(r.data(), kLineSecond, second);
  r[kLineEventFlag] = flag;
  return r;
}
}  // namespace

std::map<std::string, std::string> LoadCatalog(const std::string& path) {
  std::map<std::string, std::string> c;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    if (tab != std::string::npos) c[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return c;
}

Host::Host(HostConfig config) : fConfig(std::move(config)) {
  if (!fConfig.virtualTime) fWake = std::make_unique<std::condition_variable_any>();
  if (fConfig.virtualTime && fConfig.oneProcessor) {
    fProcessor = std::make_unique<platform::OneProcessor>(fConfig.processor);
    if (fProcessor->Held()) {
      // The worker runs only when the host lets it.
      fAsksBeforeSleeping = 0;
      fLock.NoSpinning();
    }
  }
  fPlugin = std::make_unique<host::Plugin>(fConfig.pluginPath);
  fProblems = fPlugin->Problems();
  if (!fPlugin->Ok()) return;
  fSetClock = reinterpret_cast<decltype(fSetClock)>(fPlugin->Symbol("pincallTestSetClock"));
  fWaitIdle = reinterpret_cast<decltype(fWaitIdle)>(fPlugin->Symbol("pincallTestWaitIdle"));
  if (fConfig.virtualTime && (!fSetClock || !fWaitIdle)) {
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
    fOnHostThread = deliverHere != nullptr && deliverHere() == 1;
    if (fOnHostThread) fLock.OneThread();  // the worker never starts
  }
}

Host::~Host() {
  Finish();
  if (fSetClock) fSetClock(0, -1, 0xFFFFFFFFu);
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
    fWindows.push_back(Window{++fLastWindow, 0, {}});
    fContext = static_cast<int>(fWindows.size()) - 1;
    if (fConfig.virtualTime) fFlushing = true;
  }
  (*fPlugin)->autoProcessMessage(-1, evt::kShutdown, nullptr, 0, -1, nullptr);
  WaitIdle();
  {
    std::lock_guard<HostLock> hold(fLock);
    fFlushing = false;
    fContext = -1;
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
  if (!fConfig.virtualTime || !fSetClock || fClockMs == fNow) return;
  fClockMs = fNow;
  const int64_t ms = fConfig.startMs + fNow;
  fSetClock(fConfig.baseDay, static_cast<int32_t>(ms >> 32), static_cast<uint32_t>(ms));
}

void Host::WaitIdle() {
  if (!fConfig.virtualTime || !fWaitIdle) return;
  if (fOnHostThread) {  // the plug-in delivers on this thread now
    fWaitIdle(60000);
    return;
  }
  // The worker often drains in microseconds: ask a few times on the
  // processor, then sleep until the worker says it has nothing left. A
  // sleeping host wakes when the worker is done, however busy the machine;
  // a polling one ran only when the scheduler let it.
  for (int asked = 0; asked < fAsksBeforeSleeping; ++asked) {
    if (fWaitIdle(0)) return;
    for (int k = 0; k < 32; ++k) {
#if defined(__i386__) || defined(__x86_64__)
      __builtin_ia32_pause();
#endif
    }
  }
  fWaitIdle(60000);
}

void Host::Note(const std::string& line) {
  if (!fTraceOn) return;
  std::string stamped = ClockText(fConfig.startMs + fNow) + " " + line;
  if (fContext >= 0) fWindows[static_cast<std::size_t>(fContext)].trace.push_back(std::move(stamped));
  else fTrace.push_back(std::move(stamped));
}

void Host::CommitTrace() {
  for (auto& w : fWindows)
    for (auto& line : w.trace)
      if (!line.empty()) fTrace.push_back(std::move(line));  // an emptied line: its event never counted
  fWindows.clear();
}

void Host::Schedule(int64_t ms, int32_t session, std::function<void()> action) {
  Scheduled s = Item(ms, session, Does::Run);
  s.action = std::move(action);
  Schedule(std::move(s));
}

Host::Due Host::Schedule(Scheduled s) {
  if (fContext >= 0) {
    Window& w = fWindows[static_cast<std::size_t>(fContext)];
    s.window = w.id;
    s.sub = w.nextSub++;
  } else {
    s.window = ++fLastWindow;
  }
  uint32_t slot;
  if (fFreeSlots.empty()) {
    slot = static_cast<uint32_t>(fSlots.size());
    fSlots.push_back(std::move(s));
  } else {
    slot = fFreeSlots.back();
    fFreeSlots.pop_back();
    fSlots[slot] = std::move(s);
  }
  const Scheduled& put = fSlots[slot];
  auto [at, added] = fBucketAt.try_emplace(put.ms, 0);
  if (added) {
    if (fFreeBuckets.empty()) {
      at->second = static_cast<uint32_t>(fBuckets.size());
      fBuckets.emplace_back();
    } else {
      at->second = fFreeBuckets.back();
      fFreeBuckets.pop_back();
    }
    fInstants.push_back(Instant{put.ms, at->second});
    std::push_heap(fInstants.begin(), fInstants.end(), std::greater<>());
  }
  Bucket& b = fBuckets[at->second];
  const Due d{put.window, put.sub, slot};
  // Mostly in order already: what an instant schedules comes window by window.
  if (b.due.empty() || !(d < b.due.back())) b.due.push_back(d);
  else b.due.insert(std::upper_bound(b.due.begin() + static_cast<std::ptrdiff_t>(b.next), b.due.end(), d), d);
  if (fWake) fWake->notify_all();
  return d;
}

void Host::Unschedule(int64_t ms, uint64_t window, uint64_t sub) {
  auto at = fBucketAt.find(ms);
  if (at == fBucketAt.end()) return;
  Bucket& b = fBuckets[at->second];
  const Due key{window, sub, 0};
  auto it = std::lower_bound(b.due.begin() + static_cast<std::ptrdiff_t>(b.next), b.due.end(), key);
  if (it == b.due.end() || it->window != window || it->sub != sub) return;
  if (it->slot == kNoSlot) return;
  fSlots[it->slot] = Scheduled{};
  fFreeSlots.push_back(it->slot);
  it->slot = kNoSlot;  // skipped when its turn comes; the order of the rest stays
}

bool Host::DueReady() {
  while (!fInstants.empty()) {
    Bucket& b = fBuckets[fInstants.front().bucket];
    while (b.next < b.due.size() && b.due[b.next].slot == kNoSlot) ++b.next;
    if (b.next < b.due.size()) return true;
    ReleaseFront();
  }
  return false;
}

void Host::ReleaseFront() {
  const Instant front = fInstants.front();
  Bucket& b = fBuckets[front.bucket];
  // A bucket is used again for another instant; one that held a crowd
  // (every call's time-out at one moment) gives its room back.
  if (b.due.capacity() > kKeptBucketRoom) std::vector<Due>().swap(b.due);
  else b.due.clear();
  b.next = 0;
  fFreeBuckets.push_back(front.bucket);
  fBucketAt.erase(front.ms);
  std::pop_heap(fInstants.begin(), fInstants.end(), std::greater<>());
  fInstants.pop_back();
}

Host::Scheduled Host::TakeNextDue() {
  DueReady();  // the front is an action that will run
  const Instant front = fInstants.front();
  Bucket& b = fBuckets[front.bucket];
  const uint32_t slot = b.due[b.next++].slot;
  if (b.next == b.due.size()) ReleaseFront();
  Scheduled next = std::move(fSlots[slot]);
  fFreeSlots.push_back(slot);
  return next;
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
bool Host::MustFlushBefore(const Scheduled& next) const {
  if (!Unanswered()) return false;
  if (!fConfig.batchDelivery || next.ms > fNow || next.session == kEverySession) return true;
  if (next.window >= fOutboxFirstWindow) return true;
  if (next.does == Does::Deliver) return false;
  if (next.does == Does::FireTimer && next.timer->state != nullptr) return next.timer->state->waitingRound == fRound;
  if (next.state != nullptr) return next.state->waitingRound == fRound;
  return Waiting(next.session);
}

void Host::HandOver(std::unique_lock<HostLock>& hold) {
  if (fOutbox.empty()) return;
  const std::size_t first = fAnswering.size();
  for (auto& o : fOutbox) fAnswering.push_back(std::move(o));
  fOutbox.clear();
  const std::size_t end = fAnswering.size();
  fFlushing = true;
  // Without the lock: the worker answers the first while the rest are
  // given. Its commands only read fAnswering, which only this thread
  // changes, and not before it has the lock again.
  hold.unlock();
  for (std::size_t k = first; k < end; ++k) {
    Outgoing& o = fAnswering[k];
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
  if (!fAnswering.empty()) {
    // The worker delivers them in the order given, as it would one by one;
    // once it is idle every one is answered.
    ++fRound;
    fOutboxFirstWindow = UINT64_MAX;
    hold.unlock();
    WaitIdle();
    hold.lock();
    fFlushing = false;
    for (std::size_t k = 0; k < fAnswering.size(); ++k) {
      Outgoing& o = fAnswering[k];
      bool closedBefore = false;
      if (o.checkOpen)
        for (const auto& [session, by] : fClosedBy) closedBefore |= session == o.session && by < k;
      if (closedBefore) {
        // Given after an event that closed its session: it never reached
        // a session, as if it had waited for that answer.
        if (o.traceLine >= 0) fWindows[static_cast<std::size_t>(o.window)].trace[static_cast<std::size_t>(o.traceLine)].clear();
        LegWithoutSession(o.code, o.record);
        continue;
      }
      if (o.code == tar::kOpenSession - tar::kReplyOffset && o.record.size() >= tar::kSession + 8)
        fTariff.OpenReplyReceived(I64(o.record.data(), tar::kSession));
    }
    fAnswering.clear();
    fClosedBy.clear();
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
        const int64_t dueUs = 1000 * (!DueReady() ? untilMs : std::min(untilMs, NextDueMs()));
        if (nowUs >= dueUs) break;
        fWake->wait_for(hold, std::chrono::microseconds(dueUs - nowUs));
      }
      fNow = (RealUs() - fRealStart) / 1000;
    }
    const bool due = DueReady() && NextDueMs() <= untilMs;
    if (Unanswered() && (!due || MustFlushBefore(NextDue()))) {
      hold.unlock();
      Flush();
      continue;
    }
    if (!due) break;
    Scheduled next = TakeNextDue();
    if (fConfig.virtualTime) {
      fNow = std::max(fNow, next.ms);
      SetClock();
      fWindows.push_back(Window{++fLastWindow, 0, {}});
      fContext = static_cast<int>(fWindows.size()) - 1;
    }
    switch (next.does) {
      case Does::Deliver: {
        if (next.state != nullptr) {
          DeliverTo(next.state, next.session, next.code, std::move(next.record), next.state->waitingRound == fRound);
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
    fContext = -1;
    // In batch delivery the worker starts on this action's events while
    // the host goes on with the instant (see MustFlushBefore).
    if (fConfig.virtualTime && fConfig.batchDelivery) HandOver(hold);
    if (!Unanswered() && fWindows.size() > 4096) CommitTrace();
  }
  Flush();
  std::lock_guard<HostLock> hold(fLock);
  if (fConfig.virtualTime) {
    fNow = std::max(fNow, untilMs);
    SetClock();
  }
}

void Host::Deliver(int32_t session, int32_t code, Bytes record, bool checkOpen) {
  std::lock_guard<HostLock> hold(fLock);
  auto it = fSessions.find(session);
  DeliverTo(it == fSessions.end() ? nullptr : &it->second, session, code, std::move(record), checkOpen);
}

void Host::DeliverTo(SessionState* found, int32_t session, int32_t code, Bytes record, bool checkOpen) {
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
  const int outside = fConfig.virtualTime && fContext < 0 ? fContext : -2;
  if (outside != -2) {
    fWindows.push_back(Window{++fLastWindow, 0, {}});
    fContext = static_cast<int>(fWindows.size()) - 1;
  }
  int traceLine = -1;
  if (fTraceOn) {
    const std::string fields = Decode(code, record.data(), static_cast<uint32_t>(record.size()), fConfig.traceIds);
    Note("event " + Hex(code) + " to session " + std::to_string(session) + " (" + std::to_string(record.size()) +
         " bytes)" + (fields.empty() ? "" : ": " + fields));
    if (fContext >= 0) traceLine = static_cast<int>(fWindows[static_cast<std::size_t>(fContext)].trace.size()) - 1;
  }
  if (!fConfig.virtualTime) {
    if (code == tar::kOpenSession - tar::kReplyOffset && record.size() >= tar::kSession + 8)
      fTariff.OpenReplyReceived(I64(record.data(), tar::kSession));
    int32_t err = 0;
    (*fPlugin)->autoProcessMessage(session, code, record.empty() ? nullptr : record.data(), 0, -1, &err);
    return;
  }
  const uint64_t window = fWindows[static_cast<std::size_t>(fContext)].id;
  fOutboxFirstWindow = std::min(fOutboxFirstWindow, window);
  state.waitingRound = fRound;
  fOutbox.push_back(Outgoing{session, code, std::move(record), fContext, checkOpen, traceLine});
  if (outside != -2) fContext = outside;
}

void Host::DeliverLater(int64_t delayMs, int32_t session, int32_t code, Bytes record) {
  std::lock_guard<HostLock> hold(fLock);
  Schedule(ItemOf(fNow + delayMs, session, Does::Deliver, code, std::move(record)));
}

void Host::FireTimer(int32_t id, Timer& timer) {
  std::lock_guard<HostLock> hold(fLock);
  timer.dueMs = -1;  // this firing has left the queue
  Bytes r = Record(kTimerEventSize);
  SetU32(r.data(), kTimerEventId, static_cast<uint32_t>(id));
  const int32_t session = timer.session;
  SessionState* state = timer.state;
  if (timer.periodic) ScheduleTimer(timer, id);
  else EraseTimer(fTimers.find(id));
  if (state != nullptr) DeliverTo(state, session, evt::kTimer, std::move(r), false);
  else Deliver(session, evt::kTimer, std::move(r));
}

void Host::ScheduleTimer(Timer& t, int32_t id) {
  const int64_t ms = fNow + std::max<uint32_t>(t.interval, 1);
  Scheduled fire = Item(ms, t.session, Does::FireTimer, id);
  fire.timer = &t;
  const Due d = Schedule(std::move(fire));
  t.dueMs = ms;
  t.dueWindow = d.window;
  t.dueSub = d.sub;
}

void Host::EndPlay(int32_t leg, uint64_t seq, uint8_t mode) {
  Node* node = FindNode(leg);
  if (!node || node->playSeq != seq || node->released) return;
  // A caller who waited for the end of this prompt acts now.
  // One waiting action per prompt, in the order the script gave them.
  if (!node->out) {
    auto it = fPromptWaiters.find(node->caller);
    if (it != fPromptWaiters.end() && !it->second.empty()) {
      auto action = std::move(it->second.front());
      it->second.erase(it->second.begin());
      action();
      node = FindNode(leg);  // the action may have changed the legs
      if (!node) return;
    }
  }
  if (mode == 1) Deliver(node->session, evt::kHeld, LineEvent(leg));
}

void Host::DropFiring(const Timer& t) {
  if (t.dueMs >= 0) Unschedule(t.dueMs, t.dueWindow, t.dueSub);
}

void Host::EraseTimer(std::unordered_map<int32_t, Timer>::iterator t) {
  DropFiring(t->second);
  auto s = fSessions.find(t->second.session);
  if (s != fSessions.end()) {
    auto& own = s->second.timers;
    auto it = std::find(own.begin(), own.end(), t->first);
    if (it != own.end()) {
      *it = own.back();
      own.pop_back();
    }
  }
  fTimers.erase(t);
}

bool Host::Waiting(int32_t session) const {
  auto s = fSessions.find(session);
  return s != fSessions.end() && s->second.waitingRound == fRound;
}

void Host::SessionEnded(int32_t session) {
  auto it = fSessions.find(session);
  if (it == fSessions.end() || !it->second.open) return;
  it->second.open = false;
  GiveBackRedirectedLegs(session);
  std::vector<int32_t> ids = std::move(it->second.timers);
  it->second.timers.clear();
  std::sort(ids.begin(), ids.end());
  for (int32_t id : ids) {
    auto t = fTimers.find(id);
    if (t == fTimers.end()) continue;
    fLeaks.push_back("timer " + std::to_string(t->first) + " of session " + std::to_string(session) + " (" +
                     std::to_string(t->second.interval) + " ms" + (t->second.periodic ? ", periodic" : "") +
                     ") still running when its session ended");
    DropFiring(t->second);
    fTimers.erase(t);
  }
}

void Host::GiveBackRedirectedLegs(int32_t session) {
  // A receiving session that ends without having taken the call leaves its
  // leg to the sender, if that still waits for it.
  for (const auto& [rid, r] : fRedirects) {
    if (r.taken) continue;
    Node* n = FindNode(r.leg);
    auto from = fSessions.find(r.from);
    if (n && n->session == session && from != fSessions.end() && from->second.open) n->session = r.from;
  }
}

std::vector<std::string> Host::Leaks() const {
  std::lock_guard<HostLock> hold(fLock);
  std::vector<std::string> leaks = fLeaks;
  // A leg whose party hung up is ended by the host itself; every other leg
  // holds a line until the session releases it.
  std::vector<const Node*> held;
  for (const auto& [id, n] : fNodes)
    if (n.handedOut && !n.released && !n.endedByHost) held.push_back(&n);
  std::sort(held.begin(), held.end(), [](const Node* a, const Node* b) { return a->id < b->id; });
  for (const Node* p : held) {
    const Node& n = *p;
    const int32_t id = n.id;
    leaks.push_back((n.out ? "out leg " : "call leg ") + std::to_string(id) + " (" + n.caller + ") of session " +
                      std::to_string(n.session) + " never released");
  }
  return leaks;
}

void Host::LegWithoutSession(int32_t code, const Bytes& record) {
  // A line seized for a session that has ended by the time it is reported
  // (the session gave up waiting for it): nobody can release it but the host.
  if (code != evt::kMakeCallDone || record.size() < kMcOutNode + 4) return;
  Node* n = FindNode(I32(record.data(), kMcOutNode));
  if (!n || !n->out || n->released) return;
  n->endedByHost = true;
  Note("out leg " + std::to_string(n->id) + " seized for session " + std::to_string(n->session) +
       ", which has ended: the host releases it");
}

Host::Node* Host::FindNode(int32_t id) {
  auto it = fNodes.find(id);
  return it == fNodes.end() ? nullptr : &it->second;
}

int Host::OpenCall(const std::string& name, const std::string& from, const std::string& scenario,
                   const std::string& params, int32_t sessionNumber, bool arrives) {
  std::lock_guard<HostLock> hold(fLock);
  const int32_t number = sessionNumber ? sessionNumber : fNextSession++;
  fNextSession = std::max(fNextSession, number + 1);
  fSessions[number] = SessionState{number, name, scenario, 0, true, {}, {}, 0};
  fSessionByName[name] = number;
  const int32_t node = fNextNode++;
  fNodes[node] = Node{node, number, name};
  fCallNodeOf[name] = node;
  uint32_t handle = 0;
  int32_t err = 0;
  if (fTraceOn) Note("open session " + std::to_string(number) + " of \"" + scenario + "\" for " + name);
  const int32_t r = (*fPlugin)->autoOpenSession(&handle, number, scenario.c_str(), params.c_str(), &Callback, &err);
  if (r != kOk) {
    fSessions[number].open = false;
    fNodes[node].handedOut = false;
    Note("open failed: result " + std::to_string(r) + " error " + Hex(err));
    return -1;
  }
  fSessions[number].handle = handle;
  if (!arrives) {
    fNodes[node].handedOut = false;  // no call: the host gave the session no leg
    return number;
  }
  Bytes rec = Record(kCallDetectedSize);
  SetI32(rec.data(), kCdNode, node);
  PutText(rec.data(), kCdCaller, 65, from);
  PutText(rec.data(), kCdSecond, 33, from);
  Deliver(number, evt::kCallDetected, std::move(rec));
  return number;
}

void Host::Press(const std::string& name, const std::string& digits) {
  static const std::string table = "D1234567890*#ABC";
  std::lock_guard<HostLock> hold(fLock);
  auto n = fCallNodeOf.find(name);
  if (n == fCallNodeOf.end()) return;
  const int32_t node = n->second, session = fNodes[node].session;
  int64_t at = fNow;
  for (char c : digits) {
    const auto code = table.find(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (code == std::string::npos) continue;
    Bytes rec = Record(kDigitSize);
    SetI32(rec.data(), kDgNode, node);
    SetI32(rec.data(), kDgCode, static_cast<int32_t>(code));
    SetI32(rec.data(), kDgKind, 1);
    Schedule(ItemOf(at, session, Does::Deliver, evt::kDigit, std::move(rec)));
    at += fConfig.digitGapMs;
  }
}

void Host::HangUp(const std::string& name) {
  std::lock_guard<HostLock> hold(fLock);
  auto n = fCallNodeOf.find(name);
  if (n == fCallNodeOf.end()) return;
  Node& node = fNodes[n->second];
  node.offLine = true;
  if (fTraceOn) Note(name + " hangs up");
  Deliver(node.session, evt::kOffLine, LineEvent(node.id));
}

void Host::SendEvent(const std::string& name, int32_t code, Bytes record) {
  std::lock_guard<HostLock> hold(fLock);
  auto s = fSessionByName.find(name);
  if (s == fSessionByName.end()) return;
  if (code == tar::kCloseSessionReply && record.size() >= tar::kCloseSessionSize)
    fTariff.CloseOnItsOwn(I64(record.data(), tar::kSession));  // a raw one, refused or not, ends it too
  Deliver(s->second, code, std::move(record));
}

void Host::AfterPrompt(const std::string& name, std::function<void()> action) {
  std::lock_guard<HostLock> hold(fLock);
  fPromptWaiters[name].push_back(std::move(action));
}

std::string Host::SessionInfo(const std::string& name) {
  std::lock_guard<HostLock> hold(fLock);
  auto it = fSessionByName.find(name);
  if (it == fSessionByName.end()) return {};
  char buf[4096];
  int32_t size = sizeof buf, err = 0;
  if ((*fPlugin)->autoGetSessionInfo(it->second, buf, &size, &err) != kOk) return {};
  return FromCp1251(buf);
}

std::string Host::ScenarioDefaults(const std::string& scenario) {
  char buf[4096];
  uint32_t size = sizeof buf;
  int32_t err = 0;
  if ((*fPlugin)->autoGetScenarioDefaults(scenario.c_str(), buf, &size, &err) != kOk) return {};
  return FromCp1251(buf);
}

void Host::Show(const std::string& title, const std::string& text) {
  std::lock_guard<HostLock> hold(fLock);
  std::string block = ClockText(fConfig.startMs + fNow) + " " + title + ":\n";
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) block += "    " + text.substr(pos, end - pos) + "\n";
    pos = end + 1;
  }
  fShown.push_back(block);
}

std::vector<std::string> Host::BillingProblems() const {
  std::lock_guard<HostLock> hold(fLock);
  std::vector<std::string> problems;
  for (const auto& s : fTariff.Services()) {
    auto leg = fServiceLeg.find(s.serviceId);
    const Node* n = nullptr;
    if (leg != fServiceLeg.end()) {
      auto it = fNodes.find(leg->second);
      if (it != fNodes.end()) n = &it->second;
    }
    const int64_t connected =
        n && n->connectedAt >= 0 ? ((n->endedAt >= 0 ? n->endedAt : fNow) - n->connectedAt + 999) / 1000 : 0;
    if (s.secondsBilled > connected + 1)
      problems.push_back("service " + std::to_string(s.serviceId) + " billed " + std::to_string(s.secondsBilled) +
                         " s, but its legs were connected " + std::to_string(connected) + " s");
    // A close that reached the tariff service bills the whole talk, unless
    // the tariff service gave the talk no time at all.
    auto use = fServiceUse.find(s.serviceId);
    const bool givenNothing = s.secondsBilled == 0 && use != fServiceUse.end() && use->second.maxDuration == 0;
    const int64_t joined = n ? (n->JoinedMs(n->endedAt >= 0 ? n->endedAt : fNow) + 999) / 1000 : 0;
    if (s.closes > 0 && !givenNothing && s.secondsBilled + kBillSlackSeconds < joined)
      problems.push_back("service " + std::to_string(s.serviceId) + " billed only " + std::to_string(s.secondsBilled) +
                         " s of the " + std::to_string(joined) + " s its legs were connected");
  }
  // Every talk has a service open at the tariff service from its start to its end.
  std::vector<const Node*> talks;
  for (const auto& [id, n] : fNodes)
    if (n.out && n.connectedAt >= 0 && (n.endedAt >= 0 ? n.endedAt : fNow) - n.connectedAt > kBillSlackSeconds * 1000)
      talks.push_back(&n);
  std::sort(talks.begin(), talks.end(), [](const Node* a, const Node* b) { return a->id < b->id; });
  std::unordered_map<int32_t, std::vector<const ServiceUse*>> usesOf;  // by session
  if (!talks.empty())
    for (const auto& [service, use] : fServiceUse) usesOf[use.session].push_back(&use);
  for (const Node* n : talks) {
    const int64_t end = n->endedAt >= 0 ? n->endedAt : fNow;
    bool covered = false;
    for (const ServiceUse* use : usesOf[n->session])
      covered |= use->createdAt <= n->connectedAt && (use->closedAt < 0 || use->closedAt >= end - kBillSlackSeconds * 1000);
    if (!covered)
      problems.push_back("out leg " + std::to_string(n->id) + " of session " + std::to_string(n->session) + " talked " +
                         std::to_string((end - n->connectedAt + 999) / 1000) + " s with no service open");
  }
  return problems;
}

std::string Host::HeardReport() const {
  std::lock_guard<HostLock> hold(fLock);
  std::string out = "What the callers heard:\n";
  for (const auto& [name, prompts] : fHeard)
    for (const auto& p : prompts) {
      out += "  ";
      out += name;
      out += ": ";
      out += p;
      out += '\n';
    }
  return out;
}

void Host::CloseSession(const std::string& name) {
  std::lock_guard<HostLock> hold(fLock);
  auto s = fSessionByName.find(name);
  if (s != fSessionByName.end()) Deliver(s->second, evt::kClose, {});
}

int32_t HOST_STDCALL Host::Callback(uint32_t, int32_t session, int32_t code, void* record, int32_t context, int32_t,
                                    int32_t* errOut) {
  Host* h = gHost;
  if (h == nullptr) return kFailed;
  std::lock_guard<HostLock> hold(h->fLock);
  // While the host waits for the plug-in, a command answers the one event of
  // its session in flight: it is traced, and what it schedules ordered, under
  // that event's action.
  const int outer = h->fContext;
  if (h->fFlushing) {
    int32_t index = 0;
    std::memcpy(&index, &context, 4);
    if (index > 0 && static_cast<std::size_t>(index) <= h->fAnswering.size()) {
      h->fContext = h->fAnswering[static_cast<std::size_t>(index) - 1].window;
      if (code == cmd::kClosed) h->fClosedBy.emplace_back(session, static_cast<std::size_t>(index) - 1);
    } else if (h->fContext < 0 && !h->fWindows.empty()) {
      h->fContext = static_cast<int>(h->fWindows.size()) - 1;
    }
  }
  int32_t err = kErrNone;
  int32_t r = kFailed;
  if (!h->fConfig.refuse.empty() && h->fConfig.refuse.count(code) && h->RefuseNow(code)) {
    // Where the trace follows services, a refused one names its service too.
    const bool named = h->fConfig.traceIds && record && (code == tar::kCloseService || code == tar::kFixService ||
                                                         code == tar::kStartService);
    h->Note("refuse command " + Hex(code) + " of session " + std::to_string(session) +
            (named ? " service=" + std::to_string(I32(record, tar::kCloseServiceId)) : ""));
    err = 0x7E;
  } else {
    r = h->OnCommand(session, code, record, &err);
    if (h->fTraceOn) {
      const uint32_t size = record ? U32(record, 0) : 0;
      const std::string fields = Decode(code, static_cast<const uint8_t*>(record), size, h->fConfig.traceIds);
      h->Note("command " + Hex(code) + " of session " + std::to_string(session) +
              (fields.empty() ? "" : ": " + fields) + " -> " + std::to_string(r));
    }
  }
  h->fContext = outer;
  if (errOut) std::memcpy(errOut, &err, 4);
  return r;
}

std::string Host::Words(const std::vector<uint16_t>& items) const {
  std::string out;
  for (uint16_t v : items) {
    auto it = fConfig.catalog.find(std::to_string(v));
    std::string w = it != fConfig.catalog.end() ? it->second : "<" + std::to_string(v) + ">";
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

int32_t Host::OnCommand(int32_t session, int32_t code, void* rec, int32_t* err) {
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
int32_t Host::OnSystemCommand(int32_t session, int32_t code, void* rec, int32_t* err) {
  const uint32_t size = rec ? U32(rec, 0) : 0;
  auto needs = [&](uint32_t min) { return rec != nullptr && size >= min; };
  (void)size;
  (void)err;
  switch (code) {
    case cmd::kClosed: {
      SessionEnded(session);
      if (fTraceOn) Note("session " + std::to_string(session) + " closed");
      return kOk;
    }
    case cmd::kLog: {
      if (!needs(kLogRecordSize)) return kFailed;
      if (fConfig.keepRecords) fLog.push_back({fNow, session, Text(rec, kLogLine, 265)});
      return kOk;
    }
    case cmd::kDebugData: {
      if (!needs(kDebugMinSize)) return kFailed;
      if (fConfig.keepRecords) fSessions[session].debug.assign(TextView(rec, kDebugText, size - 4));  // its room kept
      return kOk;
    }
    case cmd::kParameter: {
      if (!needs(kParRecordSize)) return kFailed;
      const int32_t id = I32(rec, kParId);
      auto* buffer = reinterpret_cast<char*>(static_cast<uintptr_t>(U32(rec, kParBuffer)));
      const uint32_t room = U32(rec, kParSize);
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
      if (!needs(kProbeResultSize)) return kFailed;
      fProbeResults[session].push_back({I32(rec, host::kResResult), I32(rec, host::kResError), I32(rec, host::kResOut1),
                                        I32(rec, host::kResOut2)});
      return kOk;
    }
    default:
      return kOk;
  }
}

// Timers in the host's time.
int32_t Host::OnTimerCommand(int32_t session, int32_t code, void* rec, int32_t* err) {
  const uint32_t size = rec ? U32(rec, 0) : 0;
  auto needs = [&](uint32_t min) { return rec != nullptr && size >= min; };
  (void)size;
  (void)err;
  switch (code) {
    case cmd::kSetTimer: {
      if (!needs(kTimerRecordSize)) return kFailed;
      const int32_t id = fNextTimer++;
      SetU32(rec, kTimerId, static_cast<uint32_t>(id));
      const uint32_t interval = U32(rec, kTimerInterval);
      Timer& t = fTimers[id] = Timer{session, interval, static_cast<uint8_t*>(rec)[kTimerPeriodic] != 0};
      if (auto own = fSessions.find(session); own != fSessions.end()) {
        own->second.timers.push_back(id);
        t.state = &own->second;
      }
      ScheduleTimer(t, id);
      return kOk;
    }
    case cmd::kKillTimer: {
      if (!needs(kTimerRecordSize)) return kFailed;
      auto t = fTimers.find(I32(rec, kTimerId));
      if (t == fTimers.end()) return kOk;
      // A session stops only its own timers, whatever id a stray event gave it.
      if (t->second.session != session) return kFailed;
      EraseTimer(t);
      return kOk;
    }
    default:
      return kOk;
  }
}

// Call legs and voice: answer, hold, play, connect, release, dial out.
int32_t Host::OnLineCommand(int32_t session, int32_t code, void* rec, int32_t* err) {
  const uint32_t size = rec ? U32(rec, 0) : 0;
  auto needs = [&](uint32_t min) { return rec != nullptr && size >= min; };
  (void)size;
  (void)err;
  switch (code) {
    case cmd::kAnswer:
    case cmd::kRelease:
    case cmd::kDisconnect:
    case cmd::kTransit: {
      if (!needs(kLineRecordSize)) return kFailed;
      Node* n = FindNode(I32(rec, kLineNode));
      if (!n) return kFailed;
      // A session ends only its own legs, and a call leg being handed to it;
      // another session's leg stays up whatever a stray event made it think.
      if ((code == cmd::kRelease || code == cmd::kDisconnect) && n->session != session) {
        bool handed = false;
        for (const auto& [rid, r] : fRedirects) handed |= r.leg == n->id && (r.from == n->session || r.from == session);
        if (!handed) return kFailed;
      }
      if ((code == cmd::kRelease || code == cmd::kDisconnect) && n->out && n->connectedAt >= 0 && n->endedAt < 0)
        n->endedAt = fNow;
      if (code == cmd::kRelease || code == cmd::kDisconnect) {
        if (Node* other = n->peer >= 0 ? FindNode(n->peer) : nullptr) {
          other->peer = -1;
          other->Part(fNow);
        }
        n->peer = -1;
        n->Part(fNow);
      }
      if (code == cmd::kRelease) {
        n->released = true;
        ++n->playSeq;
      }
      return kOk;
    }
    case cmd::kHold: {
      if (!needs(kLineRecordSize)) return kFailed;
      Node* n = FindNode(I32(rec, kLineNode));
      if (!n || n->released || n->offLine) return kFailed;
      ++n->playSeq;  // stops what plays
      n->playEnd = fNow;
      DeliverLater(0, session, evt::kHeld, LineEvent(n->id));
      // Holding one of two connected legs separates them: the other is held too.
      if (Node* other = n->peer >= 0 ? FindNode(n->peer) : nullptr) {
        other->peer = -1;
        other->Part(fNow);
        ++other->playSeq;
        other->playEnd = fNow;
        if (!other->released && !other->offLine) DeliverLater(0, other->session, evt::kHeld, LineEvent(other->id));
      }
      n->peer = -1;
      n->Part(fNow);
      return kOk;
    }
    case cmd::kPlayVoice: {
      if (!needs(kLineRecordSize)) return kFailed;
      Node* n = FindNode(I32(rec, kLineNode));
      if (!n || n->released || n->offLine) return kFailed;  // nobody listens on a leg that hung up
      std::vector<uint16_t> items;
      for (int i = 0; i < 32; ++i) {
        uint16_t v;
        std::memcpy(&v, static_cast<uint8_t*>(rec) + kLineItems + 2 * i, 2);
        if (v != 0xFFFF) items.push_back(v);
      }
      const uint8_t mode = static_cast<uint8_t*>(rec)[kLineMode];
      if (fConfig.keepRecords || fTraceOn) {
        const std::string words = Words(items);
        if (fConfig.keepRecords) fHeard[n->out ? "callee " + n->caller : n->caller].push_back(words);
        if (fTraceOn) Note("play to " + n->caller + ": " + words);
      }
      const int64_t start = std::max(fNow, n->playEnd);
      n->playEnd = start + static_cast<int64_t>(items.size()) * fConfig.itemMs;
      Scheduled end = ItemOf(n->playEnd, n->session, Does::PlayEnd, n->id);
      end.playSeq = n->playSeq;
      end.playMode = mode;
      Schedule(std::move(end));
      return kOk;
    }
    case cmd::kConnect: {
      if (!needs(kLineRecordSize)) return kFailed;
      const int32_t a = I32(rec, kLineNode), b = I32(rec, kLineSecond);
      if (!FindNode(a) || !FindNode(b)) return kFailed;
      FindNode(a)->peer = b;
      FindNode(b)->peer = a;
      for (Node* n : {FindNode(a), FindNode(b)}) {
        if (n->out && n->connectedAt < 0) n->connectedAt = fNow;
        if (n->out && n->joinedAt < 0) n->joinedAt = fNow;
      }
      DeliverLater(0, session, evt::kConnection, LineEvent(a, b));
      return kOk;
    }
    case cmd::kMakeCall: {
      if (!needs(kMakeCallSize)) return kFailed;
      const int32_t out = fNextNode++;
      const std::string number = Text(rec, kMcNumber, 69);
      fNodes[out] = Node{out, session, number, true};
      if (fConfig.makeCallAtOnce) {  // fault: answered at once, the leg already allocated
        SetI32(rec, kMcOutNode, out);
        Note("dial " + number + ": answered at once with node " + std::to_string(out));
        *err = fConfig.makeCallAtOnceError;
        return fConfig.makeCallAtOnceError ? kFailed : kOk;
      }
      Bytes copy(static_cast<uint8_t*>(rec), static_cast<uint8_t*>(rec) + kMakeCallSize);
      if (fConfig.keepReplies) ++fMakeCallsOutstanding[session];
      if (auto late = fConfig.delay.find(code); late != fConfig.delay.end())  // fault: the line answers late
        Schedule(fNow + late->second, session, [this, session, out, copy]() mutable { StartOutgoing(session, out, std::move(copy)); });
      else
        StartOutgoing(session, out, std::move(copy));
      return kPending;
    }
    default:
      return kOk;
  }
}

// The call-hold queue.
int32_t Host::OnQueueCommand(int32_t session, int32_t code, void* rec, int32_t* err) {
  const uint32_t size = rec ? U32(rec, 0) : 0;
  auto needs = [&](uint32_t min) { return rec != nullptr && size >= min; };
  (void)size;
  (void)err;
  switch (code) {
    case cmd::kQueueEnter:
    case cmd::kQueueGetPlace:
    case cmd::kQueueLeave: {
      if (!needs(kQueueRecordSize)) return kFailed;
      auto& members = fQueueMembers[I32(rec, kQueueKey)];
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
      SetI32(rec, kQueuePlace, place);
      if (code == cmd::kQueueLeave) members.erase(it);
      return kOk;
    }
    default:
      return kOk;
  }
}

// Redirect between sessions: the list of targets, the redirect and its confirmation.
int32_t Host::OnRedirectCommand(int32_t session, int32_t code, void* rec, int32_t* err) {
  const uint32_t size = rec ? U32(rec, 0) : 0;
  auto needs = [&](uint32_t min) { return rec != nullptr && size >= min; };
  (void)size;
  (void)err;
  switch (code) {
    case cmd::kRedirectList: {
      DeliverLater(0, session, evt::kRedirectList, RedirectListRecord(fConfig.redirectTargets));
      return kOk;
    }
    case cmd::kRedirect: {
      if (!needs(kRedirectRecordSize)) return kFailed;
      const int32_t target = I32(rec, kRdTarget);
      auto sc = fConfig.redirectScenario.find(target);
      if (sc == fConfig.redirectScenario.end()) return kFailed;
      Bytes r(static_cast<uint8_t*>(rec), static_cast<uint8_t*>(rec) + size);
      const uint32_t id = fNextRedirect++;
      SetU32(r.data(), kRdRedirectId, id);
      fRedirects[id] = Redirect{session, I32(rec, kRdNode)};
      const int32_t number = fNextSession++;
      const std::string name = fSessions[session].name + ">" + std::to_string(number);
      fSessions[number] = SessionState{number, name, sc->second, 0, true, {}, {}, 0};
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
        if ((*fPlugin)->autoOpenSession(&handle, number, scenario.c_str(), "", &Callback, &e) != kOk) {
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
      if (!needs(kConfirmSize)) return kFailed;
      auto redirect = fRedirects.find(U32(rec, kRcRedirectId));
      if (redirect == fRedirects.end()) return kFailed;
      const uint8_t outcome = static_cast<uint8_t*>(rec)[kRcOutcome];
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
    default:
      return kOk;
  }
}

void Host::StartOutgoing(int32_t session, int32_t out, Bytes record) {
  const std::string number = Text(record.data(), kMcNumber, 69);
  Callee callee;
  Callee* configured = nullptr;
  if (auto c = fConfig.callees.find(number); c != fConfig.callees.end()) configured = &c->second;
  else if (auto any = fConfig.callees.find("*"); any != fConfig.callees.end()) configured = &any->second;
  if (configured) callee = *configured;
  if (callee.kind == Callee::Flaky) {
    if (configured->failures > 0) {
      --configured->failures;
      callee.kind = Callee::LineError;  // reported as an unexpected line-selection error below
      SetI32(record.data(), kMcResult, 1);
      SetI32(record.data(), kMcError, 0x4000099);
      SetI32(record.data(), kMcOutNode, -1);
      fNodes[out].handedOut = false;
      Note("dial " + number + ": line selection fails");
      RememberWhenDelivered(300, session, evt::kMakeCallDone, record);
      DeliverLater(300, session, evt::kMakeCallDone, std::move(record));
      return;
    }
    callee.kind = Callee::Answers;
  }
  if (fTraceOn) Note("dial " + number);
  int32_t failure = 0;
  if (callee.kind == Callee::NoFreeLines) failure = kErrNoFreeLines;
  if (callee.kind == Callee::BadNumber) failure = kErrBadNumber;
  if (callee.kind == Callee::Engaged) failure = kErrBusy;
  SetI32(record.data(), kMcResult, failure ? 1 : 0);
  SetI32(record.data(), kMcError, failure);
  SetI32(record.data(), kMcOutNode, failure ? -1 : out);
  if (failure) fNodes[out].handedOut = false;
  RememberWhenDelivered(300, session, evt::kMakeCallDone, record);
  DeliverLater(300, session, evt::kMakeCallDone, std::move(record));
  if (failure) return;
  DeliverLater(400, session, evt::kDialing, LineEvent(out));
  switch (callee.kind) {
    case Callee::Answers:
      DeliverLater(400 + callee.ringMs, session, evt::kAnswer, LineEvent(out));
      if (callee.talkMs >= 0) {
        Schedule(fNow + 400 + callee.ringMs + callee.talkMs, session, [this, out, session]() {
          Node* n = FindNode(out);
          if (!n || n->released) return;
          Deliver(session, evt::kOffLine, LineEvent(out));
        });
      }
      break;
    case Callee::Busy: DeliverLater(400 + callee.ringMs, session, evt::kBusy, LineEvent(out)); break;
    case Callee::LineError:
      DeliverLater(400 + callee.ringMs, session, evt::kNodeError, LineEvent(out, 0x4000001));
      break;
    default: break;
  }
}

int32_t Host::OnTariff(int32_t session, int32_t code, void* rec, int32_t* err) {
  if (!rec) return kFailed;
  const uint32_t size = U32(rec, 0);
  Bytes r(static_cast<uint8_t*>(rec), static_cast<uint8_t*>(rec) + size);
  const double now = fConfig.baseDay + (fConfig.startMs + fNow) / 86400000.0;
  if (code == tar::kStartService && size >= 64) fServiceLeg[I32(r.data(), 48)] = I32(r.data(), 60);
  const int32_t result = fTariff.Answer(code, r, now);
  // Who asked for each service and when it was closed, for the talk's check.
  if (code == tar::kCreateMTRService && result == 0 && size >= tar::kMtrServiceId + 4)
    fServiceUse[I32(r.data(), tar::kMtrServiceId)] = ServiceUse{session, fNow};
  if ((code == tar::kStartService || code == tar::kFixService) && result == 0 &&
      size >= (code == tar::kStartService ? tar::kStartMaxDur : tar::kFixMaxDur) + 4)
    if (auto use = fServiceUse.find(I32(r.data(), tar::kStartServiceId)); use != fServiceUse.end())
      use->second.maxDuration = I32(r.data(), code == tar::kStartService ? tar::kStartMaxDur : tar::kFixMaxDur);
  if (code == tar::kCloseService && size >= tar::kCloseServiceId + 4)
    if (auto use = fServiceUse.find(I32(r.data(), tar::kCloseServiceId)); use != fServiceUse.end() && use->second.closedAt < 0)
      use->second.closedAt = fNow;
  if (fTraceOn) Note("tariff " + Hex(code) + " of session " + std::to_string(session) + " -> " + std::to_string(result));
  // Faults: this request answered late, or the service no longer answering.
  const auto late = fConfig.delay.find(code);
  const bool never = fConfig.tariffNever || (fConfig.tariffStopMs >= 0 && fNow >= fConfig.tariffStopMs);
  const bool opened = code == tar::kOpenSession && result == 0;
  const int64_t tarSession = opened ? I64(r.data(), tar::kSession) : 0;
  if (code == tar::kProcessingTime ||
      (!fConfig.tariffAsync && !never && fConfig.tariffLateMs == 0 && late == fConfig.delay.end())) {
    RememberWhenDelivered(0, session, code - tar::kReplyOffset, r);
    std::memcpy(rec, r.data(), size);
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

const std::vector<Host::LogLine>& Host::Log() const {
  std::lock_guard<HostLock> hold(fLock);
  for (; fLogConverted < fLog.size(); ++fLogConverted) fLog[fLogConverted].text = FromCp1251(fLog[fLogConverted].text);
  return fLog;
}

void Host::AppendLog(std::string& out, int64_t startMs) const {
  std::lock_guard<HostLock> hold(fLock);
  out.reserve(out.size() + fLog.size() * 96);
  for (std::size_t k = 0; k < fLog.size(); ++k) {
    const LogLine& l = fLog[k];
    out += "  ";
    AppendClockText(out, startMs + l.ms);
    out += " [";
    char number[16];
    out.append(number, std::to_chars(number, number + sizeof number, l.session).ptr);
    out += "] ";
    // Lines read through Log() are in UTF-8 already; the rest are converted
    // here, straight into the output.
    if (k < fLogConverted) out += l.text;
    else AppendFromCp1251(out, l.text);
    out += '\n';
  }
}

std::vector<std::string> Host::Heard(const std::string& name) const {
  std::lock_guard<HostLock> hold(fLock);
  auto it = fHeard.find(name);
  return it == fHeard.end() ? std::vector<std::string>() : it->second;
}

std::string Host::HeardText(const std::string& name) const {
  std::string out;
  for (const auto& h : Heard(name)) out += (out.empty() ? "" : " / ") + h;
  return out;
}

std::size_t Host::ApproxBytes() const {
  std::lock_guard<HostLock> hold(fLock);
  constexpr std::size_t kTreeNode = 16, kFunction = 32;  // a map entry's links; a small action's closure
  auto text = [](const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; };
  std::size_t n = fSlots.capacity() * (sizeof(Scheduled) + kFunction) + fFreeSlots.capacity() * sizeof(uint32_t) +
                  fInstants.capacity() * sizeof(Instant) + fBucketAt.size() * (kTreeNode + 16);
  for (const auto& b : fBuckets) n += sizeof(b) + b.due.capacity() * sizeof(Due);
  for (const auto& [id, node] : fNodes) n += kTreeNode + sizeof(node) + text(node.caller);
  for (const auto& [id, s] : fSessions)
    n += kTreeNode + sizeof(s) + text(s.name) + text(s.scenario) + text(s.debug) + s.timers.capacity() * 4;
  n += fSessionByName.size() * (kTreeNode + 40) + fCallNodeOf.size() * (kTreeNode + 40);
  n += fTimers.size() * (kTreeNode + sizeof(Timer) + 4);
  for (const auto& [name, prompts] : fHeard) {
    n += kTreeNode + 40 + prompts.capacity() * sizeof(std::string);
    for (const auto& p : prompts) n += text(p);
  }
  for (const auto& [name, waiting] : fPromptWaiters) n += kTreeNode + 40 + waiting.capacity() * (sizeof(waiting[0]) + kFunction);
  n += fLog.capacity() * sizeof(LogLine);
  for (const auto& l : fLog) n += text(l.text);
  n += fServiceLeg.size() * (kTreeNode + 8) + fRedirects.size() * (kTreeNode + sizeof(Redirect));
  n += fServiceUse.size() * (kTreeNode + sizeof(ServiceUse) + 4);
  for (const auto& [session, replies] : fLastReplies) {
    n += kTreeNode + 40;
    for (const auto& [code, record] : replies) n += kTreeNode + 8 + record.capacity();
  }
  return n + fTariff.ApproxBytes();
}

std::vector<Host::ProbeResult> Host::ProbeResults(const std::string& name) const {
  std::lock_guard<HostLock> hold(fLock);
  auto s = fSessionByName.find(name);
  if (s == fSessionByName.end()) return {};
  auto r = fProbeResults.find(s->second);
  return r == fProbeResults.end() ? std::vector<ProbeResult>() : r->second;
}

int32_t Host::SessionOf(const std::string& name) const {
  std::lock_guard<HostLock> hold(fLock);
  auto it = fSessionByName.find(name);
  return it == fSessionByName.end() ? -1 : it->second;
}

bool Host::Ended(const std::string& name) const {
  std::lock_guard<HostLock> hold(fLock);
  auto it = fSessionByName.find(name);
  if (it == fSessionByName.end()) return false;
  const SessionState& s = fSessions.at(it->second);
  return s.name != name || !s.open;
}

std::string Host::DebugText(const std::string& name) const {
  std::lock_guard<HostLock> hold(fLock);
  auto it = fSessionByName.find(name);
  return it == fSessionByName.end() ? std::string() : FromCp1251(fSessions.at(it->second).debug);
}

std::string Host::Summary() const {
  std::lock_guard<HostLock> hold(fLock);
  std::ostringstream out;
  out << "Billing summary: " << fTariff.Services().size() << " service(s), " << fTariff.SessionsOpened()
      << " tariff session(s)\n";
  for (const auto& s : fTariff.Services()) {
    char pay[32];
    std::snprintf(pay, sizeof pay, "%lld.%04lld", static_cast<long long>(s.payment / 10000),
                  static_cast<long long>(s.payment % 10000));
    out << "  service " << s.serviceId << " to " << s.number << ": granted " << s.grantedSeconds << " s, billed "
        << s.secondsBilled << " s, payment " << pay << "\n";
  }
  for (int64_t id : fTariff.Expired())
    out << "  tariff session " << id << " expired by the tariff service: its opening reply never reached the scenario\n";
  return out.str();
}

std::string Host::Collected() const {
  std::lock_guard<HostLock> hold(fLock);
  std::string all;
  for (const auto& l : Log()) all += l.text + "\n";
  for (const auto& t : fTrace) all += t + "\n";
  std::vector<const SessionState*> sessions;
  for (const auto& [n, s] : fSessions) sessions.push_back(&s);
  std::sort(sessions.begin(), sessions.end(),
            [](const SessionState* a, const SessionState* b) { return a->number < b->number; });
  for (const SessionState* s : sessions) all += FromCp1251(s->debug) + "\n";
  return all;
}

}  // namespace hs
