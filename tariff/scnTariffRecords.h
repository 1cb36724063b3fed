// Codes and byte layouts of the tariff requests and replies. A reply has the
// layout of its request: the host writes into the request record.
#pragma once

#include <cstdint>

namespace tar {

// Requests (commands) and replies (events).
constexpr int32_t kOpenSession = 0x20040002, kOpenSessionReply = 0x10040002;
constexpr int32_t kRequest03 = 0x20040003;
constexpr int32_t kRequest04 = 0x20040004;
constexpr int32_t kAuthorize = 0x20040014, kAuthorizeReply = 0x10040014;
constexpr int32_t kGetAccountInfo = 0x20040015, kGetAccountInfoReply = 0x10040015;
constexpr int32_t kConvertNumber = 0x20040019, kConvertNumberReply = 0x10040019;
constexpr int32_t kRequest1A = 0x2004001A, kReply1A = 0x1004001A;
constexpr int32_t kRequest1B = 0x2004001B, kReply1B = 0x1004001B;
constexpr int32_t kCreateMTRService = 0x2004001E, kCreateMTRServiceReply = 0x1004001E;
constexpr int32_t kStartService = 0x20040028, kStartServiceReply = 0x10040028;
constexpr int32_t kFixService = 0x20040032, kFixServiceReply = 0x10040032;
constexpr int32_t kCloseService = 0x2004003C, kCloseServiceReply = 0x1004003C;
constexpr int32_t kCloseSession = 0x20040063, kCloseSessionReply = 0x10040063;
constexpr int32_t kRequest64 = 0x20040064, kReply64 = 0x10040064;
constexpr int32_t kProcessingTime = 0x2004FFFF;

// The first 48 bytes of every tariff record but the processing-time query.
namespace Header {
constexpr uint32_t kSize = 48;
constexpr uint32_t kOption = 12, kTarSessionId = 16, kResult = 24, kFailed = 28, kProcTime = 40;
// The tariff session is 64 bits. An open request has none yet: its low half
// is all ones, its high half the database index.
constexpr uint32_t kTarSessionIdWidth = 8, kOpenDbIndex = kTarSessionId + 4;
constexpr uint32_t kNoTarSession = 0xFFFFFFFF, kDbIndexMask = 0xF;
}  // namespace Header

constexpr uint32_t kTextWidth = 69;
constexpr uint32_t kTextChars = 64;

namespace OpenSessionRecord {
constexpr uint32_t kSize = 271;
constexpr uint32_t kTime = 48, kNode = 60, kParam8 = 64, kParam8Width = 33, kParam10 = 101, kParam6 = 105,
                   kCallerNumber = 109, kCallerNumberChars = 64, kParam9 = 178, kParam29 = 182, kAccountId = 186,
                   kParam5 = 263;
}  // namespace OpenSessionRecord

namespace GetAccountInfoRecord {
constexpr uint32_t kSize = 109;
constexpr uint32_t kZero48 = 48, kBalance = 52, kCurrency = 60, kKind = 64, kLastValid = 68, kLastTime = 77,
                   kLastPayment = 85, kLastCurrency = 93, kZero101 = 101, kZero105 = 105;
}  // namespace GetAccountInfoRecord

namespace ConvertNumberRecord {
constexpr uint32_t kSize = 401;
constexpr uint32_t kAccountId = 48, kNumber = 56, kPrefix = 125, kDialReplacement = 194, kTariffReplacement = 263;
}  // namespace ConvertNumberRecord

namespace AuthorizeRecord {
constexpr uint32_t kSize = 133;
constexpr uint32_t kTime = 48, kMinusOne = 60, kCallerNumber = 64, kCallerNumberWidth = 33, kCredKind = 109,
                   kCredLength = 113, kCredOffset = 117, kCredentials = 133;
constexpr uint32_t kCredNone = 1, kCredPin = 2;
}  // namespace AuthorizeRecord

namespace CreateMTRServiceRecord {
constexpr uint32_t kSize = 1328;
constexpr uint32_t kZero48 = 48, kServiceKind = 52, kTime = 56, kNumber = 64, kOutNode = 1162, kServiceId = 1166,
                   kFixPeriod = 1170, kTermTime = 1174, kAmount = 1182;
constexpr int32_t kBaseServiceKind = 12;
}  // namespace CreateMTRServiceRecord

namespace StartServiceRecord {
constexpr uint32_t kSize = 1194;
constexpr uint32_t kServiceId = 48, kTime = 52, kOutNode = 60, kZero64 = 64, kStartTime = 68, kZero76 = 76,
                   kNumber = 80, kTermTime = 1178, kMaxDur = 1186;
}  // namespace StartServiceRecord

namespace FixServiceRecord {
constexpr uint32_t kSize = 1146;
constexpr uint32_t kServiceId = 48, kSeconds = 52, kTime = 56, kFlag = 64, kNow = 65, kTermTime = 1110, kMaxDur = 1118,
                   kZero1138 = 1138;
}  // namespace FixServiceRecord

namespace CloseServiceRecord {
constexpr uint32_t kSize = 1270;
constexpr uint32_t kServiceId = 48, kSeconds = 52, kTime = 56, kZero64 = 64, kZero68 = 68, kPayment = 1105,
                   kCurrency = 1113;
}  // namespace CloseServiceRecord

namespace CloseSessionRecord {
constexpr uint32_t kSize = 1093;
constexpr uint32_t kTime = 48, kZero56 = 56, kZero60 = 60, kText = 64, kTextWidth = 1025;
}  // namespace CloseSessionRecord

namespace Request03Record {
constexpr uint32_t kSize = 52;
}
namespace Request04Record {
constexpr uint32_t kFixedSize = 58, kCount = 52;
}
namespace Request64Record {
constexpr uint32_t kFixedSize = 67, kCount = 53, kMinSize = 69;
}
namespace Reply1ARecord {
constexpr uint32_t kMinSize = 401;
}
namespace Request1BRecord {
constexpr uint32_t kMinSize = 125;
}

namespace ProcessingTimeRecord {
constexpr uint32_t kSize = 20;
constexpr uint32_t kDbIndex = 4, kMilliseconds = 8;
}  // namespace ProcessingTimeRecord

}  // namespace tar
