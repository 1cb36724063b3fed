/*
 * Plays the telephone exchange, its callers and the tariff service against a loaded plug-in,
 * noting when messages go out and when the worker's first command for them comes back. Start
 * queues one arrival per call and starts the host thread; HostLoop takes actions as they fall due,
 * Prepare turns them into event records and Submit hands these to the plug-in. The plug-in's
 * commands come back through Callback to OnCommand, which changes the calls, nodes and timers and
 * queues the actions that follow, so the load feeds itself. Both threads work on that model under
 * fModel, but the plug-in is called without the lock. The logs are read once Stop has ended both
 * sides.
 */
#include "latencyHost.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <x86intrin.h>

#include "tools/wire/wireRecords.h"

namespace lat {

using namespace hs;

namespace {
// Start sets it before the plug-in is initialised and Stop clears it after the plug-in is
// finalised, so commands in between find their host.
Host* gHost = nullptr;  // the callback is a plain function: one host per process at a time

const char* const kParams =
    "DBIndex=0\r\nLanguage=-1\r\nAutoServ0=0\r\nRepeatCount=2\r\nMaxPINErrors=3\r\nDefaultTO=30\r\n"
    "FirstPINTO=30\r\nEnterPINTO=30\r\nNumberTO=30";
// The caller's answer to each prompt that ends, in order, until he stays
// where he is: the language, the PIN, then the number (a talker) or the
// account announcement (a caller who stays in the dialogue).
const std::vector<std::string> kTalkerSteps = {"1", "7391#", "74957778899#"};
const std::vector<std::string> kDialogueSteps = {"1", "7391#", "0"};
constexpr uint32_t kStrayTimer = 0x7FFF0000;  // above every id this host gives out
const std::string kDigitTable = "D1234567890*#ABC";
// Host parameters the scenario asks for: fix period, warning, and two more of its times.
const std::pair<int32_t, int32_t> kIntParameters[] = {{11, 60}, {12, 30}, {13, 30}, {14, 40}};

// Width counts the terminating zero: a field of 65 keeps at most 64 characters, and longer text is
// cut. Bytes behind the zero stay as they were.
void PutText(uint8_t* r, std::size_t off, std::size_t width, const std::string& s) {
  const std::size_t n = std::min(s.size(), width - 1);
  std::memcpy(r + off, s.data(), n);
  r[off + n] = 0;
}

// The record opens with its own size, like the other records here; second stays 0 unless the event
// concerns two nodes.
void LineEvent(uint8_t* r, int32_t node, int32_t second = 0) {
  SetU32(r, 0, kLineEventSize);
  SetI32(r, kLineNode, node);
  SetI32(r, kLineSecond, second);
}

// Local date and time as the tariff records carry it, near enough for a bench.
double DayNow() {
  using namespace std::chrono;
  // Days as a floating number with the time of day as the fraction: 43200 seconds after the
  // clock's epoch gives 25569.5.
  const double s = duration<double>(system_clock::now().time_since_epoch()).count();
  return 25569.0 + s / 86400.0;
}
}  // namespace

const char* KindName(Kind k) {
  switch (k) {
    case Kind::CallDetected: return "call detected";
    case Kind::Digit: return "key";
    case Kind::Held: return "held";
    case Kind::Timer: return "timer";
    case Kind::TalkTick: return "talk tick";
    case Kind::Line: return "line";
    case Kind::Marker: return "tick marker";
    case Kind::Count: break;
  }
  // Reached for Count and for values outside the enumeration.
  return "?";
}

// A raw counter reading: only the difference of two readings means anything, and it is in ticks,
// not nanoseconds.
uint64_t Host::Ticks() { return __rdtsc(); }

// Due times, send times and answer times all come from this monotonic clock, so they can be
// subtracted from one another; they say nothing about the time of day.
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The seed is read from fConfig, not from the parameter, which has been moved from by then; this
// relies on fConfig being declared before fRandom.
Host::Host(LoadConfig config) : fConfig(std::move(config)), fRandom(fConfig.seed) {
  fPlugin = std::make_unique<host::Plugin>(fConfig.pluginPath);
  fCalls.resize(static_cast<std::size_t>(fConfig.calls));
  // Call i owns node 2i+1 for the caller's leg and 2i+2 for the outgoing leg, so call 0 has nodes
  // 1 and 2. Node 0 belongs to nobody. The vectors keep their size from here on, so pointers into
  // them stay valid.
  fNodes.resize(2 * fCalls.size() + 1);
  for (std::size_t i = 0; i < fCalls.size(); ++i) {
    fCalls[i].session = static_cast<int32_t>(i) + 1;
    // Talkers and dialogue callers interleaved, so both kinds arrive all along.
    fCalls[i].talker = static_cast<double>((i * 7919) % 1000) < fConfig.talkShare * 1000;
    fNodes[2 * i + 1].call = static_cast<int32_t>(i);
    fNodes[2 * i + 2].call = static_cast<int32_t>(i);
    fNodes[2 * i + 2].out = true;
    // The outgoing leg does not exist until kMakeCall clears this flag.
    fNodes[2 * i + 2].released = true;
  }
  fTimers.reserve(4 * fCalls.size() + 16);
}

// A thread still joinable when its object is destroyed would end the process, so it is stopped
// here; after an earlier Stop this does nothing.
Host::~Host() { Stop(); }

std::vector<std::string> Host::Problems() const {
  return fPlugin ? fPlugin->Problems() : std::vector<std::string>{"no plug-in"};
}

// Answers nanoseconds from a range in milliseconds, both ends included. A maximum below the
// minimum is raised to it, as the distribution requires. Both threads draw from the one generator,
// so callers hold fModel.
int64_t Host::Think(int minMs, int maxMs) {
  std::uniform_int_distribution<int> d(minMs, std::max(minMs, maxMs));
  return static_cast<int64_t>(d(fRandom)) * 1000000;
}

void Host::Start() {
  if (!Ok() || fStarted) return;
  fStarted = true;
  gHost = this;
  // Room for everything the window records, so no growth lands on the worker.
  fSent.reserve(static_cast<std::size_t>(fConfig.calls) * 200 + 65536);
  fAnswers.reserve(static_cast<std::size_t>(fConfig.calls) * 200 + 65536);
  (*fPlugin)->autoInitialize();
  {
    std::lock_guard<SpinLock> hold(fModel);
    const int64_t t0 = NowNs();
    for (std::size_t i = 0; i < fCalls.size(); ++i) {
      // Multiplied before dividing, so the spacing is not rounded to whole milliseconds: 1000
      // calls over 5000 ms arrive 5 ms apart, call 200 one second after t0.
      const int64_t at = t0 + static_cast<int64_t>(fConfig.arrivalMs) * 1000000 * static_cast<int64_t>(i) /
                                  static_cast<int64_t>(fCalls.size());
      Schedule(at, Act::Arrive, static_cast<int32_t>(i));
    }
  }
  fThread = std::thread([this] { HostLoop(); });
}

bool Host::WaitReady(int64_t timeoutMs) {
  const int64_t end = NowNs() + timeoutMs * 1000000;
  int talkers = 0;
  for (const Call& c : fCalls) talkers += c.talker;
  const int dialogue = static_cast<int>(fCalls.size()) - talkers;
  while (NowNs() < end) {
    // fTalking falls again when an outgoing leg is dropped, so all talkers must be connected at
    // the same moment; fInDialogue only grows.
    if (fTalking.load() >= talkers && fInDialogue.load() >= dialogue) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Only a request: the host thread fixes the boundary at the next message it submits, so
// WindowFirst stays 0 until then. EndWindow works the same way.
void Host::BeginWindow() { fWindowWanted = true; }
void Host::EndWindow() { fWindowOver = true; }

void Host::Stop() {
  if (!fStarted) return;
  {
    std::lock_guard<SpinLock> hold(fModel);
    fStop = true;
  }
  // The host thread must be gone before the plug-in is finalised, since it may be in the middle of
  // a call into it. After the join fSeq can be read here too.
  if (fThread.joinable()) fThread.join();
  // Closes a window that was begun and not ended, just past the last message sent.
  if (fWindowFirst.load() != 0 && fWindowEnd.load() == 0) fWindowEnd = fSeq + 1;
  // Sessions still open are freed without calling the host back.
  (*fPlugin)->autoFinalize();
  fStarted = false;
  if (gHost == this) gHost = nullptr;
}

// A refused request also answers 0, so 0 does not prove that the queue is empty.
uint32_t Host::QueueLength() {
  uint8_t r[8] = {8, 0, 0, 0, 0, 0, 0, 0};
  int32_t err = 0;
  if ((*fPlugin)->autoGetPerformanceInfo(r, &err) != kOk) return 0;
  return U32(r, 4);
}

// Action's operator< is reversed, which puts the earliest action at the front of the heap. Equal
// due times are settled by fOrder, so actions queued for the same instant leave in the order they
// were queued.
void Host::Schedule(int64_t due, Act act, int32_t a, int32_t b, uint32_t c) {
  fQueue.push_back({due, fOrder++, act, a, b, c});
  std::push_heap(fQueue.begin(), fQueue.end());
}

// Ids of 0 and below give null, so a peer of -1 can be looked up without a test of its own.
Host::Node* Host::NodeOf(int32_t id) {
  return id > 0 && static_cast<std::size_t>(id) < fNodes.size() ? &fNodes[static_cast<std::size_t>(id)] : nullptr;
}

void Host::Press(int32_t call, const std::string& digits, int64_t at) {
  for (char ch : digits) {
    // The position in the table is the key's code: "7391#" goes out as 7, 3, 9, 1, 12, and 0 as
    // 10. A character missing from the table is skipped and takes no time.
    const auto code = kDigitTable.find(ch);
    if (code == std::string::npos) continue;
    Schedule(at, Act::Digit, call, static_cast<int32_t>(code));
    at += static_cast<int64_t>(fConfig.digitGapMs) * 1000000;
  }
}

void Host::Settle(Call& call, int32_t index) {
  // Reached from the end of the last scripted prompt and from the first connection, whichever
  // comes first; the second time must not count the caller again or start another chain of keys.
  if (call.settled) return;
  call.settled = true;
  if (!call.talker) {
    ++fInDialogue;
    Schedule(NowNs() + Think(fConfig.pressMinMs, fConfig.pressMaxMs), Act::RandomKey, index);
  }
}

// The host thread sleeps in steps of at most a millisecond instead of being
// woken: the worker's callback never waits for the host nor wakes it, so the
// plug-in's figures hold only the plug-in's own hand-offs. Paused, it looks
// only for the stop, every few milliseconds: its actions, overdue or not,
// wait, and the plug-in gets nothing.
void Host::HostLoop() {
  fHostClock.BindToThisThread();
  constexpr int64_t kStepNs = 1000000, kPausedStepNs = 10000000;
  for (;;) {
    // Fresh in each round, so the record is zero wherever Prepare writes nothing.
    Delivery d;
    int64_t wait = 0;
    {
      std::lock_guard<SpinLock> hold(fModel);
      if (fStop) return;
      const int64_t now = NowNs();
      if (fPaused.load(std::memory_order_relaxed)) {
        wait = kPausedStepNs;
      } else if (fQueue.empty() || fQueue.front().due > now) {
        // At most one step, because the worker may meanwhile queue something due sooner and does
        // not wake this thread.
        wait = fQueue.empty() ? kStepNs : std::min<int64_t>(fQueue.front().due - now, kStepNs);
      } else {
        std::pop_heap(fQueue.begin(), fQueue.end());
        const Action action = fQueue.back();
        fQueue.pop_back();
        // An action that yields no message leads straight to the next one; continue releases the
        // lock on the way.
        if (!Prepare(action, d)) continue;
      }
    }
    if (wait > 0) {
      // Until then without the lock, which the worker's callbacks take: under
      // Wine a sleep shorter than a millisecond returns at once, and the
      // lock taken again and again held the worker up.
      const int64_t until = NowNs() + wait;
      do std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
      while (NowNs() < until);
    } else {
      // Must run without fModel: opening a session may call back on this very thread, and the spin
      // lock, not being recursive, would then wait for itself forever.
      Submit(d);
    }
  }
}

// Turns a due action into the message the host hands over, or into nothing.
bool Host::Prepare(const Action& x, Delivery& d) {
  d.due = x.due;
  switch (x.act) {
    case Act::Arrive: {
      Call& c = fCalls[static_cast<std::size_t>(x.a)];
      // Tells Submit to open the session before it sends the event.
      d.openCall = x.a;
      d.session = c.session;
      d.code = evt::kCallDetected;
      d.kind = Kind::CallDetected;
      SetU32(d.record, 0, kCallDetectedSize);
      SetI32(d.record, kCdNode, 2 * x.a + 1);
      // Gives every call its own caller number: call 7 rings from 4950000007.
      const std::string from = std::to_string(4950000000LL + x.a);
      PutText(d.record, kCdCaller, 65, from);
      PutText(d.record, kCdSecond, 33, from);
      return true;
    }
    case Act::Digit: {
      d.session = fCalls[static_cast<std::size_t>(x.a)].session;
      d.code = evt::kDigit;
      d.kind = Kind::Digit;
      SetU32(d.record, 0, kDigitSize);
      SetI32(d.record, kDgNode, 2 * x.a + 1);
      SetI32(d.record, kDgCode, x.b);
      SetI32(d.record, kDgKind, 1);
      return true;
    }
    case Act::RandomKey: {
      Press(x.a, "0", NowNs());
      // Queues its own successor, so the caller keeps pressing until the host stops. The pause is
      // counted from now, not from the due time, so a late key is not followed by a burst.
      Schedule(NowNs() + Think(fConfig.pressMinMs, fConfig.pressMaxMs), Act::RandomKey, x.a);
      return false;
    }
    case Act::Held: {
      Node* n = NodeOf(x.a);
      // The leg may have been released since the hold was queued.
      if (!n || n->released) return false;
      d.session = fCalls[static_cast<std::size_t>(n->call)].session;
      d.code = evt::kHeld;
      d.kind = Kind::Held;
      LineEvent(d.record, x.a);
      return true;
    }
    case Act::PromptEnd: {
      Node* n = NodeOf(x.a);
      // A hold or release raises playSeq, so the end of a prompt it cut short is recognised here
      // and dropped. Plays queued one after another share the number, and each of their ends
      // counts as a prompt.
      if (!n || n->released || n->playSeq != x.c) return false;
      Call& c = fCalls[static_cast<std::size_t>(n->call)];
      // Only the caller's own leg moves the script on; prompts to the called party get no keys.
      if (!n->out && !c.settled) {
        const auto& steps = c.talker ? kTalkerSteps : kDialogueSteps;
        if (c.step < steps.size()) {
          Press(n->call, steps[c.step], NowNs() + Think(fConfig.thinkMinMs, fConfig.thinkMaxMs));
          if (++c.step == steps.size()) Settle(c, n->call);
        }
      }
      // Only a play whose mode byte is 1 reports its end to the plug-in.
      if (x.b != 1) return false;
      d.session = c.session;
      d.code = evt::kHeld;
      d.kind = Kind::Held;
      LineEvent(d.record, x.a);
      return true;
    }
    case Act::Timer: {
      auto t = fTimers.find(x.a);
      // Killing a timer only removes it from the table; its queued action still comes due and ends
      // here.
      if (t == fTimers.end()) return false;
      // Copied because the erase below destroys the entry while its fields are still needed.
      const Timer timer = t->second;
      if (timer.periodic) {
        // Counted from the previous due time, so lateness does not add up: a 1000 ms tick
        // delivered 3 ms late is next due 997 ms after that. An interval of 0 is taken as 1 ms,
        // otherwise the timer would be due again at once without end.
        t->second.due += static_cast<int64_t>(std::max<uint32_t>(timer.interval, 1)) * 1000000;
        Schedule(t->second.due, Act::Timer, x.a);
      } else {
        fTimers.erase(t);
      }
      const Call& c = fCalls[static_cast<std::size_t>(timer.call)];
      d.session = c.session;
      d.code = evt::kTimer;
      // A talk tick is told from other timers only by its shape: periodic, 1000 ms, in a call that
      // is connected.
      d.kind = c.talking && timer.periodic && timer.interval == 1000 ? Kind::TalkTick : Kind::Timer;
      SetU32(d.record, 0, kTimerEventSize);
      SetU32(d.record, kTimerEventId, static_cast<uint32_t>(x.a));
      return true;
    }
    case Act::MakeCallDone: {
      Call& c = fCalls[static_cast<std::size_t>(x.a)];
      d.session = c.session;
      d.code = evt::kMakeCallDone;
      d.kind = Kind::Line;
      // Returns the request as OnCommand saved it, with the result, error and outgoing node filled
      // in.
      std::memcpy(d.record, c.makeCall, kMakeCallSize);
      return true;
    }
    case Act::Dialing:
    case Act::OutAnswer: {
      Node* out = NodeOf(2 * x.a + 2);
      // The attempt may have been given up while it was still ringing.
      if (!out || out->released) return false;
      d.session = fCalls[static_cast<std::size_t>(x.a)].session;
      d.code = x.act == Act::Dialing ? evt::kDialing : evt::kAnswer;
      d.kind = Kind::Line;
      LineEvent(d.record, 2 * x.a + 2);
      return true;
    }
    case Act::Connection: {
      Node* n = NodeOf(x.a);
      if (!n) return false;
      d.session = fCalls[static_cast<std::size_t>(n->call)].session;
      d.code = evt::kConnection;
      d.kind = Kind::Line;
      LineEvent(d.record, x.a, x.b);
      return true;
    }
  }
  return false;
}

void Host::Submit(Delivery& d) {
  if (d.openCall >= 0) {
    uint32_t handle = 0;
    int32_t err = 0;
    const int64_t t0 = NowNs();
    const int32_t r = (*fPlugin)->autoOpenSession(&handle, d.session, "Default Scenario", kParams, &Callback, &err);
    fOpenNs.push_back(NowNs() - t0);
    // Without a session there is nobody to send to; no sequence number is used up.
    if (r != kOk) return;
  }
  // fSeq + 1 is the message about to go out, so the window includes its first number and excludes
  // its end. Wanted at fSeq 41 and over at fSeq 99, it runs from 42 to 100 and holds 58 messages.
  if (fWindowWanted.load() && fWindowFirst.load() == 0) fWindowFirst = fSeq + 1;
  if (fWindowOver.load() && fWindowFirst.load() != 0 && fWindowEnd.load() == 0) fWindowEnd = fSeq + 1;
  const int32_t seq = ++fSeq;
  const int64_t now = NowNs();
  // Numbers rise by one and every message in the window is logged, which is what lets the log be
  // indexed by sequence minus WindowFirst.
  if (fWindowFirst.load() != 0 && fWindowEnd.load() == 0) fSent.push_back({now, d.due, d.kind});
  int32_t err = 0;
  (*fPlugin)->autoProcessMessage(d.session, d.code, d.record, seq, -1, &err);
  // The marker has a kind of its own, so this call to itself goes one level deep and no further.
  if (d.kind == Kind::TalkTick && fConfig.tickMarkers) {
    Delivery marker;
    marker.session = d.session;
    marker.code = evt::kTimer;
    marker.due = d.due;
    marker.kind = Kind::Marker;
    SetU32(marker.record, 0, kTimerEventSize);
    SetU32(marker.record, kTimerEventId, kStrayTimer);
    Submit(marker);
  }
}

int32_t HOST_STDCALL Host::Callback(uint32_t, int32_t session, int32_t code, void* record, int32_t context, int32_t,
                                    int32_t* errOut) {
  Host* h = gHost;
  if (h == nullptr) return kFailed;
  // Context 0: a session's start, on the host thread that opens it.
  if (context != 0 && !h->fWorkerClock.Bound()) h->fWorkerClock.BindToThisThread();
  // Further commands for the same message are not logged: only the first one marks the answer.
  if (context != 0 && context != h->fLastContext) {
    h->fLastContext = context;
    const int32_t first = h->fWindowFirst.load(std::memory_order_relaxed);
    // There is no upper limit here, so answers to messages sent after the window's end are logged
    // as well.
    if (first != 0 && context >= first) h->fAnswers.push_back({context, NowNs()});
  }
  h->fCommands.fetch_add(1, std::memory_order_relaxed);
  // The counter, not the clock: under Wine a clock read is a system call.
  const uint64_t t0 = Ticks();
  int32_t err = kErrNone;
  int32_t r;
  {
    std::lock_guard<SpinLock> hold(h->fModel);
    r = h->OnCommand(session, code, record, &err);
  }
  if (errOut) std::memcpy(errOut, &err, 4);
  // Commands with context 0 run on the host thread and are left out. That leaves one writer, so a
  // plain load and store is enough in place of an atomic addition.
  if (context != 0)
    h->fCallbackTicks.store(h->fCallbackTicks.load(std::memory_order_relaxed) + (Ticks() - t0),
                            std::memory_order_relaxed);
  return r;
}

int32_t Host::OnCommand(int32_t session, int32_t code, void* rec, int32_t* err) {
  if (session < 1 || static_cast<std::size_t>(session) > fCalls.size()) return kFailed;
  const int32_t index = session - 1;
  Call& call = fCalls[static_cast<std::size_t>(index)];
  const uint32_t size = rec ? U32(rec, 0) : 0;
  auto* r = static_cast<uint8_t*>(rec);
  // Records carry their size in the first four bytes; one that is missing or too short is refused
  // before its fields are touched.
  auto needs = [&](uint32_t min) { return rec != nullptr && size >= min; };
  if ((code & 0xFFFF0000) == cmd::kTariffFamily) return needs(4) ? OnTariff(call, code, rec) : kFailed;
  const int64_t now = NowNs();
  switch (code) {
    case cmd::kClosed: ++fClosed; return kOk;
    case cmd::kParameter: {
      if (!needs(kParRecordSize)) return kFailed;
      const int32_t id = I32(rec, kParId);
      // The record holds the buffer's address in 32 bits, widened here to the size of a pointer.
      auto* buffer = reinterpret_cast<char*>(static_cast<uintptr_t>(U32(rec, kParBuffer)));
      const uint32_t room = U32(rec, kParSize);
      for (const auto& [n, v] : kIntParameters)
        if (n == id) {
          std::memcpy(buffer, &v, std::min<uint32_t>(room, 4));
          return kOk;
        }
      *err = kErrNotAnswered;
      return kFailed;
    }
    case cmd::kSetTimer: {
      if (!needs(kTimerRecordSize)) return kFailed;
      // The new id goes back in the caller's record; the plug-in names the timer by it when
      // killing it, and the timer's events carry it.
      const int32_t id = fNextTimer++;
      SetU32(rec, kTimerId, static_cast<uint32_t>(id));
      const uint32_t interval = U32(rec, kTimerInterval);
      const int64_t due = now + static_cast<int64_t>(std::max<uint32_t>(interval, 1)) * 1000000;
      fTimers[id] = Timer{index, interval, r[kTimerPeriodic] != 0, due};
      Schedule(due, Act::Timer, id);
      return kOk;
    }
    case cmd::kKillTimer:
      if (!needs(kTimerRecordSize)) return kFailed;
      // An unknown id is no error, which the marker events depend on: their timer was never in the
      // table.
      fTimers.erase(I32(rec, kTimerId));
      return kOk;
    case cmd::kRelease:
    case cmd::kDisconnect: {
      if (!needs(kLineRecordSize)) return kFailed;
      Node* n = NodeOf(I32(rec, kLineNode));
      if (!n) return kFailed;
      // Both ends are unlinked, or the other leg would keep pointing at one that has left.
      if (Node* other = NodeOf(n->peer)) other->peer = -1;
      n->peer = -1;
      // The talk ends with the outgoing leg only; dropping the caller's leg does not change the
      // count.
      if (n->out && call.talking) {
        call.talking = false;
        --fTalking;
      }
      if (code == cmd::kRelease) {
        n->released = true;
        ++n->playSeq;
      }
      return kOk;
    }
    case cmd::kHold: {
      if (!needs(kLineRecordSize)) return kFailed;
      const int32_t id = I32(rec, kLineNode);
      Node* n = NodeOf(id);
      if (!n || n->released) return kFailed;
      ++n->playSeq;  // stops what plays
      // Cuts off the time still to be played, so the next prompt starts at once instead of after
      // the stopped one.
      n->playEnd = now;
      Schedule(now, Act::Held, id);
      // Holding one of two connected legs separates them: the other is held too.
      if (Node* other = NodeOf(n->peer)) {
        other->peer = -1;
        ++other->playSeq;
        other->playEnd = now;
        if (!other->released) Schedule(now, Act::Held, n->peer);
      }
      n->peer = -1;
      return kOk;
    }
    case cmd::kPlayVoice: {
      if (!needs(kLineRecordSize)) return kFailed;
      const int32_t id = I32(rec, kLineNode);
      Node* n = NodeOf(id);
      if (!n || n->released) return kFailed;
      int64_t items = 0;
      // The record has 32 slots of 16 bits, and 0xFFFF marks an unused one.
      for (int i = 0; i < 32; ++i) {
        uint16_t v;
        std::memcpy(&v, r + kLineItems + 2 * i, 2);
        items += v != 0xFFFF;
      }
      // A prompt is appended to what is still playing: three items of 500 ms with 700 ms left end
      // in 2200 ms. With no items it ends together with what plays, or now.
      n->playEnd = std::max(now, n->playEnd) + items * fConfig.itemMs * 1000000;
      Schedule(n->playEnd, Act::PromptEnd, id, r[kLineMode], n->playSeq);
      return kOk;
    }
    case cmd::kConnect: {
      if (!needs(kLineRecordSize)) return kFailed;
      const int32_t a = I32(rec, kLineNode), b = I32(rec, kLineSecond);
      Node *na = NodeOf(a), *nb = NodeOf(b);
      if (!na || !nb) return kFailed;
      na->peer = b;
      nb->peer = a;
      // Connecting again while already talking must not count the call twice.
      if (!call.talking) {
        call.talking = true;
        ++fTalking;
        // From here the talker's script is over, even if steps were left.
        if (call.talker) Settle(call, index);
      }
      Schedule(now, Act::Connection, a, b);
      return kOk;
    }
    case cmd::kMakeCall: {
      if (!needs(kMakeCallSize)) return kFailed;
      Node& out = fNodes[static_cast<std::size_t>(2 * index + 2)];
      out.released = false;
      out.peer = -1;
      out.playEnd = now;
      std::memcpy(call.makeCall, rec, kMakeCallSize);
      SetI32(call.makeCall, kMcResult, 0);
      SetI32(call.makeCall, kMcError, 0);
      SetI32(call.makeCall, kMcOutNode, 2 * index + 2);
      // The call is only pending when this returns; the rest follows as events: the result after
      // 300 ms, dialling after 400 ms and, with ringMs at 2000, the answer after 2400 ms.
      Schedule(now + 300 * 1000000LL, Act::MakeCallDone, index);
      Schedule(now + 400 * 1000000LL, Act::Dialing, index);
      Schedule(now + (400 + static_cast<int64_t>(fConfig.ringMs)) * 1000000, Act::OutAnswer, index);
      return kPending;
    }
    case cmd::kQueueEnter:
    case cmd::kQueueGetPlace:
    case cmd::kQueueLeave: {
      if (!needs(kQueueRecordSize)) return kFailed;
      if (code == cmd::kQueueEnter) call.queued = true;
      // Asking for the place or leaving without having entered is an error; entering has just set
      // the flag.
      if (!call.queued) {
        *err = kErrNotInQueue;
        return kFailed;
      }
      SetI32(rec, kQueuePlace, 0);  // every call is admitted at once
      if (code == cmd::kQueueLeave) call.queued = false;
      return kOk;
    }
    default: return kOk;  // the log, debug data, answer and the rest: taken
  }
}

// The tariff service answers at once, into the request's record: every PIN
// is good, every number keeps its digits, an hour of talk is granted.
int32_t Host::OnTariff(Call& call, int32_t code, void* rec) {
  const uint32_t size = U32(rec, 0);
  // Handled ahead of the header check because this record is judged by its own, different size.
  if (code == tar::kProcessingTime) {
    if (size >= tar::kProcTimeMs + 4) SetI32(rec, tar::kProcTimeMs, 15);
    return kOk;
  }
  if (size < tar::kHeaderSize) return kFailed;
  SetI32(rec, tar::kProcTime, 15);
  const double now = DayNow();
  constexpr int32_t kGrant = 3600;
  switch (code) {
    case tar::kOpenSession:
      if (size < tar::kOpenSessionSize) return kFailed;
      // Derived from the call's session, so no two calls share a tariff session: call session 1
      // gets 257.
      SetI64(rec, tar::kSession, 0x100 + call.session);
      SetI32(rec, tar::kOpenAccount, 0);
      return kOk;
    case tar::kAccountInfo:
      if (size < tar::kAccountInfoSize) return kFailed;
      SetI64(rec, tar::kInfoBalance, 1000LL * 10000);
      SetI32(rec, tar::kInfoCurrency, 643);
      SetI32(rec, tar::kInfoKind, 1);
      static_cast<uint8_t*>(rec)[tar::kInfoLastValid] = 0;
      return kOk;
    case tar::kCreateMTRService:
      if (size < tar::kCreateMTRServiceSize) return kFailed;
      call.serviceId = fNextService++;
      SetI32(rec, tar::kMtrServiceId, call.serviceId);
      SetI32(rec, tar::kMtrFixPeriod, 60);
      // The time limit is in days: 3600 / 86400 puts it one twenty-fourth of a day ahead.
      SetF64(rec, tar::kMtrTermTime, now + kGrant / 86400.0);
      SetI32(rec, tar::kMtrAmount, kGrant);
      return kOk;
    case tar::kStartService:
      if (size < tar::kStartServiceSize) return kFailed;
      SetF64(rec, tar::kStartTermTime, now + kGrant / 86400.0);
      SetI32(rec, tar::kStartMaxDur, kGrant);
      return kOk;
    case tar::kFixService:
      if (size < tar::kFixServiceSize) return kFailed;
      SetF64(rec, tar::kFixTermTime, now + kGrant / 86400.0);
      // The limit counts from the start of the talk, so the seconds already used are added: after
      // 120 seconds it becomes 3720, and every fix moves it ahead again.
      SetI32(rec, tar::kFixMaxDur, I32(rec, tar::kFixSeconds) + kGrant);
      return kOk;
    case tar::kCloseService:
      if (size < tar::kCloseServiceSize) return kFailed;
      SetI64(rec, tar::kClosePayment, 0);
      SetI32(rec, tar::kCloseCurrency, 643);
      return kOk;
    // These get the processing time in the header and nothing else; their other fields go back as
    // they came.
    default: return kOk;  // authorisation, number conversion, closing the session
  }
}

}  // namespace lat
