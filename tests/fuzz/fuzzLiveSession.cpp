// Fuzz target "live session": one input drives the ten exports the way a host
// does. The input is a stream of actions (open, call, digits, events, waits
// in virtual time, hang-ups, closes, queries, host parameters, ...); an
// "answers" action queues bytes that decide how the host answers the next
// commands (result, error code, fields written back, late or missing
// replies). Without queued answers the host answers soundly: timers run,
// held nodes and ended prompts are reported, dial-outs complete and are
// answered, the tariff service says yes, redirects reach another session.
// Every input ends with a close of every session, the shutdown broadcast and
// autoFinalize. Checked inside the target, beside the sanitizers:
//   - no export writes past the size the host gave it;
//   - every session ends (sends its closing notice) once the host has closed
//     it and answered everything, whatever timers the host refused or lost
//     but its one-second tick;
//   - every tariff session and every billed service is closed at most once;
//   - no command but TarAuthorize, and no debug text, carries the PIN;
//   - no command comes from a session after its closing notice.
// The record offsets are the host side's own (tools/wire/wireRecords.h).
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/wire/wireRecords.h"

// The plug-in's exports and the test build's clock, declared as the host
// sees them.
extern "C" {
void HOST_STDCALL autoInitialize();
void HOST_STDCALL autoFinalize();
int32_t HOST_STDCALL autoEnumScenarios(void* entries, uint32_t* count, int32_t* errOut);
int32_t HOST_STDCALL autoGetScenarioDefaults(const char* name, char* buffer, uint32_t* size, int32_t* errOut);
int32_t HOST_STDCALL autoGetScenarioDebugData(const char* name, char* buffer, uint32_t* size, int32_t* errOut);
int32_t HOST_STDCALL autoGetPerformanceInfo(void* record, int32_t* errOut);
int32_t HOST_STDCALL autoOpenSession(uint32_t* session, int32_t number, const char* name, const char* params,
                                     hs::CommandCallback callback, int32_t* errOut);
int32_t HOST_STDCALL autoOpenSessionEx(uint32_t* session, int32_t number, const char* name, const char* params,
                                       hs::CommandCallback callback, int32_t reserved, int32_t* errOut);
int32_t HOST_STDCALL autoProcessMessage(int32_t number, int32_t code, void* record, int32_t context, int32_t tag,
                                        int32_t* errOut);
int32_t HOST_STDCALL autoGetSessionInfo(int32_t number, char* buffer, int32_t* size, int32_t* errOut);
void HOST_STDCALL pincallTestSetClock(int32_t baseDay, int32_t millisecondsHigh, uint32_t millisecondsLow);
int32_t HOST_STDCALL pincallTestWaitIdle(uint32_t timeoutMs);
}

namespace {

using Bytes = std::vector<uint8_t>;
using namespace hs;

constexpr int kSessions = 4;         // session numbers 1..4
constexpr int32_t kBaseDay = 45000;  // 15 March 2023
constexpr int64_t kStartMs = 10 * 3600 * 1000;
constexpr unsigned kIdleTimeoutMs = 20000;
constexpr int kMaxDeliveriesPerStep = 400;
constexpr int64_t kEndPhaseMs = 15 * 60 * 1000;
constexpr std::size_t kGuard = 64;
constexpr uint8_t kCanary = 0xCD;

// PINCALL_FUZZ_TRACE=1 prints every message and command: to read a finding.
bool Tracing() {
  static const bool on = std::getenv("PINCALL_FUZZ_TRACE") != nullptr;
  return on;
}

[[noreturn]] void Broken(const std::string& rule) {
  std::fprintf(stderr, "live session: broken rule: %s\n", rule.c_str());
  std::abort();
}

// The input, read from the front; past its end every read gives zeros.
class Tape {
 public:
  Tape(const uint8_t* d, std::size_t n) : fData(d), fSize(n) {}
  bool Empty() const { return fPos >= fSize; }
  uint8_t U8() { return fPos < fSize ? fData[fPos++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(U8() | (U8() << 8)); }
  uint32_t U32() { return static_cast<uint32_t>(U16()) | (static_cast<uint32_t>(U16()) << 16); }
  Bytes Take(std::size_t n) {
    n = std::min(n, fSize - std::min(fPos, fSize));
    Bytes b(fData + fPos, fData + fPos + n);
    fPos += n;
    return b;
  }

 private:
  const uint8_t* fData;
  std::size_t fSize;
  std::size_t fPos = 0;
};

struct Session {
  bool open = false;   // autoOpenSession answered OK
  bool ended = false;  // the closing notice arrived
  // The host refused its one-second tick, or lost it (answered with an id it
  // never fires): it may wait for ever. Any other wait whose timer the host
  // refused or lost falls due at that tick.
  bool tickLost = false;
  bool closedByHost = false;
  int32_t callNode = -1, outNode = -1;
};

struct Timer {
  int32_t session;
  uint32_t interval;
  bool periodic;
  int64_t due;
};

struct Scheduled {
  int64_t due;
  uint64_t seq;
  int32_t session;
  int32_t code;
  Bytes record;
  int32_t node;  // a held event cancelled by a newer play or hold on the node carries it; else -1
  uint64_t playId;
};

enum class Callee : uint8_t { Answers, Busy, NoAnswer, Refused, LineError, AnswersLate, Count };

// A size field may lie, but the host's memory holds what it claims up to a
// bound: the plug-in copies a queued record by its size field, and a claim
// beyond the memory the host owns is outside what any host could send.
constexpr uint32_t kLargestRecord = 65536;
void Honest(Bytes& r) {
  if (r.size() < 4) r.resize(4);
  uint32_t claim = U32(r.data(), 0);
  if (claim > kLargestRecord) {
    claim = static_cast<uint32_t>(r.size());
    SetU32(r.data(), 0, claim);
  }
  if (claim > r.size()) r.resize(claim);
}

const char* const kScenarioNames[] = {"Default Scenario", "DEFAULT SCENARIO", "default scenario", "",
                                      "No Such Scenario"};

// Parameter texts the operator might configure; the input adds lines.
const char* const kParamTemplates[] = {
    // One text each, written over lines (the parentheses say so to the compiler).
    ("DBIndex=0\r\nLanguage=-1\r\nAutoServ0=0\r\nRepeatCount=2\r\nMaxPINErrors=3\r\nMaratory=0\r\nDefaultTO=30\r\n"
     "FirstPINTO=30\r\nEnterPINTO=30\r\nNumberTO=30\r\nExtRedirOnWrongPIN=0\r\nExtRedirOnPinTO=0\r\n"
     "ExtRedirectionTO=60\r\n"),
    ("DBIndex=1\nLanguage=1\nAutoServ0=1\nRepeatCount=1\nMaxPINErrors=1\nDefaultTO=5\nFirstPINTO=5\nEnterPINTO=5\n"
     "NumberTO=5\nExtRedirOnWrongPIN=1\nExtRedirOnPinTO=1\nExtRedirectionTO=5\n"),
    "Language=2\nMaratory=150\nConOnDigit=1\nUser.Greeting=1\nSystem.Line=7\n",
    "",
};

class Host {
 public:
  static Host* gCurrent;

