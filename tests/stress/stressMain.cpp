// Stress host: several host threads call every export of a plug-in at once
// while its worker delivers: opens (good, unknown, failing), events and
// tariff replies of whole and broken calls, session and queue queries,
// scenario texts, closes, the shutdown broadcast, and autoFinalize with
// sessions open and messages queued. Made to run under valgrind's memcheck,
// helgrind and drd; natively it is a quick smoke test of the same.
//
//   pincall_stress PLUGIN [--threads N] [--sessions N] [--rounds N] [--seed N] [--texts-in-own-page]
//
// Exit status 0 when every answer was one the interface allows and no
// export wrote past a buffer's size; 1 otherwise.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tools/testhost/hostCli.h"
#include "tools/testhost/hostPlugin.h"
#include "tools/testhost/hostProbe.h"
#include "tools/wire/wireRecords.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#else
#define VALGRIND_CHECK_MEM_IS_DEFINED(p, n) 0
#endif

namespace {

using namespace host;
using namespace hs;

// ---- Codes and offsets of the host interface, as the host knows them.
constexpr int32_t kCmdLog = 0x20010003, kCmdDebugData = 0x2001000B;
constexpr int32_t kCmdSetTimer = 0x20020001, kCmdKillTimer = 0x20020002;
constexpr int32_t kCmdMakeCall = 0x20030006;
constexpr int32_t kCmdQueueEnter = 0x20050001, kCmdQueueGetPlace = 0x20050002;
constexpr int32_t kCmdTarFamily = 0x20040000, kCmdTarOpen = 0x20040002;
constexpr std::size_t kParParameter = 4, kParBuffer = 8, kParSize = 12;
constexpr std::size_t kTimerId = 9;
constexpr std::size_t kQueuePlace = 8;
constexpr std::size_t kMakeCallError = 16, kMakeCallOutNode = 20;
constexpr std::size_t kTarSession = 16, kTarResult = 24, kTarFailed = 28;

constexpr int32_t kEvtCallDetected = 0x10030001, kEvtDigit = 0x10030002, kEvtHeld = 0x10030003,
                  kEvtOffLine = 0x10030005, kEvtAon = 0x10030006, kEvtBusy = 0x10030008, kEvtAnswer = 0x1003000A,
                  kEvtConnection = 0x1003000B, kEvtNodeError = 0x1003000C, kEvtMakeCall = 0x1003000D,
                  kEvtTimer = 0x10020001, kEvtRedirectList = 0x10010002, kEvtRedirectConfirm = 0x10010003,
                  kEvtRedirectInit = 0x10010004, kEvtInfoRequest = 0x10010008;
// Tariff replies and the sizes of their records.
struct Reply {
  int32_t code;
  uint32_t size;
};
constexpr Reply kTarOpen{0x10040002, 271}, kTarAuthorize{0x10040014, 133}, kTarAccount{0x10040015, 109},
    kTarConvert{0x10040019, 401}, kTarCreate{0x1004001E, 1328}, kTarStart{0x10040028, 1194}, kTarFix{0x10040032, 1146},
    kTarCloseService{0x1004003C, 1270}, kTarCloseSession{0x10040063, 1093}, kTarReply1A{0x1004001A, 401},
    kTarReply1B{0x1004001B, 125}, kTarReply64{0x10040064, 69};
// Digit codes: positions in "D1234567890*#ABC".
int32_t DigitCode(char c) {
  static const char kTable[] = "D1234567890*#ABC";
  const char* p = std::strchr(kTable, c);
  return p ? static_cast<int32_t>(p - kTable) : 0;
}

// ---- Shared state of the host, one lock for all of it.
std::mutex gMutex;
std::map<int32_t, std::vector<int32_t>> gTimers;  // session number -> live timer ids
int32_t gNextTimer = 1;
int32_t gNextSession = 1000;
std::vector<std::string> gProblems;
uint64_t gCommands = 0;
std::map<int32_t, uint64_t> gCommandCounts;  // code -> how many the plug-in sent
int32_t gBusySession = -1;                   // the session of the latest command
uint32_t gSeed = 1;
// The plug-in's text reader reads on to the end of the text's memory page:
// with texts in heap blocks that touches other threads' blocks, which the
// thread checkers report as races on them. --texts-in-own-page gives each
// host thread a page of its own for the texts it passes, so that the
// checkers see the plug-in's own accesses; memcheck runs with heap blocks.
bool gTextsInOwnPage = false;

void Problem(const std::string& what) {
  std::lock_guard<std::mutex> hold(gMutex);
  if (gProblems.size() < 50) gProblems.push_back(what);
}

std::mt19937& Rng() {
  static std::mutex seedLock;
  static uint32_t threadNo = 0;
  thread_local std::mt19937 rng([] {
    std::lock_guard<std::mutex> hold(seedLock);
    return std::mt19937(gSeed * 7919u + ++threadNo);
  }());
  return rng;
}
int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Rng()); }
bool Chance(int percent) { return Pick(100) < percent; }

