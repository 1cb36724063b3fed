// The host's side of the wire for the live-session fuzz target: codes and
// offsets written from the interface tables, independently of the plug-in's
// sources, so that the target reads and writes records as a host would.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#define LIVE_STDCALL __attribute__((stdcall))

namespace live {

constexpr int32_t kOk = 0, kFailed = 1, kPending = 2, kException = 3;
constexpr int32_t kErrNone = 0, kErrException = 1, kErrBadSize = 0x2000013, kErrUnknownSession = 0x2000010,
                  kErrNotAnswered = 0x2000015, kErrNoFreeLines = 0x4000012, kErrBadNumber = 0x4000013,
                  kErrBusy = 0x4000033, kErrNotInQueue = 0x7000008;

namespace cmd {
constexpr int32_t kClosed = 0x20010001, kLog = 0x20010003, kParameter = 0x20010004, kRedirectList = 0x20010005,
                  kRedirect = 0x20010006, kConfirmRedirect = 0x20010007, kDebugData = 0x2001000B,
                  kSetTimer = 0x20020001, kKillTimer = 0x20020002, kRelease = 0x20030001, kAnswer = 0x20030002,
                  kHold = 0x20030003, kPlayVoice = 0x20030004, kDisconnect = 0x20030005, kMakeCall = 0x20030006,
                  kConnect = 0x20030007, kTransit = 0x2003000B, kQueueEnter = 0x20050001,
                  kQueueGetPlace = 0x20050002, kQueueLeave = 0x20050003;
}  // namespace cmd

namespace evt {
constexpr int32_t kClose = 0x10010001, kRedirectList = 0x10010002, kRedirectConfirm = 0x10010003,
                  kRedirectArrival = 0x10010004, kInfoRequest = 0x10010008, kShutdown = 0x1001000C,
                  kTimer = 0x10020001, kCallDetected = 0x10030001, kDigit = 0x10030002, kHeld = 0x10030003,
                  kLine04 = 0x10030004, kOffLine = 0x10030005, kAon = 0x10030006, kDialing = 0x10030007,
                  kBusy = 0x10030008, kLine09 = 0x10030009, kAnswer = 0x1003000A, kConnection = 0x1003000B,
                  kNodeError = 0x1003000C, kMakeCallDone = 0x1003000D, kNoTransit = 0x1003000E;
}  // namespace evt

// Line record of the commands (77) and line events (13).
constexpr uint32_t kLineNode = 4, kLineSecond = 8, kLineItems = 12, kLineMode = 76, kLineFlag = 12;
constexpr uint32_t kLineEventSize = 13;
// Timer record 13: periodic u8 | interval u32 | id u32. Timer event 12: id.
constexpr uint32_t kTimerPeriodic = 4, kTimerInterval = 5, kTimerId = 9, kTimerEventSize = 12;
// Queue record 12: key | place.
constexpr uint32_t kQueueKey = 4, kQueuePlace = 8;
// MakeCall record 172, also its completion event.
constexpr uint32_t kMcSize = 172, kMcResult = 12, kMcError = 16, kMcOutNode = 20;
// Call detected 155: node | caller 65 | ... | second text 33 at 118.
constexpr uint32_t kCdSize = 155, kCdNode = 4, kCdCaller = 8, kCdSecond = 118;
// Digit 17: node | code | kind.
constexpr uint32_t kDgSize = 17, kDgNode = 4, kDgCode = 8, kDgKind = 12;
// Caller number event 45: text at 8.
constexpr uint32_t kAonSize = 45, kAonNumber = 8;
// Log record 277: time f64 | line 265.
constexpr uint32_t kLogLine = 12;
// Parameter query 16: id | buffer pointer | buffer size.
constexpr uint32_t kParId = 4, kParBuffer = 8, kParSize = 12;
// Redirect record 50 + tail, also the arrival event: node at 12, redirect id at 46.
constexpr uint32_t kRdFixed = 50, kRdNode = 12, kRdRedirectId = 46;
// Redirect confirmation 9: outcome u8 | redirect id. Its event: outcome u8 at 4.
constexpr uint32_t kRcOutcome = 4, kRcRedirectId = 5, kRcEventSize = 9;
// Redirect list event: count | entries of 12 (unused, target, parameter).
constexpr uint32_t kRlCount = 4, kRlEntries = 8, kRlEntrySize = 12;

namespace tar {
constexpr int32_t kOpenSession = 0x20040002, kAuthorize = 0x20040014, kAccountInfo = 0x20040015,
                  kConvertNumber = 0x20040019, kCreateService = 0x2004001E, kStartService = 0x20040028,
                  kFixService = 0x20040032, kCloseService = 0x2004003C, kCloseSession = 0x20040063,
                  kProcessingTime = 0x2004FFFF;
constexpr int32_t kReplyDistance = 0x10000000;  // reply code = request code - this
// Common header: session id i64 at 16, result at 24, failure flag at 28, processing ms at 40.
constexpr uint32_t kHeader = 48, kSession = 16, kResult = 24, kFailedFlag = 28, kProcTime = 40;
constexpr uint32_t kOpenAccount = 186;
constexpr uint32_t kInfoBalance = 52, kInfoCurrency = 60, kInfoKind = 64, kInfoLastValid = 68,
                   kInfoLastTime = 77, kInfoLastPayment = 85, kInfoLastCurrency = 93;
constexpr uint32_t kAuthCredLength = 113, kAuthCredOffset = 117;
constexpr uint32_t kMtrServiceId = 1166, kMtrFixPeriod = 1170, kMtrTermTime = 1174, kMtrAmount = 1182;
constexpr uint32_t kStartTermTime = 1178, kStartMaxDur = 1186, kFixTermTime = 1110, kFixMaxDur = 1118;
constexpr uint32_t kServiceId = 48;
constexpr uint32_t kProcTimeMs = 8;
}  // namespace tar

inline uint32_t U32(const void* p, std::size_t off) {
  uint32_t v;
  std::memcpy(&v, static_cast<const char*>(p) + off, 4);
  return v;
}
inline int32_t I32(const void* p, std::size_t off) { return static_cast<int32_t>(U32(p, off)); }
inline int64_t I64(const void* p, std::size_t off) {
  int64_t v;
  std::memcpy(&v, static_cast<const char*>(p) + off, 8);
  return v;
}
inline void SetU32(void* p, std::size_t off, uint32_t v) { std::memcpy(static_cast<char*>(p) + off, &v, 4); }
inline void SetI32(void* p, std::size_t off, int32_t v) { std::memcpy(static_cast<char*>(p) + off, &v, 4); }
inline void SetI64(void* p, std::size_t off, int64_t v) { std::memcpy(static_cast<char*>(p) + off, &v, 8); }
inline void SetF64(void* p, std::size_t off, double v) { std::memcpy(static_cast<char*>(p) + off, &v, 8); }
inline void PutText(void* p, std::size_t off, std::size_t width, const std::string& s) {
  auto* d = static_cast<char*>(p) + off;
  const std::size_t n = s.size() < width - 1 ? s.size() : width - 1;
  std::memcpy(d, s.data(), n);
  d[n] = 0;
}

using Callback = int32_t(LIVE_STDCALL*)(uint32_t handle, int32_t session, int32_t code, void* record,
                                        int32_t context, int32_t tag, int32_t* errOut);

}  // namespace live