  explicit Host(Tape& tape) : fTape(tape) { gCurrent = this; }
  ~Host() { gCurrent = nullptr; }

  void Run();

  static int32_t HOST_STDCALL Callback(uint32_t handle, int32_t session, int32_t code, void* record, int32_t context,
                                       int32_t tag, int32_t* errOut) {
    return gCurrent->Command(handle, session, code, record, errOut);
  }

 private:
  // ---- The host's answers to commands.
  int32_t Command(uint32_t handle, int32_t number, int32_t code, void* record, int32_t* errOut);
  int32_t SoundAnswer(Session* s, int32_t number, int32_t code, uint8_t* r, uint32_t size, int32_t* errOut,
                      bool& schedulable);
  int32_t TariffAnswer(int32_t code, uint8_t* r, uint32_t size);
  void NoteOutput(int32_t code, const uint8_t* r, uint32_t size);

  // ---- Actions.
  void Step();
  void Open(int32_t number, const std::string& name, const std::string& params, bool ex, bool atPageEnd);
  void Submit(int32_t number, int32_t code, const Bytes* record);
  void Deliver(int32_t number, int32_t code, Bytes record) { Submit(number, code, &record); }
  void DrainDue();
  void Advance(int64_t ms);
  void Schedule(int64_t delay, int32_t session, int32_t code, Bytes record, int32_t node = -1, uint64_t playId = 0);
  void SetClock() { pincallTestSetClock(kBaseDay, static_cast<int32_t>(fNow >> 32), static_cast<uint32_t>(fNow)); }
  void WaitIdle();
  void Info(int32_t number, int32_t size);
  void Query(uint8_t which, uint32_t size, uint8_t name);
  void EndPhase();
  bool AllEnded() const;
  void RunUntilAllEnded();
  void CheckPins() const;
  Session* Find(int32_t number) { return number >= 1 && number <= kSessions ? &fSessions[number] : nullptr; }
  static int32_t NumberOf(uint8_t b) { return b % kSessions + 1; }
  int32_t FreeNumber() const {
    for (int n = 1; n <= kSessions; ++n)
      if (!fSessions[n].open || fSessions[n].ended) return n;
    return -1;
  }
  void Input(const Bytes& b) { fInputs.append(reinterpret_cast<const char*>(b.data()), b.size()); }
  void Input(const std::string& s) {
    fInputs += s;
    fInputs += '\n';
  }
  const char* PageEndText(const std::string& s, int slot);