// The host callback, called on host threads (during opens) and on the
// worker. Every byte of a record the plug-in sends must be defined: memcheck
// reports the first that is not, with the command's stack.
int32_t HOST_STDCALL Callback(uint32_t, int32_t session, int32_t code, void* record, int32_t, int32_t,
                              int32_t* errOut) {
  uint32_t size = 0;
  if (record != nullptr) {
    size = U32(record, 0);
    (void)VALGRIND_CHECK_MEM_IS_DEFINED(record, size);
  }
  // Off the processor now and then, mid-handler, before the host's lock: the
  // host threads then read the debug text of the very session the worker is
  // changing, with nothing but the plug-in's own locks between them.
  if (Chance(30)) std::this_thread::yield();
  {
    std::lock_guard<std::mutex> hold(gMutex);
    ++gCommands;
    ++gCommandCounts[code];
    gBusySession = session;
  }
  auto fail = [&](int32_t err) {
    if (errOut) *errOut = err;
    return kFailed;
  };
  if (code == cmd::kParameter && record != nullptr && size >= 16) {
    auto* buffer = reinterpret_cast<char*>(static_cast<uintptr_t>(U32(record, kParBuffer)));
    const uint32_t room = U32(record, kParSize);
    const int32_t parameter = I32(record, kParParameter);
    if (parameter == 7 && room >= 4 && buffer != nullptr) {  // DBIndex
      SetI32(buffer, 0, 3 + Pick(5));
      return kOk;
    }
    if (parameter == 8 && room >= 12 && buffer != nullptr) {  // the caller's number
      std::memcpy(buffer, "4951234567", 11);
      return kOk;
    }
    return fail(0x2000011);
  }
  if (code == kCmdSetTimer && record != nullptr && size >= 13) {
    std::lock_guard<std::mutex> hold(gMutex);
    const int32_t id = gNextTimer++;
    SetI32(record, kTimerId, id);
    gTimers[session].push_back(id);
    return kOk;
  }
  if (code == kCmdKillTimer && record != nullptr && size >= 13) {
    std::lock_guard<std::mutex> hold(gMutex);
    auto& ids = gTimers[session];
    ids.erase(std::remove(ids.begin(), ids.end(), I32(record, kTimerId)), ids.end());
    return kOk;
  }
  if ((code == kCmdQueueEnter || code == kCmdQueueGetPlace) && record != nullptr && size >= 12) {
    // Not in the queue now and then, so that a leave loop ends.
    if (code == kCmdQueueGetPlace && Chance(40)) return fail(0x7000008);
    SetI32(record, kQueuePlace, Chance(80) ? 0 : 1 + Pick(3));
    return kOk;
  }
  if (code == kCmdMakeCall && record != nullptr && size >= 24) {
    const int r = Pick(10);
    if (r < 7) {
      SetI32(record, kMakeCallOutNode, 500 + Pick(100));
      return kPending;
    }
    if (r < 8) {
      SetI32(record, kMakeCallOutNode, 500 + Pick(100));
      return kOk;
    }
    SetI32(record, kMakeCallError, 0x3000001 + Pick(3));
    return fail(0x3000001);
  }
  if ((code & 0xFFFF0000) == kCmdTarFamily && record != nullptr && size >= 48) {
    const int r = Pick(10);
    if (r < 7) return kPending;
    if (r < 9) {
      if (code == kCmdTarOpen) SetI64(record, kTarSession, 9000 + Pick(1000));
      SetI32(record, kTarFailed, 0);
      return kOk;
    }
    SetI32(record, kTarFailed, 1);
    SetI32(record, kTarResult, 0x4000001);
    return fail(0x4000001);
  }
  if (code == kCmdLog || code == kCmdDebugData) return kOk;
  return Chance(90) ? kOk : fail(0x2000011);
}

