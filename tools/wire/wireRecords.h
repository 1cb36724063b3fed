// The host's side of every record that crosses the plug-in's boundary: codes
// and offsets written from the interface tables, independently of the
// plug-in's sources, so that a wrong offset on either side shows as a failing
// test. testhost, hostsim, the fuzz host and the latency host all read and
// write records through this one table.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(_WIN32)
#define HOST_STDCALL __stdcall
#else
#define HOST_STDCALL __attribute__((stdcall))
#endif

namespace hs {

// Most events (timer firings, line events) fit in the string's own room and
// cost the heap nothing; a vector would allocate for every one.
using Bytes = std::basic_string<uint8_t>;

// The little-endian access of the wire: both targets are little-endian x86,
// and records are packed, so fields are copied, never cast.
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
inline double F64(const void* p, std::size_t off) {
  double v;
  std::memcpy(&v, static_cast<const char*>(p) + off, 8);
  return v;
}
inline void SetU32(void* p, std::size_t off, uint32_t v) { std::memcpy(static_cast<char*>(p) + off, &v, 4); }
inline void SetI32(void* p, std::size_t off, int32_t v) { std::memcpy(static_cast<char*>(p) + off, &v, 4); }
inline void SetI64(void* p, std::size_t off, int64_t v) { std::memcpy(static_cast<char*>(p) + off, &v, 8); }
inline void SetF64(void* p, std::size_t off, double v) { std::memcpy(static_cast<char*>(p) + off, &v, 8); }
// A text field as a writer must leave it: at most width - 1 characters and the zero.
inline void PutText(void* p, std::size_t off, std::size_t width, const std::string& s) {
  auto* d = static_cast<char*>(p) + off;
  const std::size_t n = s.size() < width - 1 ? s.size() : width - 1;
  std::memcpy(d, s.data(), n);
  d[n] = 0;
}
// A text field as a reader takes it: up to its zero, never past its width.
// A zero-ended text of at most `width` bytes at `off`.
inline std::string_view TextView(const void* p, std::size_t off, std::size_t width) {
  const auto* s = static_cast<const char*>(p) + off;
  const void* zero = std::memchr(s, 0, width);
  return {s, zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - s) : width};
}
inline std::string Text(const void* p, std::size_t off, std::size_t width) {
  return std::string(TextView(p, off, width));
}
// A zero-filled record that states its own size.
inline Bytes Record(uint32_t size) {
  Bytes b(size, 0);
  SetU32(b.data(), 0, size);
  return b;
}

// The host callback a session sends its commands through.
using CommandCallback = int32_t(HOST_STDCALL*)(uint32_t handle, int32_t session, int32_t code, void* record,
                                               int32_t context, int32_t tag, int32_t* errOut);

// Result codes.
constexpr int32_t kOk = 0, kFailed = 1, kPending = 2, kException = 3;
// Error codes: the plug-in's, and the host's that the scenario tells apart.
constexpr int32_t kErrNone = 0, kErrException = 1, kErrListTruncated = 4, kErrUnknownScenario = 0x1000012,
                  kErrUnknownSession = 0x2000010, kErrNoCallback = 0x2000012, kErrBadSize = 0x2000013,
                  kErrNotAnswered = 0x2000015, kErrNoFreeLines = 0x4000012, kErrBadNumber = 0x4000013,
                  kErrBusy = 0x4000033, kErrNotInQueue = 0x7000008;

// Commands.
namespace cmd {
constexpr int32_t kClosed = 0x20010001, kLog = 0x20010003, kParameter = 0x20010004, kRedirectList = 0x20010005,
                  kRedirect = 0x20010006, kConfirmRedirect = 0x20010007, kSystem08 = 0x20010008,
                  kNamedData = 0x2001000A, kDebugData = 0x2001000B, kSetTimer = 0x20020001, kKillTimer = 0x20020002,
                  kRelease = 0x20030001, kAnswer = 0x20030002, kHold = 0x20030003, kPlayVoice = 0x20030004,
                  kDisconnect = 0x20030005, kMakeCall = 0x20030006, kConnect = 0x20030007, kTransit = 0x2003000B,
                  kQueueEnter = 0x20050001, kQueueGetPlace = 0x20050002, kQueueLeave = 0x20050003;
// The tariff requests' family: its codes are in tar below.
constexpr int32_t kTariffFamily = 0x20040000;
}  // namespace cmd

