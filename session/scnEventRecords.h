// Codes and byte layouts of the events the host sends to a session.
#pragma once

#include <cstdint>

namespace evt {

// System family.
constexpr int32_t kClose = 0x10010001;
constexpr int32_t kRedirectList = 0x10010002;
constexpr int32_t kRedirectConfirm = 0x10010003;
constexpr int32_t kRedirectInit = 0x10010004;
constexpr int32_t kSystem05 = 0x10010005;
constexpr int32_t kSystem06 = 0x10010006;
constexpr int32_t kSystem07 = 0x10010007;
constexpr int32_t kSessionInfoRequest = 0x10010008;
constexpr int32_t kSystem09 = 0x10010009;
constexpr int32_t kSystem0A = 0x1001000A;
constexpr int32_t kSystem0B = 0x1001000B;
constexpr int32_t kShutdown = 0x1001000C;
// Timer family.
constexpr int32_t kTimer = 0x10020001;
// Line and voice family; the codes known only by number keep it in their name.
constexpr int32_t kCallDetected = 0x10030001;
constexpr int32_t kDigit = 0x10030002;
constexpr int32_t kHolded = 0x10030003;
constexpr int32_t kLine04 = 0x10030004;
constexpr int32_t kOffLine = 0x10030005;
constexpr int32_t kAon = 0x10030006;
constexpr int32_t kDialing = 0x10030007;
constexpr int32_t kBusy = 0x10030008;
constexpr int32_t kLine09 = 0x10030009;
constexpr int32_t kAnswer = 0x1003000A;
constexpr int32_t kConnection = 0x1003000B;
constexpr int32_t kNodeError = 0x1003000C;
constexpr int32_t kMakeCallResult = 0x1003000D;
constexpr int32_t kNoTransitToConnect = 0x1003000E;
constexpr int32_t kLine0F = 0x1003000F;
constexpr int32_t kLine10 = 0x10030010;
constexpr int32_t kLine11 = 0x10030011;
constexpr int32_t kLine12 = 0x10030012;
constexpr int32_t kLine13 = 0x10030013;
constexpr int32_t kLine14 = 0x10030014;
// Auxiliary family.
constexpr int32_t kAux1 = 0x10060001;
constexpr int32_t kAux2 = 0x10060002;
constexpr int32_t kAux3 = 0x10060003;
constexpr int32_t kAux4 = 0x10060004;

// Line event record, used by most of the line family.
namespace LineEvent {
constexpr uint32_t kMinSize = 13;
constexpr uint32_t kNode = 4, kSecond = 8, kFlag = 12;
}  // namespace LineEvent

namespace CallDetectedEvent {  // 0x10030001
constexpr uint32_t kMinSize = 155;
constexpr uint32_t kNode = 4, kCallerNumber = 8, kCallerNumberWidth = 65, kSecondText = 118, kSecondTextWidth = 33;
}  // namespace CallDetectedEvent

namespace DigitEvent {  // 0x10030002
constexpr uint32_t kMinSize = 17;
constexpr uint32_t kNode = 4, kDigit = 8, kKind = 12;
}  // namespace DigitEvent

namespace AonEvent {  // 0x10030006
constexpr uint32_t kMinSize = 45;
constexpr uint32_t kNumber = 8, kNumberWidth = 37;
}  // namespace AonEvent

namespace NodeErrorEvent {  // 0x1003000C
constexpr uint32_t kMinSize = 12;
constexpr uint32_t kNode = 4, kError = 8;
}  // namespace NodeErrorEvent

namespace TimerEvent {  // 0x10020001
constexpr uint32_t kMinSize = 12;
constexpr uint32_t kTimerId = 4;
}  // namespace TimerEvent

namespace RedirectListEvent {  // 0x10010002
constexpr uint32_t kMinSize = 8;
constexpr uint32_t kCount = 4, kFirstEntry = 8, kEntrySize = 12, kTarget = 4, kParameter = 8;
}  // namespace RedirectListEvent

namespace RedirectConfirmEvent {  // 0x10010003
constexpr uint32_t kMinSize = 9;
constexpr uint32_t kOutcome = 4;
}  // namespace RedirectConfirmEvent

// The redirect record as the receiving session gets it.
namespace RedirectInitEvent {  // 0x10010004
constexpr uint32_t kMinSize = 50;
constexpr uint32_t kTailOffset = 4, kTailLength = 8, kNode = 12, kTarSessionId = 16, kTarAccountId = 24,
                   kPinAccepted = 28, kAnswered = 29, kRedirectId = 46;
}  // namespace RedirectInitEvent

namespace System0BEvent {
constexpr uint32_t kMinSize = 31;
}

}  // namespace evt