// ---- Records the host hands in: exactly as large as their size field says,
// each in its own heap block, so an over-read is a memcheck report.
struct Record {
  std::vector<uint8_t> bytes;
  explicit Record(uint32_t size) : bytes(size < 4 ? 4 : size, 0) { SetU32(bytes.data(), 0, size); }
  void* data() { return bytes.data(); }
  void I32At(std::size_t off, int32_t v) {
    if (off + 4 <= bytes.size()) SetI32(bytes.data(), off, v);
  }
  void I64At(std::size_t off, int64_t v) {
    if (off + 8 <= bytes.size()) SetI64(bytes.data(), off, v);
  }
  void TextAt(std::size_t off, const char* text) {
    const std::size_t n = std::strlen(text);
    if (off + n < bytes.size()) std::memcpy(bytes.data() + off, text, n);
  }
};

// A record's size as a host may get it wrong now and then.
uint32_t SizeFor(uint32_t proper) {
  const int r = Pick(100);
  if (r < 4) return 0;
  if (r < 8) return 4;
  if (r < 12) return proper > 8 ? proper - 1 - static_cast<uint32_t>(Pick(8)) : proper;
  if (r < 16) return proper + 1 + static_cast<uint32_t>(Pick(64));
  return proper;
}

struct Call {
  int32_t number;
  int32_t node;
  std::string scenario;
  int step = 0;
  bool probe = false;
};

class HostThread {
 public:
  HostThread(const Exports& x, std::vector<std::string> scenarios, int sessions)
      : fX(x), fScenarios(std::move(scenarios)), fSessions(sessions) {}

  void Run() {
    int opened = 0;
    while (opened < fSessions || !fCalls.empty()) {
      if (opened < fSessions && fCalls.size() < 3) {
        Open();  // a refused open counts too
        ++opened;
      }
      for (std::size_t i = 0; i < fCalls.size();) {
        if (Step(fCalls[i])) ++i;
        else fCalls.erase(fCalls.begin() + static_cast<long>(i));
        Query();
      }
    }
  }

  // Sessions left open for autoFinalize.
  std::vector<Call> fLeftOpen;

 private:
  bool Open() {
    int32_t number;
    {
      std::lock_guard<std::mutex> hold(gMutex);
      number = gNextSession++;
    }
    std::string scenario = fScenarios[static_cast<std::size_t>(Pick(static_cast<int>(fScenarios.size())))];
    std::string params;
    if (Chance(5)) scenario = "No Such Scenario";
    const bool probe = scenario == "Probe Scenario";
    if (probe) {
      params = "ProbeReport=" + std::string(Chance(50) ? "0" : "1");
      if (Chance(5)) params += "\r\nProbeStart=fail";
      else if (Chance(5)) params += "\r\nProbeStart=throw";
    } else {
      params = "CALL.Origin=stress\r\nVCSFileName=Default Scenario.vcs\nUSER.Lang=ru";
    }
    uint32_t handle = 0xDEADBEEF;
    int32_t err = -7;
    // Texts in heap blocks exactly as long as they are (a read past the
    // terminator is a memcheck report), or at the start of this thread's
    // own page (see gTextsInOwnPage).
    std::vector<char> name(scenario.begin(), scenario.end()), text(params.begin(), params.end());
    name.push_back(0);
    text.push_back(0);
    const char* nameArg = name.data();
    const char* textArg = Chance(5) ? nullptr : text.data();
    if (gTextsInOwnPage) {
      std::memset(fPage, 0, kPageSize);
      std::memcpy(fPage, name.data(), name.size());
      nameArg = fPage;
      if (textArg != nullptr && name.size() + text.size() <= kPageSize) {
        std::memcpy(fPage + name.size(), text.data(), text.size());
        textArg = fPage + name.size();
      }
    }
    const int32_t r = Chance(50) ? fX.autoOpenSession(&handle, number, nameArg, textArg, &Callback, &err)
                                 : fX.autoOpenSessionEx(&handle, number, nameArg, textArg, &Callback, Pick(1000), &err);
    if (r == kOk) {
      if (handle == 0 || err != kErrNone) Problem("open answered arOk with handle 0 or an error code");
      fCalls.push_back(Call{number, 100 + number % 1000, scenario, 0, probe});
      return true;
    }
    if (handle != 0) Problem("a refused open left a handle");
    if (r != kFailed && r != kException) Problem("open answered " + std::to_string(r));
    return false;
  }

