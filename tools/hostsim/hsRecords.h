// The host's side of every record the emulator reads or writes: offsets
// written from the interface tables, independent of the plug-in's sources.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "hostWire.h"

namespace hs {

// Most events (timer firings, line events) fit in the string's own room and
// cost the heap nothing; a vector would allocate for every one.
using Bytes = std::basic_string<uint8_t>;

// The little-endian helpers of the host's wire.
using host::F64;
using host::I32;
using host::I64;
using host::SetI32;
using host::SetI64;
using host::SetU32;
using host::U32;
using host::SetF64;
inline void PutText(void* p, std::size_t off, std::size_t width, const std::string& s) {
  auto* d = static_cast<char*>(p) + off;
  const std::size_t n = s.size() < width - 1 ? s.size() : width - 1;
  std::memcpy(d, s.data(), n);
  d[n] = 0;
}
// A zero-ended text of at most `width` bytes at `off`.
inline std::string_view TextView(const void* p, std::size_t off, std::size_t width) {
  const auto* s = static_cast<const char*>(p) + off;
  const void* zero = std::memchr(s, 0, width);
  return {s, zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - s) : width};
}
inline std::string Text(const void* p, std::size_t off, std::size_t width) { return std::string(TextView(p, off, width)); }
inline Bytes Record(uint32_t size) {
  Bytes b(size, 0);
  SetU32(b.data(), 0, size);
  return b;
}

// Result and error codes.
constexpr int32_t kOk = 0, kFailed = 1, kPending = 2;
constexpr int32_t kErrNone = 0, kErrBusy = 0x4000033, kErrNoFreeLines = 0x4000012, kErrBadNumber = 0x4000013,
                  kErrNotInQueue = 0x7000008, kErrNotAnswered = 0x2000015;

// Commands.
namespace cmd {
constexpr int32_t kClosed = 0x20010001, kLog = 0x20010003, kParameter = 0x20010004, kRedirectList = 0x20010005,
                  kRedirect = 0x20010006, kConfirmRedirect = 0x20010007, kSystem08 = 0x20010008,
                  kNamedData = 0x2001000A, kDebugData = 0x2001000B, kSetTimer = 0x20020001,
                  kKillTimer = 0x20020002, kRelease = 0x20030001, kAnswer = 0x20030002, kHold = 0x20030003,
                  kPlayVoice = 0x20030004, kDisconnect = 0x20030005, kMakeCall = 0x20030006, kConnect = 0x20030007,
                  kTransit = 0x2003000B, kQueueEnter = 0x20050001, kQueueGetPlace = 0x20050002,
                  kQueueLeave = 0x20050003;
}  // namespace cmd

// Events.
namespace evt {
constexpr int32_t kClose = 0x10010001, kRedirectList = 0x10010002, kRedirectConfirm = 0x10010003,
                  kRedirectInit = 0x10010004, kShutdown = 0x1001000C, kTimer = 0x10020001, kCallDetected = 0x10030001,
                  kDigit = 0x10030002, kHeld = 0x10030003, kOffLine = 0x10030005, kAon = 0x10030006,
                  kDialing = 0x10030007, kBusy = 0x10030008, kAnswer = 0x1003000A, kConnection = 0x1003000B,
                  kNodeError = 0x1003000C, kMakeCallDone = 0x1003000D;
}  // namespace evt

// Line record (commands) and line event record.
constexpr std::size_t kLineNode = 4, kLineSecond = 8, kLineItems = 12, kLineMode = 76, kLineEventFlag = 12;
constexpr uint32_t kLineRecordSize = 77, kLineEventSize = 13;
// Timer record and event.
constexpr std::size_t kTimerPeriodic = 4, kTimerInterval = 5, kTimerId = 9, kTimerEventId = 4;
constexpr uint32_t kTimerRecordSize = 13, kTimerEventSize = 12;
// Queue record.
constexpr std::size_t kQueueKey = 4, kQueuePlace = 8;
constexpr uint32_t kQueueRecordSize = 12;
// MakeCall record, also the completion event.
constexpr std::size_t kMcCallNode = 4, kMcResult = 12, kMcError = 16, kMcOutNode = 20, kMcNumber = 32,
                      kMcSecondNumber = 103;
constexpr uint32_t kMakeCallSize = 172;
// Call detected.
constexpr std::size_t kCdNode = 4, kCdCaller = 8, kCdSecond = 118;
constexpr uint32_t kCallDetectedSize = 155;
// Digit event.
constexpr std::size_t kDgNode = 4, kDgCode = 8, kDgKind = 12;
constexpr uint32_t kDigitSize = 17;
// AON event.
constexpr std::size_t kAonNumber = 8;
constexpr uint32_t kAonSize = 45;
// Log record.
constexpr std::size_t kLogTime = 4, kLogLine = 12;
constexpr uint32_t kLogRecordSize = 277;
// Parameter query.
constexpr std::size_t kParId = 4, kParBuffer = 8, kParSize = 12;
constexpr uint32_t kParRecordSize = 16;
// Redirect record and arrival.
constexpr std::size_t kRdTailOffset = 4, kRdTailLength = 8, kRdNode = 12, kRdTarget = 38, kRdTargetParameter = 42,
                      kRdRedirectId = 46;
constexpr uint32_t kRedirectRecordSize = 50;
// Redirect list event: a count, then one entry per target.
constexpr std::size_t kRlCount = 4, kRlEntries = 8, kRlEntrySize = 12, kRlTarget = 4, kRlParameter = 8;
// Redirect confirmation.
constexpr std::size_t kRcOutcome = 4, kRcRedirectId = 5;
constexpr uint32_t kConfirmSize = 9;
// Debug data.
constexpr std::size_t kDebugText = 4;
constexpr uint32_t kDebugMinSize = 5;  // the size field and at least the terminator
// The probe scenario's result record (its fields are the test host's).
constexpr uint32_t kProbeResultSize = 20;

// Tariff records: the common header and the fields the stand-in reads or answers.
namespace tar {
constexpr std::size_t kOption = 12, kSession = 16, kResult = 24, kFailed = 28, kProcTime = 40;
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
constexpr std::size_t kProcTimeMs = 8;
constexpr int32_t kOpenSession = 0x20040002, kAuthorize = 0x20040014, kAccountInfo = 0x20040015,
                  kConvertNumber = 0x20040019, kCreateMTRService = 0x2004001E, kStartService = 0x20040028,
                  kFixService = 0x20040032, kCloseService = 0x2004003C, kCloseSession = 0x20040063,
                  kProcessingTime = 0x2004FFFF;
constexpr int32_t kReplyOffset = 0x10000000;  // reply code = request code - this
constexpr int32_t kCloseSessionReply = kCloseSession - kReplyOffset;
constexpr std::size_t kCloseSessionSize = 1093;
}  // namespace tar

}  // namespace hs