// Events.
namespace evt {
constexpr int32_t kClose = 0x10010001, kRedirectList = 0x10010002, kRedirectConfirm = 0x10010003,
                  kRedirectInit = 0x10010004, kInfoRequest = 0x10010008, kShutdown = 0x1001000C, kTimer = 0x10020001,
                  kCallDetected = 0x10030001, kDigit = 0x10030002, kHeld = 0x10030003, kLine04 = 0x10030004,
                  kOffLine = 0x10030005, kAon = 0x10030006, kDialing = 0x10030007, kBusy = 0x10030008,
                  kLine09 = 0x10030009, kAnswer = 0x1003000A, kConnection = 0x1003000B, kNodeError = 0x1003000C,
                  kMakeCallDone = 0x1003000D, kNoTransit = 0x1003000E;
}  // namespace evt

// Scenario list entry (autoEnumScenarios): size | name 254 | reserved 4.
constexpr std::size_t kEntryName = 4, kEntryReserved = 258, kEntryNameChars = 253;
constexpr uint32_t kEntrySize = 262;
// Performance record (autoGetPerformanceInfo): size | queue length.
constexpr std::size_t kPerfQueueLength = 4;

// Line record (commands): size | node | second node or value | 32 voice items (u16) | play mode (u8).
// Line event record: size | node | second value | flag (u8).
constexpr std::size_t kLineNode = 4, kLineSecond = 8, kLineItems = 12, kLineMode = 76, kLineEventFlag = 12;
constexpr uint32_t kLineRecordSize = 77, kLineEventSize = 13;
// Timer record: size | periodic (u8) | interval | id. Timer event: size | id | 4 unread.
constexpr std::size_t kTimerPeriodic = 4, kTimerInterval = 5, kTimerId = 9, kTimerEventId = 4;
constexpr uint32_t kTimerRecordSize = 13, kTimerEventSize = 12;
// Queue record: size | key | place (answered).
constexpr std::size_t kQueueKey = 4, kQueuePlace = 8;
constexpr uint32_t kQueueRecordSize = 12;
// MakeCall record, also the completion event: call node | option | result | error | out node | AON index |
// category | number 69 | flag A | flag B | second number 69.
constexpr std::size_t kMcCallNode = 4, kMcResult = 12, kMcError = 16, kMcOutNode = 20, kMcNumber = 32,
                      kMcSecondNumber = 103;
constexpr uint32_t kMakeCallSize = 172;
// Call detected: node | caller 65 | ... | second text 33.
constexpr std::size_t kCdNode = 4, kCdCaller = 8, kCdSecond = 118;
constexpr uint32_t kCallDetectedSize = 155;
// Digit event: node | code | kind.
constexpr std::size_t kDgNode = 4, kDgCode = 8, kDgKind = 12;
constexpr uint32_t kDigitSize = 17;
// Caller number (AON) event: the text in the 37 bytes from offset 8.
constexpr std::size_t kAonNumber = 8;
constexpr uint32_t kAonSize = 45;
// Log record: time stamp f64 | line 265.
constexpr std::size_t kLogTime = 4, kLogLine = 12;
constexpr uint32_t kLogRecordSize = 277;
// Parameter query: id | buffer address | buffer size.
constexpr std::size_t kParId = 4, kParBuffer = 8, kParSize = 12;
constexpr uint32_t kParRecordSize = 16;
// Redirect record and arrival: tail offset | tail length | node | tariff session i64 | account | ... |
// target | target parameter | redirect id | tail.
constexpr std::size_t kRdTailOffset = 4, kRdTailLength = 8, kRdNode = 12, kRdTarget = 38, kRdTargetParameter = 42,
                      kRdRedirectId = 46;
constexpr uint32_t kRedirectRecordSize = 50;
// Redirect list event: a count, then one entry per target (unread | target | parameter).
constexpr std::size_t kRlCount = 4, kRlEntries = 8, kRlEntrySize = 12, kRlTarget = 4, kRlParameter = 8;
// Redirect confirmation, the command and its event: outcome (u8) | redirect id.
constexpr std::size_t kRcOutcome = 4, kRcRedirectId = 5;
constexpr uint32_t kConfirmSize = 9;
// Debug data.
constexpr std::size_t kDebugText = 4;
constexpr uint32_t kDebugMinSize = 5;  // the size field and at least the terminator