  void Submit(Call& c, int32_t code, Record* rec) {
    int32_t err = -7;
    const int32_t r = fX.autoProcessMessage(c.number, code, rec ? rec->data() : nullptr, Pick(50), Pick(50), &err);
    // The session may have closed itself already; anything else is wrong.
    if (!((r == kPending && err == kErrNone) || (r == kFailed && err == kErrUnknownSession)))
      Problem("autoProcessMessage answered " + std::to_string(r) + "/" + std::to_string(err));
  }

  void Line(Call& c, int32_t code, uint32_t size = 13, int32_t node = -2) {
    Record r(SizeFor(size));
    r.I32At(4, node == -2 ? c.node : node);
    r.I32At(8, Pick(4));
    Submit(c, code, &r);
  }

  void Tariff(Call& c, const Reply& reply, bool fail = false) {
    Record r(SizeFor(reply.size));
    r.I64At(kTarSession, 9000 + Pick(1000));
    r.I32At(kTarFailed, fail ? 1 : 0);
    r.I32At(kTarResult, fail ? 0x4000001 + Pick(4) : 0);
    // Somewhere in the reply's own fields: money, ids, seconds, times.
    for (int i = 0; i < 4; ++i) r.I32At(48 + 4 * static_cast<std::size_t>(Pick(60)), Pick(1 << 20) - 1000);
    Submit(c, reply.code, &r);
  }

  void Digits(Call& c, const char* digits) {
    for (const char* d = digits; *d; ++d) {
      Record r(SizeFor(17));
      r.I32At(4, c.node);
      r.I32At(8, DigitCode(*d));
      r.I32At(12, Pick(2));
      Submit(c, kEvtDigit, &r);
    }
  }

  void Timers(Call& c) {
    std::vector<int32_t> ids;
    {
      std::lock_guard<std::mutex> hold(gMutex);
      ids = gTimers[c.number];
    }
    for (int32_t id : ids) {
      if (!Chance(60)) continue;
      Record r(SizeFor(12));
      r.I32At(4, id);
      Submit(c, kEvtTimer, &r);
    }
  }

  void ProbeRun(Call& c, int32_t op, int32_t a0, int32_t a1, const char* text) {
    Record r(kRunSize);
    r.I32At(kRunOp, op);
    r.I32At(kRunArgs, a0);
    r.I32At(kRunArgs + 4, a1);
    r.TextAt(kRunText1, text);
    Submit(c, kProbeRun, &r);
  }