  Tape& fTape;
  Session fSessions[kSessions + 1];
  int64_t fNow = kStartMs;
  uint64_t fSeq = 0;
  std::vector<Scheduled> fSchedule;
  std::map<uint32_t, Timer> fTimers;
  uint32_t fNextTimer = 1;
  int32_t fNextNode = 100;
  int64_t fNextTarSession = 0x51000;
  uint32_t fNextService = 0x7100;
  uint32_t fNextRedirect = 1;
  uint64_t fNextPlay = 1;
  std::map<int32_t, uint64_t> fPlayOnNode;       // node -> the play whose end is awaited
  std::map<uint32_t, int32_t> fRedirectSender;   // redirect id -> sending session
  std::set<std::pair<int32_t, int32_t>> fQueue;  // (key, session)
  std::map<int32_t, Bytes> fParams;              // host parameters by number
  std::deque<uint8_t> fAnswers;                  // queued answer bytes
  std::vector<Scheduled> fNever;                 // replies held back until forced
  Callee fCallee = Callee::Answers;
  bool fEndPhase = false;
  int32_t fOpening = -1;  // the session number being opened, before its handle is known
  // Invariant bookkeeping.
  std::map<int64_t, int> fTarSessionCloses;  // sessions the host opened -> closes accepted
  std::map<uint32_t, int> fServiceCloses;    // services the host created -> closes accepted
  std::set<std::string> fPins;
  // Every key pressed, in order, by call: a call's keys of one step and the
  // next run on (a PIN may be typed over two).
  std::map<int32_t, std::string> fDigits;
  // Tariff sessions an answer named again: written over an open's answer,
  // where this host had put a new one. Closing such a one twice is the
  // host's doing.
  std::set<int64_t> fTarSessionsNamedAgain;
  std::string fInputs;  // every byte the input supplied other than digits
  std::vector<std::string> fOutputs;
};

Host* Host::gCurrent = nullptr;

// ---- Guarded memory: a caller's buffer followed by canary bytes, and texts
// whose terminator is the last readable byte before an unreadable page.
struct Guarded {
  explicit Guarded(std::size_t n) : bytes(n + kGuard, kCanary), size(n) {}
  char* data() { return reinterpret_cast<char*>(bytes.data()); }
  void Check(const char* what) const {
    for (std::size_t i = size; i < bytes.size(); ++i)
      if (bytes[i] != kCanary) Broken(std::string(what) + " wrote past the caller's size " + std::to_string(size));
  }
  std::vector<uint8_t> bytes;
  std::size_t size;
};

const char* Host::PageEndText(const std::string& s, int slot) {
  static uint8_t* pages[2] = {nullptr, nullptr};
  const long page = sysconf(_SC_PAGESIZE);
  if (pages[slot] == nullptr) {
    void* m = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) Broken("no memory for page-end texts");
    pages[slot] = static_cast<uint8_t*>(m);
    mprotect(pages[slot] + page, page, PROT_NONE);
  }
  const std::size_t n = std::min<std::size_t>(std::strlen(s.c_str()), page - 1);
  char* start = reinterpret_cast<char*>(pages[slot] + page - n - 1);
  std::memcpy(start, s.data(), n);
  start[n] = 0;
  return start;
}

void Host::WaitIdle() {
  if (pincallTestWaitIdle(kIdleTimeoutMs) != 1)
    Broken("the worker did not finish its messages within " + std::to_string(kIdleTimeoutMs / 1000) + " s");
}

void Host::Submit(int32_t number, int32_t code, const Bytes* record) {
  int32_t err = -1;
  SetClock();
  if (Tracing())
    std::fprintf(stderr, "%9.3f event  %d %08X size %zu\n", fNow / 1000.0, number, code, record ? record->size() : 0);
  autoProcessMessage(number, code, record ? const_cast<uint8_t*>(record->data()) : nullptr, 0, 0, &err);
  WaitIdle();
}

void Host::Schedule(int64_t delay, int32_t session, int32_t code, Bytes record, int32_t node, uint64_t playId) {
  fSchedule.push_back({fNow + std::max<int64_t>(delay, 0), fSeq++, session, code, std::move(record), node, playId});
}

// Everything due now, in order; what it causes joins the queue.
void Host::DrainDue() {
  for (int n = 0; n < kMaxDeliveriesPerStep; ++n) {
    auto it = std::min_element(fSchedule.begin(), fSchedule.end(), [](const Scheduled& a, const Scheduled& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    if (it == fSchedule.end() || it->due > fNow) return;
    Scheduled s = std::move(*it);
    fSchedule.erase(it);
    if (s.playId != 0) {
      auto p = fPlayOnNode.find(s.node);
      if (p == fPlayOnNode.end() || p->second != s.playId) continue;  // a newer play or hold replaced it
      fPlayOnNode.erase(p);
    }
    if (s.code == 0 && s.session < 0) {
      // The receiving session of a redirect is opened before its arrival event.
      Open(-s.session, "Default Scenario", kParamTemplates[0], false, false);
      continue;
    }
    if (s.code == evt::kRedirectInit && s.record.size() >= kRdNode + 4)
      if (Session* t = Find(s.session)) t->callNode = I32(s.record.data(), kRdNode);
    Deliver(s.session, s.code, std::move(s.record));
  }
}

// Virtual time moves on: timers fire and scheduled events arrive in order;
// at a tie the scheduled event goes first.
void Host::Advance(int64_t ms) {
  const int64_t until = fNow + ms;
  const int64_t bound = kMaxDeliveriesPerStep + ms / 100;
  for (int64_t n = 0; n < bound; ++n) {
    DrainDue();
    int64_t next = INT64_MAX;
    uint32_t timer = 0;
    for (const auto& s : fSchedule) next = std::min(next, s.due);
    for (const auto& [id, t] : fTimers)
      if (t.due < next) {
        next = t.due;
        timer = id;
      }
    if (next > until) break;
    fNow = std::max(fNow, next);
    if (timer != 0) {
      const Timer t = fTimers[timer];
      if (t.periodic) fTimers[timer].due = fNow + std::max<uint32_t>(t.interval, 1);
      else fTimers.erase(timer);
      Bytes r(kTimerEventSize, 0);
      SetU32(r.data(), 0, kTimerEventSize);
      SetU32(r.data(), 4, timer);
      Deliver(t.session, evt::kTimer, std::move(r));
    }
  }
  fNow = std::max(fNow, until);
  SetClock();
}

void Host::NoteOutput(int32_t code, const uint8_t* r, uint32_t size) {
  if (code == tar::kAuthorize) {
    if (r != nullptr && size >= tar::kAuthCredOffset + 4) {
      const uint32_t off = U32(r, tar::kAuthCredOffset), len = U32(r, tar::kAuthCredLength);
      if (off < size && len > 0) {
        std::string pin;
        for (uint32_t i = off; i < size && i < off + len && r[i] != 0 && pin.size() < 64; ++i)
          pin += static_cast<char>(r[i]);
        if (pin.size() >= 5) fPins.insert(pin);
      }
    }
    return;
  }
  if (r != nullptr) fOutputs.emplace_back(reinterpret_cast<const char*>(r), size);
}

int32_t Host::TariffAnswer(int32_t code, uint8_t* r, uint32_t size) {
  auto fits = [&](uint32_t off, uint32_t width) { return size >= off + width; };
  if (code == tar::kProcessingTime) {
    if (fits(tar::kProcTimeMs, 4)) SetI32(r, tar::kProcTimeMs, 5);
    return kOk;
  }
  if (!fits(tar::kHeaderSize, 0)) return kFailed;
  SetI32(r, tar::kResult, 0);
  SetI32(r, tar::kFailed, 0);
  SetI32(r, tar::kProcTime, 5);
  switch (code) {
    case tar::kOpenSession:
      SetI64(r, tar::kSession, fNextTarSession);
      fTarSessionCloses[fNextTarSession] = 0;
      ++fNextTarSession;
      if (fits(tar::kOpenAccount, 4)) SetI32(r, tar::kOpenAccount, 77);
      break;
    case tar::kAccountInfo:
      if (fits(tar::kInfoLastCurrency, 4)) {
        SetI64(r, tar::kInfoBalance, 1234500);
        SetI32(r, tar::kInfoCurrency, 643);
        SetI32(r, tar::kInfoKind, 1);
        r[tar::kInfoLastValid] = 1;
        SetF64(r, tar::kInfoLastTime, kBaseDay - 3 + 0.5);
        SetI64(r, tar::kInfoLastPayment, 15000);
        SetI32(r, tar::kInfoLastCurrency, 643);
      }
      break;
    case tar::kCreateMTRService:
      if (fits(tar::kMtrAmount, 4)) {
        fServiceCloses[fNextService] = 0;
        SetU32(r, tar::kMtrServiceId, fNextService++);
        SetI32(r, tar::kMtrFixPeriod, 60);
        SetF64(r, tar::kMtrTermTime, kBaseDay + (fNow + 600000) / 86400000.0);
        SetI32(r, tar::kMtrAmount, 600);
      }
      break;
    case tar::kStartService:
      if (fits(tar::kStartMaxDur, 4)) {
        SetF64(r, tar::kStartTermTime, kBaseDay + (fNow + 600000) / 86400000.0);
        SetI32(r, tar::kStartMaxDur, 600);
      }
      break;
    case tar::kFixService:
      if (fits(tar::kFixMaxDur, 4)) {
        SetF64(r, tar::kFixTermTime, kBaseDay + (fNow + 600000) / 86400000.0);
        SetI32(r, tar::kFixMaxDur, 600);
      }
      break;
    default: break;
  }
  return kOk;
}

int32_t Host::SoundAnswer(Session* s, int32_t number, int32_t code, uint8_t* r, uint32_t size, int32_t* errOut,
                          bool& schedulable) {
  auto fits = [&](uint32_t off, uint32_t width) { return r != nullptr && size >= off + width; };
  schedulable = false;
  if ((code & 0xFFFF0000) == 0x20040000) {
    schedulable = true;
    return TariffAnswer(code, r, size);
  }
  switch (code) {
    case cmd::kParameter: {
      if (!fits(kParSize, 4)) return kFailed;
      auto it = fParams.find(I32(r, kParId));
      if (it == fParams.end()) {
        if (errOut) *errOut = kErrNotAnswered;
        return kFailed;
      }
      auto* dest = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(U32(r, kParBuffer)));
      const uint32_t room = U32(r, kParSize);
      // The host writes within the size it was given.
      const std::size_t n = std::min<std::size_t>(room, it->second.size());
      if (dest != nullptr && n > 0) std::memcpy(dest, it->second.data(), n);
      return kOk;
    }
    case cmd::kRedirectList: {
      Bytes l(kRlEntries + 2 * kRlEntrySize, 0);
      SetU32(l.data(), 0, static_cast<uint32_t>(l.size()));
      SetU32(l.data(), kRlCount, 2);
      SetI32(l.data(), kRlEntries + 4, 1);
      SetI32(l.data(), kRlEntries + 8, 0);
      SetI32(l.data(), kRlEntries + kRlEntrySize + 4, 2);
      SetI32(l.data(), kRlEntries + kRlEntrySize + 8, 5);
      Schedule(0, number, evt::kRedirectList, std::move(l));
      return kOk;
    }
    case cmd::kRedirect: {
      if (!fits(kRdRedirectId, 4)) return kFailed;
      int32_t target = -1;
      for (int n = 1; n <= kSessions; ++n)
        if (n != number && fSessions[n].open && !fSessions[n].ended) target = n;
      Bytes copy(r, r + size);
      const uint32_t id = fNextRedirect++;
      SetU32(copy.data(), kRdRedirectId, id);
      fRedirectSender[id] = number;
      if (target < 0) {
        // A receiving session is opened for the call first (negative number: open on the next step).
        target = FreeNumber();
        if (target < 0) return kFailed;
        Schedule(0, -target, 0, {});
      }
      Schedule(0, target, evt::kRedirectInit, std::move(copy));
      return kOk;
    }
    case cmd::kConfirmRedirect: {
      if (!fits(kRcRedirectId, 4)) return kFailed;
      auto it = fRedirectSender.find(U32(r, kRcRedirectId));
      if (it == fRedirectSender.end()) return kFailed;
      Bytes c(kConfirmSize, 0);
      SetU32(c.data(), 0, kConfirmSize);
      c[kRcOutcome] = r[kRcOutcome];
      Schedule(0, it->second, evt::kRedirectConfirm, std::move(c));
      if (r[kRcOutcome] != 0 && s != nullptr) {
        if (Session* from = Find(it->second)) from->callNode = -1;
      }
      fRedirectSender.erase(it);
      return kOk;
    }
    case cmd::kSetTimer: {
      if (!fits(kTimerId, 4)) return kFailed;
      const uint32_t id = fNextTimer++;
      SetU32(r, kTimerId, id);
      const uint32_t interval = U32(r, kTimerInterval);
      fTimers[id] = Timer{number, interval, r[kTimerPeriodic] != 0, fNow + std::max<uint32_t>(interval, 1)};
      return kOk;
    }
    case cmd::kKillTimer: {
      if (!fits(kTimerId, 4)) return kFailed;
      return fTimers.erase(U32(r, kTimerId)) ? kOk : kFailed;
    }
    case cmd::kHold:
    case cmd::kPlayVoice: {
      if (!fits(kLineNode, 4)) return kFailed;
      const int32_t node = I32(r, kLineNode);
      const uint64_t play = fNextPlay++;
      fPlayOnNode[node] = play;
      Bytes h(kLineEventSize, 0);
      SetU32(h.data(), 0, kLineEventSize);
      SetI32(h.data(), kLineNode, node);
      if (code == cmd::kHold) {
        Schedule(0, number, evt::kHeld, std::move(h), node, play);
      } else if (fits(kLineMode, 1) && r[kLineMode] == 1) {
        int items = 0;
        for (int i = 0; i < 32; ++i) items += (r[kLineItems + 2 * i] & r[kLineItems + 2 * i + 1]) != 0xFF;
        Schedule(1000 * items, number, evt::kHeld, std::move(h), node, play);
      }
      return kOk;
    }
    case cmd::kRelease:
      if (fits(kLineNode, 4)) fPlayOnNode.erase(I32(r, kLineNode));
      return kOk;
    case cmd::kMakeCall: {
      if (!fits(kMcOutNode, 4)) return kFailed;
      schedulable = true;
      if (fCallee == Callee::Refused) {
        if (errOut) *errOut = kErrNoFreeLines;
        return kFailed;
      }
      const int32_t out = fNextNode++;
      SetI32(r, kMcOutNode, out);
      if (s != nullptr) s->outNode = out;
      Bytes line(kLineEventSize, 0);
      SetU32(line.data(), 0, kLineEventSize);
      SetI32(line.data(), kLineNode, out);
      switch (fCallee) {
        case Callee::Answers: Schedule(2000, number, evt::kAnswer, line); break;
        case Callee::AnswersLate: Schedule(50000, number, evt::kAnswer, line); break;
        case Callee::Busy: Schedule(1500, number, evt::kBusy, line); break;
        case Callee::LineError: {
          Bytes e = line;
          SetI32(e.data(), kLineSecond, 0x4000050);
          Schedule(1000, number, evt::kNodeError, std::move(e));
          break;
        }
        case Callee::NoAnswer: break;  // the scenario's time-out ends it
        case Callee::Refused:          // refused above
        case Callee::Count: break;
      }
      Schedule(500, number, evt::kDialing, std::move(line));
      return kPending;
    }
    case cmd::kConnect: {
      if (!fits(kLineSecond, 4)) return kFailed;
      Bytes c(kLineEventSize, 0);
      SetU32(c.data(), 0, kLineEventSize);
      SetI32(c.data(), kLineNode, I32(r, kLineNode));
      SetI32(c.data(), kLineSecond, I32(r, kLineSecond));
      Schedule(0, number, evt::kConnection, std::move(c));
      return kOk;
    }
    case cmd::kQueueEnter:
    case cmd::kQueueGetPlace:
    case cmd::kQueueLeave: {
      if (!fits(kQueuePlace, 4)) return kFailed;
      const std::pair<int32_t, int32_t> member{I32(r, kQueueKey), number};
      const bool in = fQueue.count(member) != 0;
      if (code == cmd::kQueueEnter) fQueue.insert(member);
      else if (!in) {
        if (errOut) *errOut = kErrNotInQueue;
        return kFailed;
      }
      if (code == cmd::kQueueLeave) fQueue.erase(member);
      SetI32(r, kQueuePlace, 0);
      return kOk;
    }
    default: return kOk;
  }
}

int32_t Host::Command(uint32_t handle, int32_t number, int32_t code, void* record, int32_t* errOut) {
  (void)handle;
  Session* s = Find(number);
  if (s == nullptr)
    Broken("a command " + std::to_string(code) + " for session number " + std::to_string(number) +
           " the host never opened");
  if (number != fOpening && (!s->open || s->ended))
    Broken("command " + std::to_string(code) + " from session " + std::to_string(number) + " after its end");
  auto* r = static_cast<uint8_t*>(record);
  const uint32_t size = r != nullptr ? U32(r, 0) : 0;
  NoteOutput(code, r, size);
  if (errOut != nullptr) *errOut = kErrNone;

  if (code == cmd::kClosed) {
    if (s->ended) Broken("session " + std::to_string(number) + " sent its closing notice twice");
    s->ended = true;
    for (auto it = fTimers.begin(); it != fTimers.end();)
      it = it->second.session == number ? fTimers.erase(it) : std::next(it);
    return kOk;
  }

  // What the input says about this answer: result, error, fields, timing.
  uint8_t how = 0;
  if (!fEndPhase && !fAnswers.empty()) {
    how = fAnswers.front();
    fAnswers.pop_front();
  }
  auto next = [&]() -> uint8_t {
    if (fAnswers.empty()) return 0;
    const uint8_t b = fAnswers.front();
    fAnswers.pop_front();
    return b;
  };
  bool schedulable = false;
  const uint32_t timersBefore = fNextTimer;
  const int64_t tarSessionBefore = fNextTarSession;
  int32_t result = SoundAnswer(s, number, code, r, size, errOut, schedulable);
  static const int32_t kErrors[] = {kErrNone,       kErrBusy,        kErrNoFreeLines, kErrBadNumber,
                                    kErrNotInQueue, kErrNotAnswered, kErrException,   0x7FFFFFFF};
  switch (how & 7) {
    case 0: break;
    case 1: result = kOk; break;
    case 2: result = kPending; break;
    case 3: result = kFailed; break;
    case 4: result = kException; break;
    case 5: result = static_cast<int32_t>(next()) - 128; break;
    case 6: result = schedulable ? kPending : result; break;  // held back: the reply comes only when forced
    default: break;
  }
  if ((how & 7) >= 2 && (how & 7) <= 5 && errOut != nullptr) *errOut = kErrors[(how >> 3) & 7];
  if ((how & 0x40) && r != nullptr) {
    // Fields the host writes back, anywhere inside the record it was given.
    const int patches = next() % 5;
    for (int p = 0; p < patches; ++p) {
      const uint32_t off = (next() | (next() << 8)) % std::max<uint32_t>(size, 1);
      const uint8_t width = (next() % 3 == 0) ? 1 : (next() % 2 ? 4 : 8);
      for (uint8_t k = 0; k < width && off + k < size && off + k >= 4; ++k) r[off + k] = next();
    }
  }
  if (code == tar::kOpenSession && fNextTarSession != tarSessionBefore && r != nullptr && size >= tar::kSession + 8 &&
      I64(r, tar::kSession) != tarSessionBefore)
    fTarSessionsNamedAgain.insert(I64(r, tar::kSession));
  // A timer id written over after it was given names no timer this host fires.
  const bool periodic = code == cmd::kSetTimer && r != nullptr && size > kTimerPeriodic && r[kTimerPeriodic] != 0;
  if (periodic && (result != kOk || fNextTimer == timersBefore || U32(r, kTimerId) != fNextTimer - 1))
    s->tickLost = true;
  if (Tracing()) {
    std::fprintf(stderr, "%9.3f  cmd   %d %08X size %u -> %d", fNow / 1000.0, number, code, size, result);
    if (code == cmd::kLog && size > kLogLine)
      std::fprintf(stderr, " %.*s", static_cast<int>(size - kLogLine), r + kLogLine);
    std::fprintf(stderr, "\n");
  }

  // A pending tariff request or dial-out gets its reply as an event, now, later or only when forced.
  if (result == kPending && schedulable && r != nullptr) {
    Bytes reply(r, r + size);
    const int32_t replyCode = code == cmd::kMakeCall ? evt::kMakeCallDone : code - tar::kReplyOffset;
    if (code == cmd::kMakeCall && size >= kMcResult + 4) SetI32(reply.data(), kMcResult, 0);
    const int64_t delay = (how & 0x80) ? 100 * static_cast<int64_t>(next()) : 0;
    Scheduled item{fNow + delay, fSeq++, number, replyCode, std::move(reply), -1, 0};
    if ((how & 7) == 6) fNever.push_back(std::move(item));
    else fSchedule.push_back(std::move(item));
  }
  if (result == kOk || result == kPending) {
    if (code == tar::kCloseSession && size >= tar::kSession + 8) {
      auto it = fTarSessionCloses.find(I64(r, tar::kSession));
      if (it != fTarSessionCloses.end() && ++it->second > 1 && !fTarSessionsNamedAgain.count(it->first))
        Broken("tariff session " + std::to_string(it->first) + " closed twice");
    }
    if (code == tar::kCloseService && size >= tar::kCloseServiceId + 4) {
      auto it = fServiceCloses.find(U32(r, tar::kCloseServiceId));
      if (it != fServiceCloses.end() && ++it->second > 1)
        Broken("billed service " + std::to_string(it->first) + " closed twice");
    }
  }
  return result;
}

void Host::Open(int32_t number, const std::string& name, const std::string& params, bool ex, bool atPageEnd) {
  Session& s = fSessions[number];
  if (s.open && !s.ended) return;  // the host numbers its open sessions uniquely
  s = Session{};
  Input(params);
  Input(name);
  const char* n = atPageEnd ? PageEndText(name, 0) : name.c_str();
  const char* p = atPageEnd ? PageEndText(params, 1) : params.c_str();
  uint32_t handle = 0xDEADBEEF;
  int32_t err = -1;
  fOpening = number;
  SetClock();
  const int32_t r = ex ? autoOpenSessionEx(&handle, number, n, p, &Host::Callback, 12345, &err)
                       : autoOpenSession(&handle, number, n, p, &Host::Callback, &err);
  fOpening = -1;
  if (r == kOk) {
    if (handle == 0) Broken("an open answered OK without a handle");
    s.open = true;
    if (s.ended) Broken("session " + std::to_string(number) + " ended while it opened");
  } else {
    if (handle != 0) Broken("a failed open left a handle");
    s = Session{};
    // A session that did not start is not the host's: forget its timers.
    for (auto it = fTimers.begin(); it != fTimers.end();)
      it = it->second.session == number ? fTimers.erase(it) : std::next(it);
  }
  WaitIdle();
}

void Host::Info(int32_t number, int32_t size) {
  Guarded buf(static_cast<std::size_t>(std::max(size, 0)));
  int32_t have = size, err = -1;
  const int32_t r = autoGetSessionInfo(number, buf.data(), &have, &err);
  buf.Check("autoGetSessionInfo");
  if (r == kOk) fOutputs.emplace_back(buf.data(), std::min<std::size_t>(buf.size, std::max(have, 0)));
}

void Host::Query(uint8_t which, uint32_t size, uint8_t nameIndex) {
  const std::string name = kScenarioNames[nameIndex % 5];
  int32_t err = -1;
  switch (which % 4) {
    case 0:
    case 1: {
      Guarded buf(size);
      uint32_t have = size;
      const char* n = (nameIndex & 0x80) ? PageEndText(name, 0) : name.c_str();
      if (which % 4 == 0) autoGetScenarioDefaults(n, buf.data(), &have, &err);
      else autoGetScenarioDebugData(n, buf.data(), &have, &err);
      buf.Check(which % 4 == 0 ? "autoGetScenarioDefaults" : "autoGetScenarioDebugData");
      break;
    }
    case 2: {
      const uint32_t entries = size % 4;
      Guarded buf(entries * 262);
      uint32_t count = entries;
      autoEnumScenarios(entries ? buf.data() : nullptr, &count, &err);
      buf.Check("autoEnumScenarios");
      break;
    }
    default: {
      Guarded buf(std::max<uint32_t>(size % 16, 4));
      SetU32(buf.data(), 0, size % 16);
      autoGetPerformanceInfo(buf.data(), &err);
      buf.Check("autoGetPerformanceInfo");
      break;
    }
  }
}

void Host::Step() {
  const uint8_t op = fTape.U8();
  switch (op % 16) {
    case 0: {  // open: number, scenario name, flags, template, extra lines
      const int32_t number = NumberOf(fTape.U8());
      const uint8_t nameIndex = fTape.U8();
      const uint8_t flags = fTape.U8();
      std::string params = kParamTemplates[fTape.U8() % 4];
      const Bytes extra = fTape.Take(fTape.U8());
      std::string lines(extra.begin(), extra.end());
      // The voice file is looked for by name: paths stay beside the program.
      for (char& c : lines)
        if (c == '/' || c == '\\') c = '_';
      params += lines;
      Open(number, kScenarioNames[nameIndex % 5], params, flags & 1, flags & 2);
      break;
    }
    case 1: {  // a call arrives: session, caller number
      const int32_t number = NumberOf(fTape.U8());
      Session* s = Find(number);
      s->callNode = 10 + number;
      Bytes r(kCallDetectedSize, 0);
      SetU32(r.data(), 0, kCallDetectedSize);
      SetI32(r.data(), kCdNode, s->callNode);
      const uint8_t caller = fTape.U8();
      PutText(r.data(), kCdCaller, 65, caller % 3 == 0 ? "" : caller % 3 == 1 ? "4957001122" : "+7 (812) 555-01-02");
      PutText(r.data(), kCdSecond, 33, caller & 0x80 ? "7001" : "");
      Input(r);
      Deliver(number, evt::kCallDetected, std::move(r));
      DrainDue();
      break;
    }
    case 2: {  // keys pressed on the call node, 300 ms apart
      const int32_t number = NumberOf(fTape.U8());
      const Bytes keys = fTape.Take(fTape.U8() % 24);
      for (uint8_t k : keys) {
        Bytes r(kDigitSize, 0);
        SetU32(r.data(), 0, kDigitSize);
        SetI32(r.data(), kDgNode, Find(number)->callNode);
        SetI32(r.data(), kDgCode, k % 16);
        SetI32(r.data(), kDgKind, (k & 0x80) ? 0 : 1);
        // Counted as the session takes them: tones only, and no letter keys,
        // which digit entry drops (a PIN typed with one among its digits is
        // still that PIN typed).
        if (const char c = "D1234567890*#ABC"[k % 16]; !(k & 0x80) && (c < 'A' || c > 'D')) fDigits[number] += c;
        Deliver(number, evt::kDigit, std::move(r));
        DrainDue();
        Advance(300);
      }
      break;
    }
    case 3: {  // an event with any fields: session, code, node choice, size choice, bytes
      static const int32_t kCodes[] = {evt::kClose,
                                       evt::kRedirectList,
                                       evt::kRedirectConfirm,
                                       evt::kRedirectInit,
                                       evt::kInfoRequest,
                                       evt::kShutdown,
                                       evt::kTimer,
                                       evt::kCallDetected,
                                       evt::kDigit,
                                       evt::kHeld,
                                       evt::kLine04,
                                       evt::kOffLine,
                                       evt::kAon,
                                       evt::kDialing,
                                       evt::kBusy,
                                       evt::kLine09,
                                       evt::kAnswer,
                                       evt::kConnection,
                                       evt::kNodeError,
                                       evt::kMakeCallDone,
                                       evt::kNoTransit,
                                       0x1001000B,
                                       0x10060001,
                                       tar::kOpenSession - tar::kReplyOffset,
                                       tar::kAuthorize - tar::kReplyOffset,
                                       tar::kAccountInfo - tar::kReplyOffset,
                                       tar::kConvertNumber - tar::kReplyOffset,
                                       tar::kCreateMTRService - tar::kReplyOffset,
                                       tar::kStartService - tar::kReplyOffset,
                                       tar::kFixService - tar::kReplyOffset,
                                       tar::kCloseService - tar::kReplyOffset,
                                       tar::kCloseSession - tar::kReplyOffset};
      constexpr std::size_t kCount = sizeof kCodes / sizeof kCodes[0];
      const int32_t number = NumberOf(fTape.U8());
      const uint8_t c = fTape.U8();
      const int32_t code = c < kCount ? kCodes[c] : static_cast<int32_t>(fTape.U32());
      const uint8_t shape = fTape.U8();
      const uint16_t length = fTape.U16() % 1400;
      Bytes r(std::max<uint16_t>(length, 4), 0);
      const Bytes body = fTape.Take(fTape.U8());
      std::copy_n(body.begin(), std::min(body.size(), r.size() - 4), r.begin() + 4);
      // The size field tells the truth, or any value the input gives.
      SetU32(r.data(), 0,
             (shape & 3) == 0   ? static_cast<uint32_t>(r.size())
             : (shape & 3) == 1 ? fTape.U32()
                                : length / 2);
      Session* s = Find(number);
      if (r.size() >= 8 && (shape & 0x0C) != 0x0C) SetI32(r.data(), kLineNode, (shape & 4) ? s->outNode : s->callNode);
      Honest(r);
      Input(r);
      Deliver(number, code, std::move(r));
      DrainDue();
      break;
    }
    case 4: Advance(100 * static_cast<int64_t>(fTape.U16() % 1500)); break;  // up to 150 s
    case 5: {                                                                // answers of the next commands
      const Bytes b = fTape.Take(fTape.U8() % 64);
      fAnswers.insert(fAnswers.end(), b.begin(), b.end());
      Input(b);
      break;
    }
    case 6: {  // a leg hangs up: the caller or the called party
      const int32_t number = NumberOf(fTape.U8());
      Session* s = Find(number);
      const uint8_t which = fTape.U8();
      Bytes r(kLineEventSize, 0);
      SetU32(r.data(), 0, kLineEventSize);
      SetI32(r.data(), kLineNode, which & 1 ? s->outNode : s->callNode);
      r[kLineEventFlag] = (which & 2) ? 1 : 0;
      Deliver(number, evt::kOffLine, std::move(r));
      DrainDue();
      break;
    }
    case 7: {  // the host closes a session
      const int32_t number = NumberOf(fTape.U8());
      Find(number)->closedByHost = true;
      Deliver(number, evt::kClose, {});
      DrainDue();
      break;
    }
    case 8: {  // the shutdown broadcast
      for (int n = 1; n <= kSessions; ++n) fSessions[n].closedByHost = true;
      Submit(-1, evt::kShutdown, nullptr);
      DrainDue();
      break;
    }
    case 9: {  // the session's debug text into a buffer of some size
      const int32_t number = NumberOf(fTape.U8());
      const uint8_t b = fTape.U8();
      Info(number, b < 200 ? b : static_cast<int32_t>(fTape.U16()) - 100);
      break;
    }
    case 10: {
      const uint8_t which = fTape.U8(), size = fTape.U8(), name = fTape.U8();
      Query(which, size < 250 ? size : fTape.U16(), name);
      break;
    }
    case 11: {  // a host parameter: number, value bytes
      const uint8_t id = fTape.U8() % 40;
      const Bytes v = fTape.Take(fTape.U8() % 72);
      Input(v);
      fParams[id] = v;
      break;
    }
    case 12: fCallee = static_cast<Callee>(fTape.U8() % static_cast<uint8_t>(Callee::Count)); break;
    case 13: {  // replies held back arrive now
      for (auto& n : fNever) {
        n.due = fNow;
        fSchedule.push_back(std::move(n));
      }
      fNever.clear();
      DrainDue();
      break;
    }
    case 14: {  // a raw message: any code, any record, or none
      const int32_t number = static_cast<int32_t>(fTape.U8()) - 1;
      const int32_t code = static_cast<int32_t>(fTape.U32());
      const uint8_t n = fTape.U8();
      if (n == 0) {
        Submit(number, code, nullptr);
      } else {
        Bytes r = fTape.Take(n);
        Honest(r);
        Input(r);
        Deliver(number, code, std::move(r));
      }
      DrainDue();
      break;
    }
    default: {  // the host asks for the session's information
      Bytes r(31, 0);
      SetU32(r.data(), 0, 31);
      Deliver(NumberOf(fTape.U8()), evt::kInfoRequest, std::move(r));
      DrainDue();
      break;
    }
  }
}

void Host::EndPhase() {
  fEndPhase = true;
  fAnswers.clear();
  for (auto& n : fNever) fSchedule.push_back(std::move(n));
  fNever.clear();
  for (int n = 1; n <= kSessions; ++n)
    if (fSessions[n].open && !fSessions[n].ended) {
      fSessions[n].closedByHost = true;
      Deliver(n, evt::kClose, {});
      DrainDue();
    }
  RunUntilAllEnded();
  Submit(-1, evt::kShutdown, nullptr);
  DrainDue();
  RunUntilAllEnded();
  for (int n = 1; n <= kSessions; ++n) {
    const Session& s = fSessions[n];
    if (s.open && !s.ended && !s.tickLost)
      Broken("session " + std::to_string(n) + " did not end after the host closed it and answered everything");
  }
  CheckPins();
}

bool Host::AllEnded() const {
  for (int n = 1; n <= kSessions; ++n)
    if (fSessions[n].open && !fSessions[n].ended) return false;
  return true;
}

// A session waits for its replies and its timers for a bounded time.
void Host::RunUntilAllEnded() {
  for (int64_t waited = 0; waited < kEndPhaseMs && !AllEnded(); waited += 5000) Advance(5000);
}

void Host::CheckPins() const {
  for (const std::string& pin : fPins) {
    // A PIN the input also gave elsewhere, or typed twice, may be echoed rightly.
    if (fInputs.find(pin) != std::string::npos) continue;
    int typed = 0;
    for (const auto& [number, keys] : fDigits)
      for (auto at = keys.find(pin); at != std::string::npos; at = keys.find(pin, at + 1)) ++typed;
    if (typed != 1) continue;
    for (const std::string& out : fOutputs)
      if (out.find(pin) != std::string::npos) Broken("the PIN " + pin + " is in an output other than TarAuthorize");
  }
}

void Host::Run() {
  autoInitialize();
  SetClock();
  for (int steps = 0; !fTape.Empty() && steps < 200; ++steps) Step();
  EndPhase();
  autoFinalize();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Tape tape(data, size);
  Host host(tape);
  host.Run();
  return 0;
}
