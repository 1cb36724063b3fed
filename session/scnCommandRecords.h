// Byte layouts of the command records the session sends to the host. Each
// namespace is one record: kSize and the offsets of its fields.
#pragma once

#include <cstdint>

namespace cmd {

// Command codes.
constexpr int32_t kSessionClosed = 0x20010001;
constexpr int32_t kWriteLog = 0x20010003;
constexpr int32_t kGetParameter = 0x20010004;
constexpr int32_t kRequestRedirectList = 0x20010005;
constexpr int32_t kRedirect = 0x20010006;
constexpr int32_t kConfirmRedirect = 0x20010007;
constexpr int32_t kSystem08 = 0x20010008;
constexpr int32_t kNamedData = 0x2001000A;
constexpr int32_t kDebugData = 0x2001000B;
constexpr int32_t kSetTimer = 0x20020001;
constexpr int32_t kKillTimer = 0x20020002;
// Release, Answer, Hold, Disconnect, Connect, Transit and kLine08 go out through SendLine in one
// shared LineRecord, so the code alone tells them apart. PlayVoice uses the same layout but also
// fills the voice items and the play mode.
constexpr int32_t kRelease = 0x20030001;
constexpr int32_t kAnswer = 0x20030002;
constexpr int32_t kHold = 0x20030003;
constexpr int32_t kPlayVoice = 0x20030004;
constexpr int32_t kDisconnect = 0x20030005;
constexpr int32_t kMakeCall = 0x20030006;
constexpr int32_t kConnect = 0x20030007;
constexpr int32_t kLine08 = 0x20030008;
constexpr int32_t kLine0A = 0x2003000A;
constexpr int32_t kTransit = 0x2003000B;
constexpr int32_t kLine0C = 0x2003000C;
constexpr int32_t kLine0D = 0x2003000D;
constexpr int32_t kLine0E = 0x2003000E;
constexpr int32_t kLine13 = 0x20030013;
constexpr int32_t kLine14 = 0x20030014;
constexpr int32_t kLine1E = 0x2003001E;
constexpr int32_t kLine1F = 0x2003001F;
constexpr int32_t kLine20 = 0x20030020;
constexpr int32_t kQueueEnter = 0x20050001;
constexpr int32_t kQueueGetPlace = 0x20050002;
constexpr int32_t kQueueLeave = 0x20050003;
constexpr int32_t kAux1 = 0x20060001;
constexpr int32_t kAux2 = 0x20060002;
constexpr int32_t kAux3 = 0x20060003;
constexpr int32_t kAux4 = 0x20060004;

// Line record, shared by the simple line commands.
namespace LineRecord {
// The 64 bytes from kVoiceItems at 12 up to kPlayMode at 76 hold 32 two-byte items. A longer
// number list would run over the play mode and the end of the record.
constexpr uint32_t kSize = 77;
constexpr uint32_t kNode = 4, kSecond = 8, kVoiceItems = 12, kPlayMode = 76;
}  // namespace LineRecord

namespace TimerRecord {
// The one-byte kPeriodic at 4 pushes both following fields off four-byte alignment: kInterval
// takes 5 to 8 and kTimerId 9 to 12. Fields like these go through the wire helpers, not through a
// struct overlay.
constexpr uint32_t kSize = 13;
constexpr uint32_t kPeriodic = 4, kInterval = 5, kTimerId = 9;
}  // namespace TimerRecord

namespace QueueRecord {
constexpr uint32_t kSize = 12;
constexpr uint32_t kKey = 4, kPlace = 8;
}  // namespace QueueRecord

// Also the layout of the completion event 0x1003000D.
namespace MakeCallRecord {
// Each number field is 69 bytes wide, 32 to 100 and 103 to 171, though its text is limited to
// kNumberChars. The flags sit between the two fields. kError must stay at a multiple of four,
// because MakeCall passes its address as an int32_t pointer.
constexpr uint32_t kSize = 172;
constexpr uint32_t kCallNode = 4, kOption = 8, kSendResult = 12, kError = 16, kOutNode = 20, kAonIndex = 24,
                   kCallCategory = 28, kNumber = 32, kFlagA = 101, kFlagB = 102, kSecondNumber = 103;
constexpr uint32_t kNumberChars = 63;
}  // namespace MakeCallRecord

namespace LogRecord {
// kTime is an eight-byte double, so the text starts at 12. The field has 265 bytes for a limit of
// 260 characters.
constexpr uint32_t kSize = 277;
constexpr uint32_t kTime = 4, kLine = 12, kLineChars = 260;
}  // namespace LogRecord

namespace ParameterQueryRecord {
// kBuffer has four bytes before kBufferSize begins, so its value must fit in 32 bits.
constexpr uint32_t kSize = 16;
constexpr uint32_t kParameter = 4, kBuffer = 8, kBufferSize = 12;
}  // namespace ParameterQueryRecord

namespace RedirectRecord {
// kFixedSize is also where the tail starts, so a new fixed field must raise it. kTarSessionId
// takes eight bytes, 16 to 23, and after the two flag bytes at 28 and 29 the four-byte fields are
// unaligned.
constexpr uint32_t kFixedSize = 50;
constexpr uint32_t kTailOffset = 4, kTailLength = 8, kNode = 12, kTarSessionId = 16, kTarAccountId = 24,
                   kPinAccepted = 28, kAnswered = 29, kMinusOneA = 30, kMinusOneB = 34, kTarget = 38,
                   kTargetParameter = 42, kRedirectId = 46;
}  // namespace RedirectRecord

namespace NamedDataRecord {
// The name field runs from 4 to 68, which is 65 bytes for at most 60 characters. The data follows
// the fixed part at 77.
constexpr uint32_t kFixedSize = 77;
constexpr uint32_t kName = 4, kNameChars = 60, kDataLength = 69, kDataOffset = 73;
}  // namespace NamedDataRecord

namespace DebugDataRecord {
constexpr uint32_t kText = 4, kTextChars = 2047;
}  // namespace DebugDataRecord

namespace ConfirmRedirectRecord {
constexpr uint32_t kSize = 9;
constexpr uint32_t kOutcome = 4, kRedirectId = 5;
}  // namespace ConfirmRedirectRecord

namespace System08Record {
constexpr uint32_t kMinSize = 20;
}

namespace Line0ARecord {
constexpr uint32_t kSize = 85;
constexpr uint32_t kNode = 4, kValueA = 8, kValueB = 12, kText = 16, kTextChars = 64;
}  // namespace Line0ARecord

namespace Line0CRecord {
// The values are four bytes each and follow the fixed part, so value i lies at 17 + 4 * i.
constexpr uint32_t kFixedSize = 17;
constexpr uint32_t kId = 4, kFlag = 8, kCount = 9, kValuesOffset = 13;
}  // namespace Line0CRecord

namespace Line0DRecord {
constexpr uint32_t kSize = 81;
constexpr uint32_t kNode = 4, kValue = 8, kText = 12, kTextChars = 64;
}  // namespace Line0DRecord

namespace Line0ERecord {
// Bytes 8 to 15 have no named field, which puts the text at the same offset as in Line0ARecord.
constexpr uint32_t kSize = 85;
constexpr uint32_t kNode = 4, kText = 16, kTextChars = 64;
}  // namespace Line0ERecord

namespace Line13Record {
// Both text fields are 69 bytes wide, 12 to 80 and 82 to 150, with the flag between them.
constexpr uint32_t kSize = 163;
constexpr uint32_t kValueB = 4, kValueC = 8, kText1 = 12, kFlag = 81, kText2 = 82, kValueA = 151, kTailOffset = 155,
                   kTailLength = 159, kTextChars = 63;
}  // namespace Line13Record

namespace Line14Record {
constexpr uint32_t kSize = 17;
constexpr uint32_t kNode = 4, kResult = 8, kValue = 12, kFlag = 16;
}  // namespace Line14Record

namespace Line1ERecord {
constexpr uint32_t kSize = 20;
constexpr uint32_t kResult = 4, kValueA = 8, kValueB = 12, kValueC = 16;
}  // namespace Line1ERecord

namespace Line1FRecord {
constexpr uint32_t kSize = 20;
constexpr uint32_t kId = 4;
}  // namespace Line1FRecord

namespace Line20Record {
// Bytes 8 to 11 and 24 to 27 have no named field but count in the fixed size, so the tail starts
// at 28, not at 24.
constexpr uint32_t kFixedSize = 28;
constexpr uint32_t kNode = 4, kFlag = 12, kTailOffset = 16, kTailLength = 20;
}  // namespace Line20Record

namespace AuxTextRecord {  // 0x20060001 and 0x20060003
constexpr uint32_t kSize = 272;
constexpr uint32_t kValueA = 4, kText = 8, kTextChars = 255, kValueB = 268;
}  // namespace AuxTextRecord

namespace AuxPairRecord {  // 0x20060002 and 0x20060004
constexpr uint32_t kSize = 12;
constexpr uint32_t kValueA = 4, kValueB = 8;
}  // namespace AuxPairRecord

}  // namespace cmd