  // One step of a call; false when the call is over for this thread.
  bool Step(Call& c) {
    if (c.probe) return ProbeStep(c);
    switch (c.step++) {
      case 0: {
        Record r(SizeFor(155));
        r.I32At(4, c.node);
        r.TextAt(8, "4951234567");
        Submit(c, kEvtCallDetected, &r);
        break;
      }
      case 1:
        if (Chance(30)) {
          Record r(SizeFor(45));
          r.TextAt(8, "4957654321");
          Submit(c, kEvtAon, &r);
        }
        Line(c, kEvtHeld);
        Timers(c);
        break;
      case 2:
        Tariff(c, kTarOpen, Chance(10));
        Timers(c);
        break;
      case 3:
        Digits(c, Chance(50) ? "1" : "2");
        Digits(c, Chance(80) ? "12345678#" : "9*#");
        break;
      case 4:
        Tariff(c, kTarAuthorize, Chance(20));
        Timers(c);
        break;
      case 5:
        if (Chance(20)) Tariff(c, kTarAccount);
        Digits(c, Chance(70) ? "1" : "3");
        Digits(c, "74951234567#");
        break;
      case 6: Tariff(c, kTarConvert, Chance(10)); break;
      case 7:
        Tariff(c, kTarCreate, Chance(10));
        Timers(c);
        break;
      case 8: {
        Record r(SizeFor(172));
        r.I32At(4, c.node);
        r.I32At(kMakeCallOutNode, Chance(80) ? 500 + Pick(100) : -1);
        r.I32At(kMakeCallError, Chance(80) ? 0 : 0x3000001);
        Submit(c, kEvtMakeCall, &r);
        if (Chance(20)) Line(c, kEvtBusy, 13, 500 + Pick(100));
        break;
      }
      case 9:
        Line(c, kEvtAnswer, 13, 500 + Pick(100));
        Line(c, kEvtConnection);
        Tariff(c, kTarStart, Chance(10));
        Timers(c);
        break;
      case 10:
        Timers(c);
        Tariff(c, kTarFix, Chance(10));
        if (Chance(30)) Digits(c, "**");
        if (Chance(10)) {
          Record r(SizeFor(12));
          r.I32At(4, c.node);
          r.I32At(8, 0x3000005);
          Submit(c, kEvtNodeError, &r);
        }
        break;
      case 11:
        Line(c, kEvtOffLine, 13, Chance(50) ? c.node : 500 + Pick(100));
        Tariff(c, kTarCloseService, Chance(10));
        Timers(c);
        break;
      case 12:
        if (Chance(20)) {
          Record r(SizeFor(8 + 12 * 2));
          r.I32At(4, 2);
          r.I32At(12, 7);
          r.I32At(16, 1);
          Submit(c, kEvtRedirectList, &r);
          Record confirm(SizeFor(9));
          confirm.I32At(4, Pick(2));
          Submit(c, kEvtRedirectConfirm, &confirm);
        }
        if (Chance(10)) {
          Record r(SizeFor(60));
          r.I32At(4, 50);  // a variables tail of 10 bytes at offset 50
          r.I32At(8, 10);
          r.I32At(12, c.node);
          r.TextAt(50, "U.a=1\r\nb");
          Submit(c, kEvtRedirectInit, &r);
        }
        if (Chance(20)) Submit(c, kEvtInfoRequest, nullptr);
        if (Chance(10)) Tariff(c, Chance(50) ? kTarReply1A : Chance(50) ? kTarReply1B : kTarReply64);
        Tariff(c, kTarCloseSession, Chance(10));
        break;
      default: {
        // Most calls end with the host's close; some stay open for autoFinalize.
        if (Chance(15)) {
          fLeftOpen.push_back(c);
          return false;
        }
        Submit(c, evt::kClose, nullptr);
        return false;
      }
    }
    // Any message at all, now and then, with any record.
    if (Chance(10)) {
      const int32_t code = Chance(50) ? 0x10030000 + Pick(0x16) : 0x10040000 + Pick(0x70);
      if (Chance(30)) {
        int32_t err = 0;
        fX.autoProcessMessage(c.number, code, nullptr, 0, 0, &err);
      } else {
        Record r(static_cast<uint32_t>(Pick(1400)));
        for (std::size_t i = 4; i < r.bytes.size(); ++i) r.bytes[i] = static_cast<uint8_t>(Pick(256));
        Submit(c, code, &r);
      }
    }
    return true;
  }

  bool ProbeStep(Call& c) {
    switch (c.step++) {
      case 0: {
        Record r(8);
        r.I32At(4, 1 + Pick(3));
        Submit(c, kProbeSleep, &r);  // the worker is busy while the host goes on
        break;
      }
      case 1:
        ProbeRun(c, 1, 0, 0, "stress log line");
        ProbeRun(c, 22, 1000, 1, "");
        break;
      case 2:
        ProbeRun(c, 38, 7, 4, "");
        ProbeRun(c, 12, c.node, -1, "74951234567");
        break;
      case 3:
        ProbeRun(c, 72, 0, 0, "USER.key");
        Timers(c);
        break;
      case 4:
        if (Chance(20)) Submit(c, kProbeThrow, nullptr);
        Submit(c, kProbeReportNow, nullptr);
        break;
      default:
        if (Chance(15)) {
          fLeftOpen.push_back(c);
          return false;
        }
        Submit(c, Chance(50) ? kProbeClose : evt::kClose, nullptr);
        return false;
    }
    return true;
  }

  // Guard bytes after a buffer: nothing may be written past its size.
  static constexpr std::size_t kGuard = 16;
  static bool GuardIntact(const std::vector<char>& buf, std::size_t size) {
    for (std::size_t i = size; i < size + kGuard; ++i)
      if (static_cast<unsigned char>(buf[i]) != 0xEE) return false;
    return true;
  }