// The plug-in's exports and the test build's clock, declared as the host
// sees them.
extern "C" {
void LIVE_STDCALL autoInitialize();
void LIVE_STDCALL autoFinalize();
int32_t LIVE_STDCALL autoEnumScenarios(void* entries, uint32_t* count, int32_t* errOut);
int32_t LIVE_STDCALL autoGetScenarioDefaults(const char* name, char* buffer, uint32_t* size, int32_t* errOut);
int32_t LIVE_STDCALL autoGetScenarioDebugData(const char* name, char* buffer, uint32_t* size, int32_t* errOut);
int32_t LIVE_STDCALL autoGetPerformanceInfo(void* record, int32_t* errOut);
int32_t LIVE_STDCALL autoOpenSession(uint32_t* session, int32_t number, const char* name, const char* params,
                                     live::Callback callback, int32_t* errOut);
int32_t LIVE_STDCALL autoOpenSessionEx(uint32_t* session, int32_t number, const char* name, const char* params,
                                       live::Callback callback, int32_t reserved, int32_t* errOut);
int32_t LIVE_STDCALL autoProcessMessage(int32_t number, int32_t code, void* record, int32_t context, int32_t tag,
                                        int32_t* errOut);
int32_t LIVE_STDCALL autoGetSessionInfo(int32_t number, char* buffer, int32_t* size, int32_t* errOut);
void LIVE_STDCALL pincallTestSetClock(int32_t baseDay, int32_t millisecondsHigh, uint32_t millisecondsLow);
int32_t LIVE_STDCALL pincallTestWaitIdle(uint32_t timeoutMs);
}