// Tariff records: the common header and the fields the host side reads or answers.
namespace tar {
constexpr int32_t kOpenSession = 0x20040002, kAuthorize = 0x20040014, kAccountInfo = 0x20040015,
                  kConvertNumber = 0x20040019, kCreateMTRService = 0x2004001E, kStartService = 0x20040028,
                  kFixService = 0x20040032, kCloseService = 0x2004003C, kCloseSession = 0x20040063,
                  kProcessingTime = 0x2004FFFF;
constexpr int32_t kReplyOffset = 0x10000000;  // reply code = request code - this
constexpr int32_t kCloseSessionReply = kCloseSession - kReplyOffset;
// Header: size | 8 unused | option | tariff session i64 | result | failure flag | 8 unused | processing ms | 4.
constexpr std::size_t kOption = 12, kSession = 16, kResult = 24, kFailed = 28, kProcTime = 40;
constexpr uint32_t kHeaderSize = 48;
constexpr std::size_t kOpenAccount = 186;
constexpr std::size_t kInfoBalance = 52, kInfoCurrency = 60, kInfoKind = 64, kInfoLastValid = 68, kInfoLastTime = 77,
                      kInfoLastPayment = 85, kInfoLastCurrency = 93;
constexpr std::size_t kConvNumber = 56, kConvPrefix = 125, kConvDial = 194, kConvTariff = 263;
constexpr std::size_t kAuthCredLength = 113, kAuthCredOffset = 117;
constexpr std::size_t kMtrNumber = 64, kMtrOutNode = 1162, kMtrServiceId = 1166, kMtrFixPeriod = 1170,
                      kMtrTermTime = 1174, kMtrAmount = 1182;
constexpr std::size_t kStartServiceId = 48, kStartTermTime = 1178, kStartMaxDur = 1186;
constexpr std::size_t kFixServiceId = 48, kFixSeconds = 52, kFixTermTime = 1110, kFixMaxDur = 1118;
constexpr std::size_t kCloseServiceId = 48, kCloseSeconds = 52, kClosePayment = 1105, kCloseCurrency = 1113;
// Processing-time query (no header): size | database index | mean ms (answered).
constexpr std::size_t kProcTimeMs = 8;
// Each request's record, which its reply shares.
constexpr uint32_t kOpenSessionSize = 271, kAuthorizeSize = 133, kAccountInfoSize = 109, kConvertNumberSize = 401,
                   kCreateMTRServiceSize = 1328, kStartServiceSize = 1194, kFixServiceSize = 1146,
                   kCloseServiceSize = 1270, kCloseSessionSize = 1093, kProcessingTimeSize = 20;
}  // namespace tar

// Every field inside its record: a slip of the table shows at compile time.
static_assert(kLineMode < kLineRecordSize && kLineEventFlag < kLineEventSize);
static_assert(kTimerId + 4 == kTimerRecordSize && kTimerEventId + 4 <= kTimerEventSize);
static_assert(kQueuePlace + 4 == kQueueRecordSize && kParSize + 4 == kParRecordSize);
static_assert(kMcSecondNumber + 69 == kMakeCallSize && kCdSecond + 33 <= kCallDetectedSize);
static_assert(kDgKind + 4 <= kDigitSize && kLogLine + 265 == kLogRecordSize && kRcRedirectId + 4 == kConfirmSize);
static_assert(kRdRedirectId + 4 == kRedirectRecordSize && kEntryReserved + 4 == kEntrySize);
static_assert(tar::kOpenAccount + 4 <= tar::kOpenSessionSize && tar::kInfoLastCurrency + 4 <= tar::kAccountInfoSize);
static_assert(tar::kConvTariff + 69 <= tar::kConvertNumberSize && tar::kMtrAmount + 4 <= tar::kCreateMTRServiceSize);
static_assert(tar::kStartMaxDur + 4 <= tar::kStartServiceSize && tar::kFixMaxDur + 4 <= tar::kFixServiceSize);
static_assert(tar::kCloseCurrency + 4 <= tar::kCloseServiceSize && tar::kProcTimeMs + 4 <= tar::kProcessingTimeSize);

}  // namespace hs