  void Query() {
    const int which = Pick(8);
    int32_t err = -7;
    if (which <= 2) {
      // Debug text of any session: one of ours, another thread's, a closed one.
      int32_t number;
      if (Chance(40)) {
        std::lock_guard<std::mutex> hold(gMutex);
        number = gBusySession;
      } else if (!fCalls.empty() && Chance(60)) {
        number = fCalls[static_cast<std::size_t>(Pick(static_cast<int>(fCalls.size())))].number;
      } else {
        std::lock_guard<std::mutex> hold(gMutex);
        number = 1000 + Pick(gNextSession - 999);
      }
      static const int32_t kSizes[] = {0, 1, 16, 64, 200, 4096};
      const int32_t size = kSizes[Pick(6)];
      std::vector<char> buf(static_cast<std::size_t>(size) + kGuard, static_cast<char>(0xEE));
      int32_t inOut = size;
      const int32_t r = fX.autoGetSessionInfo(number, buf.data(), &inOut, &err);
      if (!GuardIntact(buf, static_cast<std::size_t>(size))) Problem("autoGetSessionInfo wrote past the size");
      if (r == kOk && (inOut > size || std::memchr(buf.data(), 0, static_cast<std::size_t>(size)) == nullptr))
        Problem("autoGetSessionInfo: arOk without a terminated text inside the buffer");
      if (r != kOk && r != kFailed) Problem("autoGetSessionInfo answered " + std::to_string(r));
    } else if (which == 3) {
      for (uint32_t size : {4u, 8u, 12u}) {
        std::vector<char> buf(size + kGuard, static_cast<char>(0xEE));
        SetU32(buf.data(), 0, size);
        if (fX.autoGetPerformanceInfo(buf.data(), &err) != kOk) Problem("autoGetPerformanceInfo failed");
        if (!GuardIntact(buf, size)) Problem("autoGetPerformanceInfo wrote past the size");
      }
    } else if (which == 4) {
      uint32_t count = 0;
      if (fX.autoEnumScenarios(nullptr, &count, &err) != kOk) Problem("autoEnumScenarios failed");
      const uint32_t room = static_cast<uint32_t>(Pick(static_cast<int>(count) + 1));
      std::vector<char> buf(room * kEntrySize + kGuard, static_cast<char>(0xEE));
      uint32_t inOut = room;
      if (fX.autoEnumScenarios(buf.data(), &inOut, &err) != kOk || inOut != room)
        Problem("autoEnumScenarios with room for " + std::to_string(room));
      if (!GuardIntact(buf, room * kEntrySize)) Problem("autoEnumScenarios wrote past the entries");
    } else if (which <= 6) {
      const std::string& name = fScenarios[static_cast<std::size_t>(Pick(static_cast<int>(fScenarios.size())))];
      std::vector<char> nameCopy(name.begin(), name.end());
      nameCopy.push_back(0);
      static const uint32_t kSizes[] = {0, 1, 20, 4096};
      const uint32_t size = kSizes[Pick(4)];
      std::vector<char> buf(size + kGuard, static_cast<char>(0xEE));
      uint32_t inOut = size;
      const char* nameArg = nameCopy.data();
      if (gTextsInOwnPage && nameCopy.size() <= kPageSize) {
        std::memset(fPage, 0, kPageSize);
        std::memcpy(fPage, nameCopy.data(), nameCopy.size());
        nameArg = fPage;
      }
      const int32_t r = which == 5 ? fX.autoGetScenarioDefaults(nameArg, buf.data(), &inOut, &err)
                                   : fX.autoGetScenarioDebugData(nameArg, buf.data(), &inOut, &err);
      if (!GuardIntact(buf, size)) Problem("scenario text wrote past the size");
      if (r != kOk && r != kFailed) Problem("scenario text answered " + std::to_string(r));
    } else if (Chance(3)) {
      // The host's shutdown broadcast: every open session ends.
      if (fX.autoProcessMessage(-1, evt::kShutdown, nullptr, 0, 0, &err) != kOk) Problem("broadcast refused");
    }
  }

