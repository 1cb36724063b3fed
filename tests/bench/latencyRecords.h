// The latency host's side of the wire: the codes and offsets of the records
// it reads and writes, written from the interface tables, independently of
// the plug-in's sources.
#pragma once

#include <cstdint>
#include <cstring>

#include "hostWire.h"

namespace lat {

using host::I32;
using host::I64;
using host::SetI32;
using host::SetI64;
using host::SetU32;
using host::U32;
using host::SetF64;

constexpr int32_t kOk = 0, kFailed = 1, kPending = 2;
constexpr int32_t kErrNone = 0, kErrNotAnswered = 0x2000015, kErrNotInQueue = 0x7000008;

namespace cmd {
constexpr int32_t kClosed = 0x20010001, kLog = 0x20010003, kParameter = 0x20010004, kSetTimer = 0x20020001,
                  kKillTimer = 0x20020002, kRelease = 0x20030001, kHold = 0x20030003, kPlayVoice = 0x20030004,
                  kDisconnect = 0x20030005, kMakeCall = 0x20030006, kConnect = 0x20030007,
                  kQueueEnter = 0x20050001, kQueueGetPlace = 0x20050002, kQueueLeave = 0x20050003;
constexpr int32_t kTariffFamily = 0x20040000;
}  // namespace cmd

namespace evt {
constexpr int32_t kShutdown = 0x1001000C, kTimer = 0x10020001, kCallDetected = 0x10030001, kDigit = 0x10030002,
                  kHeld = 0x10030003, kDialing = 0x10030007, kAnswer = 0x1003000A, kConnection = 0x1003000B,
                  kMakeCallDone = 0x1003000D;
}  // namespace evt

// Line command: size | node | second node | 32 voice items (u16) | play mode (u8).
constexpr std::size_t kLineNode = 4, kLineSecond = 8, kLineItems = 12, kLineMode = 76;
constexpr uint32_t kLineRecordSize = 77;
// Line event: size | node | second node | flag (u8).
constexpr uint32_t kLineEventSize = 13;
// Timer command: size | periodic (u8) | interval | id (answered); timer event: size | id | 4 spare.
constexpr std::size_t kTimerPeriodic = 4, kTimerInterval = 5, kTimerId = 9, kTimerEventId = 4;
constexpr uint32_t kTimerRecordSize = 13, kTimerEventSize = 12;
// Call-hold queue: size | key | place (answered).
constexpr std::size_t kQueuePlace = 8;
constexpr uint32_t kQueueRecordSize = 12;
// MakeCall, also its completion event: call node | ... | failed | error | out node | ... | number (69).
constexpr std::size_t kMcResult = 12, kMcError = 16, kMcOutNode = 20;
constexpr uint32_t kMakeCallSize = 172;
// Call detected: node | caller (65) | ... | second number (33).
constexpr std::size_t kCdNode = 4, kCdCaller = 8, kCdSecond = 118;
constexpr uint32_t kCallDetectedSize = 155;
// Digit: node | digit code | kind.
constexpr std::size_t kDgNode = 4, kDgCode = 8, kDgKind = 12;
constexpr uint32_t kDigitSize = 17;
// Parameter query: id | buffer address | buffer size.
constexpr std::size_t kParId = 4, kParBuffer = 8, kParSize = 12;
constexpr uint32_t kParameterSize = 16;

// Tariff requests and their answers, filled into the request's own record.
namespace tar {
constexpr int32_t kOpenSession = 0x20040002, kAuthorize = 0x20040014, kAccountInfo = 0x20040015,
                  kConvertNumber = 0x20040019, kCreateMTRService = 0x2004001E, kStartService = 0x20040028,
                  kFixService = 0x20040032, kCloseService = 0x2004003C, kCloseSession = 0x20040063,
                  kProcessingTime = 0x2004FFFF;
constexpr uint32_t kHeaderSize = 48;
constexpr std::size_t kSession = 16, kProcTime = 40, kProcTimeMs = 8;
constexpr uint32_t kOpenSize = 271, kAccountInfoSize = 109, kCreateSize = 1328, kStartSize = 1194, kFixSize = 1146,
                   kCloseServiceSize = 1270;
constexpr std::size_t kOpenAccount = 186;
constexpr std::size_t kInfoBalance = 52, kInfoCurrency = 60, kInfoKind = 64, kInfoLastValid = 68;
constexpr std::size_t kMtrServiceId = 1166, kMtrFixPeriod = 1170, kMtrTermTime = 1174, kMtrAmount = 1182;
constexpr std::size_t kStartTermTime = 1178, kStartMaxDur = 1186;
constexpr std::size_t kFixSeconds = 52, kFixTermTime = 1110, kFixMaxDur = 1118;
constexpr std::size_t kClosePayment = 1105, kCloseCurrency = 1113;
}  // namespace tar

}  // namespace lat