  static constexpr std::size_t kPageSize = 4096;
  alignas(kPageSize) char fPage[kPageSize];
  const Exports& fX;
  std::vector<std::string> fScenarios;
  int fSessions;
  std::vector<Call> fCalls;
};

std::vector<std::string> Scenarios(const Exports& x) {
  uint32_t count = 0;
  int32_t err = 0;
  x.autoEnumScenarios(nullptr, &count, &err);
  std::vector<char> buf(count * kEntrySize);
  x.autoEnumScenarios(buf.data(), &count, &err);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < count; ++i) {
    std::string n(buf.data() + i * kEntrySize + kEntryName);
    // Classes that never give a session are the probe's faulty ones; they
    // stay in, an open of them is refused.
    names.push_back(n.c_str());
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  int threads = 4, sessions = 12, rounds = 2;
  std::string path;
  CLI::App app("", "pincall_stress");
  host::SetUpCommandLine(
      app,
      "usage: pincall_stress PLUGIN [--threads N] [--sessions N] [--rounds N] [--seed N] [--texts-in-own-page]\n"
      "       pincall_stress --help",
      "Several host threads call every export of the plug-in at once while its worker delivers. Exit status: 0\n"
      "every session ended and nothing was left open, 1 otherwise or the plug-in cannot be loaded, 2 wrong usage.");
  app.add_option("PLUGIN", path, "the plug-in to load (a path)")->required()->type_name("");
  app.add_option("--threads", threads, "host threads (default 4)")->check(CLI::Range(1, 100000));
  app.add_option("--sessions", sessions, "sessions of each thread (default 12)")->check(CLI::Range(1, 100000));
  app.add_option("--rounds", rounds, "starts and stops of the plug-in (default 2)")->check(CLI::Range(1, 100000));
  app.add_option("--seed", gSeed, "the threads' random choices");
  app.add_flag("--texts-in-own-page", gTextsInOwnPage, "every text the host hands over ends at a page without access");
  if (const int status = host::ParseCommandLine(app, argc, argv); status >= 0) return status;
  int leftOpen = 0;
  {
    Plugin plugin(path);
    if (!plugin.Ok()) {
      for (const auto& p : plugin.Problems()) std::fprintf(stderr, "%s\n", p.c_str());
      return 1;
    }
    const Exports& x = *plugin;
    for (int round = 0; round < rounds; ++round) {
      // The lifetime exports come alone, as the host calls them.
      x.autoInitialize();
      if (round % 2 == 1) x.autoInitialize();  // a nested start, ended below
      const std::vector<std::string> scenarios = Scenarios(x);
      std::vector<HostThread> hosts;
      hosts.reserve(static_cast<std::size_t>(threads));
      for (int t = 0; t < threads; ++t) hosts.emplace_back(x, scenarios, sessions);
      std::vector<std::thread> running;
      for (auto& h : hosts) running.emplace_back([&h] { h.Run(); });
      for (auto& t : running) t.join();
      // Messages still queued and sessions still open when the plug-in stops.
      for (auto& h : hosts)
        for (const Call& c : h.fLeftOpen) {
          int32_t err = 0;
          x.autoProcessMessage(c.number, kEvtTimer, nullptr, 0, 0, &err);
          ++leftOpen;
        }
      if (round % 2 == 1) x.autoFinalize();
      x.autoFinalize();
      {
        std::lock_guard<std::mutex> hold(gMutex);
        gTimers.clear();
      }
    }
    int32_t err = 0;
    if (x.autoGetPerformanceInfo(nullptr, &err) != kException || err != kErrException)
      Problem("exports answer after the last autoFinalize");
  }
  std::lock_guard<std::mutex> hold(gMutex);
  std::printf("stress: %d threads x %d sessions x %d rounds, %llu commands, %d sessions left to autoFinalize\n",
              threads, sessions, rounds, static_cast<unsigned long long>(gCommands), leftOpen);
  // What the calls reached: every command code the plug-in sent, with its count.
  std::printf("commands:");
  for (const auto& [code, n] : gCommandCounts)
    std::printf(" %08X=%llu", static_cast<unsigned>(code), static_cast<unsigned long long>(n));
  std::printf("\n");
  for (const auto& p : gProblems) std::printf("PROBLEM: %s\n", p.c_str());
  return gProblems.empty() ? 0 : 1;
}
