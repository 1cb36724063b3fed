// The commands a session sends to the host: one operation per command,
// building the record, sending it, copying back only the stated answers.
#include <cstring>
#include <vector>

#include "core/scnRecord.h"
#include "core/scnWire.h"
#include "session/scnCommandRecords.h"
#include "session/scnSession.h"

using namespace cmd;

namespace {
// A record of a fixed part plus a tail, on the heap for the send; freed on
// every path.
struct HeapRecord {
  // The buffer is at least four bytes long so that the size word always fits, while the word
  // itself holds the size asked for. The rest is zero, so a field that a caller doesn't set goes
  // out as zero.
  explicit HeapRecord(uint32_t size) : bytes(size < 4 ? 4 : size, 0) { wire::PutU32(bytes.data(), 0, size); }
  // The pointer is good only while the record lives. The methods here never resize the buffer
  // after construction, so it stays the same through filling, sending and reading back.
  uint8_t* data() { return bytes.data(); }
  std::vector<uint8_t> bytes;
};
}  // namespace

// Common body of the commands that need no more than a node and a second value. The voice items
// and the play mode stay as ZeroOwnRecord leaves them.
int32_t tAutoScenarioSession::SendLine(int32_t code, int32_t node, int32_t second, int32_t* errOut) {
  uint8_t r[LineRecord::kSize];
  ZeroOwnRecord(r, sizeof r);
  wire::PutI32(r, LineRecord::kNode, node);
  wire::PutI32(r, LineRecord::kSecond, second);
  return SendCommand(code, r, errOut);
}

int32_t tAutoScenarioSession::WriteLog(std::string_view line) {
  uint8_t r[LogRecord::kSize];
  ZeroOwnRecord(r, sizeof r);
  wire::PutText(r, LogRecord::kLine, LogRecord::kLineChars, line);
  return SendLogRecord(r);
}

int32_t tAutoScenarioSession::SendLogRecord(uint8_t* record) {
  wire::PutF64(record, LogRecord::kTime, Now());
  return SendCommand(kWriteLog, record, nullptr);
}

int32_t tAutoScenarioSession::Release(int32_t node, int32_t* errOut) { return SendLine(kRelease, node, 0, errOut); }
int32_t tAutoScenarioSession::Answer(int32_t node, int32_t* errOut) { return SendLine(kAnswer, node, 0, errOut); }
int32_t tAutoScenarioSession::Hold(int32_t node, int32_t* errOut) { return SendLine(kHold, node, 0, errOut); }
int32_t tAutoScenarioSession::Disconnect(int32_t node, int32_t* errOut) {
  return SendLine(kDisconnect, node, 0, errOut);
}
// The second node travels in the field that the one-node form sends as 0, so passing 0 here gives
// the host the same record as that form.
int32_t tAutoScenarioSession::Disconnect(int32_t node, int32_t otherNode, int32_t* errOut) {
  return SendLine(kDisconnect, node, otherNode, errOut);
}
int32_t tAutoScenarioSession::LineCommand08(int32_t node, int32_t* errOut) {
  return SendLine(kLine08, node, 0, errOut);
}
int32_t tAutoScenarioSession::LineCommand08(int32_t node, int32_t value, int32_t* errOut) {
  return SendLine(kLine08, node, value, errOut);
}
int32_t tAutoScenarioSession::Connect(int32_t node, int32_t otherNode, int32_t* errOut) {
  return SendLine(kConnect, node, otherNode, errOut);
}
int32_t tAutoScenarioSession::Transit(int32_t node, int32_t otherNode, int32_t* errOut) {
  return SendLine(kTransit, node, otherNode, errOut);
}

// The voice items arrive as text and are parsed before anything is sent. A list that doesn't parse
// returns the parser's result, and the host gets no command.
int32_t tAutoScenarioSession::PlayVoice(int32_t node, const char* voiceItems, uint8_t playMode, int32_t* errOut) {
  uint8_t r[LineRecord::kSize];
  ZeroOwnRecord(r, sizeof r);
  wire::PutI32(r, LineRecord::kNode, node);
  uint16_t items[kNumberListEntries];
  const int32_t parsed = ParseNumberList(voiceItems, items, errOut);
  if (parsed != arOk) return parsed;
  // All the entries are copied, not just those named in the text, so ParseNumberList has to fill
  // the whole array on success. Each entry takes two bytes: entry 3 goes to 12 + 6 = 18.
  for (int i = 0; i < kNumberListEntries; ++i) wire::PutU16(r, LineRecord::kVoiceItems + 2u * i, items[i]);
  wire::PutU8(r, LineRecord::kPlayMode, playMode);
  return SendCommand(kPlayVoice, r, errOut);
}

// The text travels as a tail after the fixed part, with its length stated and no terminator added.
// For "abc" the record is 28 + 3 = 31 bytes, with tail offset 28 and tail length 3.
int32_t tAutoScenarioSession::LineCommand20(int32_t node, std::string_view text, bool flag, int32_t* errOut) {
  const uint32_t n = static_cast<uint32_t>(text.size());
  HeapRecord r(Line20Record::kFixedSize + n);
  wire::PutI32(r.data(), Line20Record::kNode, node);
  wire::PutU32(r.data(), Line20Record::kFlag, flag ? 1 : 0);
  wire::PutU32(r.data(), Line20Record::kTailOffset, Line20Record::kFixedSize);
  wire::PutU32(r.data(), Line20Record::kTailLength, n);
  // An empty view may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (n) std::memcpy(r.data() + Line20Record::kFixedSize, text.data(), n);
  return SendCommand(kLine20, r.data(), errOut);
}

int32_t tAutoScenarioSession::LineCommand14(int32_t& result, int32_t node, int32_t value, uint8_t flag,
                                            int32_t* errOut) {
  uint8_t r[Line14Record::kSize];
  ZeroOwnRecord(r, sizeof r);
  wire::PutI32(r, Line14Record::kNode, node);
  wire::PutI32(r, Line14Record::kValue, value);
  wire::PutU8(r, Line14Record::kFlag, flag);
  const int32_t sent = SendCommand(kLine14, r, errOut);
  // The answer is read back whatever SendCommand returned, so result is overwritten on failure
  // too. Check the return value before using it; the caller's earlier value is neither sent nor
  // kept.
  result = wire::GetI32(r, Line14Record::kResult);
  return sent;
}

int32_t tAutoScenarioSession::MakeCall(int32_t callNode, int32_t& outNode, int32_t aonIndex, int32_t callCategory,
                                       std::string_view number, uint8_t flagA, uint8_t flagB, int32_t option,
                                       int32_t* errOut) {
  // The form without a second number sends that field as empty text.
  return MakeCall(callNode, outNode, aonIndex, callCategory, number, flagA, flagB, option, std::string_view(), errOut);
}

int32_t tAutoScenarioSession::MakeCall(int32_t callNode, int32_t& outNode, int32_t aonIndex, int32_t callCategory,
                                       std::string_view number, uint8_t flagA, uint8_t flagB, int32_t option,
                                       std::string_view secondNumber, int32_t* errOut) {
  using namespace MakeCallRecord;
  // The error field doubles as the host's error pointer: keep it aligned.
  alignas(4) uint8_t r[kSize];
  ZeroOwnRecord(r, sizeof r);
  wire::PutI32(r, kCallNode, callNode);
  wire::PutI32(r, kOption, option);
  // outNode goes both ways: the caller's value is sent, and the field is read back after the call.
  // If nothing changes the field, the caller gets its own value back.
  wire::PutI32(r, kOutNode, outNode);
  wire::PutI32(r, kAonIndex, aonIndex);
  wire::PutI32(r, kCallCategory, callCategory);
  wire::PutText(r, kNumber, kNumberChars, number);
  wire::PutU8(r, kFlagA, flagA);
  wire::PutU8(r, kFlagB, flagB);
  wire::PutText(r, kSecondNumber, kNumberChars, secondNumber);
  // The host writes its error code straight into the record.
  const int32_t sent = SendCommand(kMakeCall, r, reinterpret_cast<int32_t*>(r + kError));
  wire::PutI32(r, kSendResult, sent);
  // The error reaches the caller by way of the record, not directly, so this copy has to come
  // after the send. It is made on success and failure alike.
  SetError(errOut, wire::GetI32(r, kError));
  outNode = wire::GetI32(r, kOutNode);
  return sent;
}

int32_t tAutoScenarioSession::LineCommand0A(int32_t node, int32_t valueA, int32_t valueB, std::string_view text,
                                            int32_t* errOut) {
  uint8_t r[Line0ARecord::kSize];
  ZeroOwnRecord(r, sizeof r);
  wire::PutI32(r, Line0ARecord::kNode, node);
  wire::PutI32(r, Line0ARecord::kValueA, valueA);
  wire::PutI32(r, Line0ARecord::kValueB, valueB);
  wire::PutText(r, Line0ARecord::kText, Line0ARecord::kTextChars, text);
  return SendCommand(kLine0A, r, errOut);
}

// Only the node and the text are set; bytes 8 to 15 stay as ZeroOwnRecord leaves them.
int32_t tAutoScenarioSession::LineCommand0E(int32_t node, std::string_view text, int32_t* errOut) {
  uint8_t r[Line0ERecord::kSize];
  ZeroOwnRecord(r, sizeof r);
  wire::PutI32(r, Line0ERecord::kNode, node);
  wire::PutText(r, Line0ERecord::kText, Line0ERecord::kTextChars, text);
  return SendCommand(kLine0E, r, errOut);
}

int32_t tAutoScenarioSession::LineCommand0D(int32_t node, int32_t value, std::string_view text, int32_t* errOut) {
  uint8_t r[Line0DRecord::kSize];
  ZeroOwnRecord(r, sizeof r);
  wire::PutI32(r, Line0DRecord::kNode, node);
  wire::PutI32(r, Line0DRecord::kValue, value);
  wire::PutText(r, Line0DRecord::kText, Line0DRecord::kTextChars, text);
  return SendCommand(kLine0D, r, errOut);
}

int32_t tAutoScenarioSession::LineCommand1E(int32_t& result, int32_t valueA, int32_t valueB, int32_t valueC,
                                            int32_t* errOut) {
  uint8_t r[Line1ERecord::kSize];
  ZeroOwnRecord(r, sizeof r);
  wire::PutI32(r, Line1ERecord::kValueA, valueA);
  wire::PutI32(r, Line1ERecord::kValueB, valueB);
  wire::PutI32(r, Line1ERecord::kValueC, valueC);
  const int32_t sent = SendCommand(kLine1E, r, errOut);
  // As in LineCommand14, the result is copied out even when the send failed, so it means something
  // only together with the return value.
  result = wire::GetI32(r, Line1ERecord::kResult);
  return sent;
}

int32_t tAutoScenarioSession::LineCommand1F(int32_t id, int32_t* errOut) {
  uint8_t r[Line1FRecord::kSize];
  ZeroOwnRecord(r, sizeof r);
  wire::PutI32(r, Line1FRecord::kId, id);
  return SendCommand(kLine1F, r, errOut);
}

// Sends a list of any length, empty included. Three values make a record of 17 + 12 = 29 bytes,
// with the values at 17, 21 and 25.
int32_t tAutoScenarioSession::LineCommand0C(int32_t& id, uint8_t flag, const std::vector<int32_t>& values,
                                            int32_t* errOut) {
  const uint32_t n = static_cast<uint32_t>(values.size());
  HeapRecord r(Line0CRecord::kFixedSize + 4 * n);
  wire::PutI32(r.data(), Line0CRecord::kId, id);
  wire::PutU8(r.data(), Line0CRecord::kFlag, flag);
  wire::PutU32(r.data(), Line0CRecord::kCount, n);
  wire::PutU32(r.data(), Line0CRecord::kValuesOffset, Line0CRecord::kFixedSize);
  for (uint32_t i = 0; i < n; ++i) wire::PutI32(r.data(), Line0CRecord::kFixedSize + 4 * i, values[i]);
  const int32_t sent = SendCommand(kLine0C, r.data(), errOut);
  // The id is an answer only when flag is 0. With any other flag it is purely an input, and the
  // caller's variable stays untouched.
  if (flag == 0) id = wire::GetI32(r.data(), Line0CRecord::kId);
  return sent;
}

// The parameter order isn't the record order: valueA is stored behind both texts, at 151, while
// valueB and valueC come first.
int32_t tAutoScenarioSession::LineCommand13(int32_t valueA, int32_t valueB, int32_t valueC, std::string_view text1,
                                            uint8_t flag, std::string_view text2, int32_t* errOut) {
  using namespace Line13Record;
  uint8_t r[kSize];
  ZeroOwnRecord(r, sizeof r);
  wire::PutI32(r, kValueB, valueB);
  wire::PutI32(r, kValueC, valueC);
  wire::PutText(r, kText1, kTextChars, text1);
  wire::PutU8(r, kFlag, flag);
  wire::PutText(r, kText2, kTextChars, text2);
  wire::PutI32(r, kValueA, valueA);
  // The tail is declared but empty: its offset points just past the record, at 163, and its length
  // is 0.
  wire::PutU32(r, kTailOffset, kSize);
  wire::PutU32(r, kTailLength, 0);
  return SendCommand(kLine13, r, errOut);
}

// ---- Timers: SetTimer calls the host itself, with 0 as the tag.
int32_t tAutoScenarioSession::SetTimer(int32_t& timerId, uint32_t interval, bool periodic, int32_t* errOut) {
  // This path bypasses SendCommand, so it has to do its own check for a missing callback and its
  // own exception handling.
  uint8_t r[TimerRecord::kSize];
  ZeroOwnRecord(r, sizeof r);
  wire::PutU8(r, TimerRecord::kPeriodic, periodic ? 1 : 0);
  wire::PutU32(r, TimerRecord::kInterval, interval);
  int32_t result;
  // Without a callback nothing is sent. The method still runs on to the end, so timerId is written
  // in this case too.
  if (fCallback == nullptr) {
    SetError(errOut, aeNoCallback);
    result = arException;
  } else {
    // An exception from the host's callback stops here and becomes a return code. The caller can't
    // tell it from a missing callback, as both give aeNoCallback and arException.
    try {
      result = fCallback(SessionHandle(), fSessionNumber, kSetTimer, r, fMsgContext, 0, errOut);
    } catch (...) {
      SetError(errOut, aeNoCallback);
      result = arException;
    }
  }
  // The id is taken from the record on every path, so a failed call overwrites the old one. The
  // scenario's OnTimer compares incoming ids with such stored values and treats 0 as no timer
  // running.
  timerId = wire::GetI32(r, TimerRecord::kTimerId);
  return result;
}

// The id is the only field set. OnTimer also calls this for an id that none of its handlers knows,
// to stop that timer.
int32_t tAutoScenarioSession::KillTimer(int32_t timerId, int32_t* errOut) {
  uint8_t r[TimerRecord::kSize];
  ZeroOwnRecord(r, sizeof r);
  wire::PutI32(r, TimerRecord::kTimerId, timerId);
  return SendCommand(kKillTimer, r, errOut);
}

// ---- Call-hold queue.
namespace {
int32_t QueueCommand(tAutoScenarioSession& s, int32_t code, int32_t key, int32_t* place, int32_t* errOut) {
  uint8_t r[QueueRecord::kSize];
  ZeroOwnRecord(r, sizeof r);
  wire::PutI32(r, QueueRecord::kKey, key);
  const int32_t sent = s.SendCommand(code, r, errOut);
  // Unlike the line commands that return a result, this one writes the place only after a
  // successful send. On failure the caller's variable keeps its old value, so it should be
  // initialised beforehand. A null place means the caller doesn't want the answer.
  if (sent == arOk && place != nullptr) *place = wire::GetI32(r, QueueRecord::kPlace);
  return sent;
}
}  // namespace

int32_t tAutoScenarioSession::QueueEnter(int32_t key, int32_t* place, int32_t* errOut) {
  return QueueCommand(*this, kQueueEnter, key, place, errOut);
}
// The place is the whole point of this command, so it is a reference here, while entering and
// leaving accept a null pointer.
int32_t tAutoScenarioSession::QueueGetPlace(int32_t key, int32_t& place, int32_t* errOut) {
  return QueueCommand(*this, kQueueGetPlace, key, &place, errOut);
}
int32_t tAutoScenarioSession::QueueLeave(int32_t key, int32_t* place, int32_t* errOut) {
  return QueueCommand(*this, kQueueLeave, key, place, errOut);
}

// ---- Auxiliary family.
namespace {
// Shared by AuxCommand1 and AuxCommand3, which differ in the command code alone. The text lies
// between the two values in the record.
int32_t AuxText(tAutoScenarioSession& s, int32_t code, int32_t a, std::string_view text, int32_t b, int32_t* errOut) {
  uint8_t r[AuxTextRecord::kSize];
  ZeroOwnRecord(r, sizeof r);
  wire::PutI32(r, AuxTextRecord::kValueA, a);
  wire::PutText(r, AuxTextRecord::kText, AuxTextRecord::kTextChars, text);
  wire::PutI32(r, AuxTextRecord::kValueB, b);
  return s.SendCommand(code, r, errOut);
}
int32_t AuxPair(tAutoScenarioSession& s, int32_t code, int32_t a, int32_t b, int32_t* errOut) {
  uint8_t r[AuxPairRecord::kSize];
  ZeroOwnRecord(r, sizeof r);
  wire::PutI32(r, AuxPairRecord::kValueA, a);
  wire::PutI32(r, AuxPairRecord::kValueB, b);
  return s.SendCommand(code, r, errOut);
}
}  // namespace

int32_t tAutoScenarioSession::AuxCommand1(int32_t a, std::string_view text, int32_t b, int32_t* errOut) {
  return AuxText(*this, kAux1, a, text, b, errOut);
}
int32_t tAutoScenarioSession::AuxCommand2(int32_t a, int32_t b, int32_t* errOut) {
  return AuxPair(*this, kAux2, a, b, errOut);
}
int32_t tAutoScenarioSession::AuxCommand3(int32_t a, std::string_view text, int32_t b, int32_t* errOut) {
  return AuxText(*this, kAux3, a, text, b, errOut);
}
int32_t tAutoScenarioSession::AuxCommand4(int32_t a, int32_t b, int32_t* errOut) {
  return AuxPair(*this, kAux4, a, b, errOut);
}

// ---- Redirect and the remaining system commands.
int32_t tAutoScenarioSession::RequestRedirectList(int32_t* errOut) {
  // The command has no fields, so no record is built and a null pointer is passed. The return
  // value covers just the request; the list itself isn't handed back here.
  return SendCommand(kRequestRedirectList, nullptr, errOut);
}

int32_t tAutoScenarioSession::Redirect(int32_t node, int32_t target, int32_t targetParameter, int64_t tarSessionId,
                                       int32_t tarAccountId, bool pinAccepted, bool answered, int32_t* errOut) {
  using namespace RedirectRecord;
  // The transfer text is kept in a local string, so the length used for the record size and the
  // bytes copied later come from the same text. Ten bytes of text give a record of 60 bytes with
  // the tail at 50.
  const std::string tail = fVariables.GetTransferText();
  const uint32_t n = static_cast<uint32_t>(tail.size());
  HeapRecord r(kFixedSize + n);
  wire::PutU32(r.data(), kTailOffset, kFixedSize);
  wire::PutU32(r.data(), kTailLength, n);
  wire::PutI32(r.data(), kNode, node);
  wire::PutI64(r.data(), kTarSessionId, tarSessionId);
  wire::PutI32(r.data(), kTarAccountId, tarAccountId);
  wire::PutU8(r.data(), kPinAccepted, pinAccepted ? 1 : 0);
  wire::PutU8(r.data(), kAnswered, answered ? 1 : 0);
  // Both fields are sent as -1 whatever the arguments are. kRedirectId isn't set at all and goes
  // out as the zero from the record's construction.
  wire::PutI32(r.data(), kMinusOneA, -1);
  wire::PutI32(r.data(), kMinusOneB, -1);
  wire::PutI32(r.data(), kTarget, target);
  wire::PutI32(r.data(), kTargetParameter, targetParameter);
  if (n) std::memcpy(r.data() + kFixedSize, tail.data(), n);
  return SendCommand(kRedirect, r.data(), errOut);
}

// The redirectId tells the host which redirect is meant, and the outcome is reduced to a byte of 0
// or 1.
int32_t tAutoScenarioSession::ConfirmRedirect(bool outcome, uint32_t redirectId, int32_t* errOut) {
  uint8_t r[ConfirmRedirectRecord::kSize];
  ZeroOwnRecord(r, sizeof r);
  wire::PutU8(r, ConfirmRedirectRecord::kOutcome, outcome ? 1 : 0);
  wire::PutU32(r, ConfirmRedirectRecord::kRedirectId, redirectId);
  return SendCommand(kConfirmRedirect, r, errOut);
}

int32_t tAutoScenarioSession::SystemCommand08(void* record, int32_t* errOut) {
  // This is the one command whose record comes ready-made from the caller, so its size is checked
  // against the 20-byte minimum first. A record that fails the check isn't sent, and the check's
  // own result is returned.
  const int32_t check = CheckRecordSize(record, System08Record::kMinSize, errOut);
  if (check != arOk) return check;
  return SendCommand(kSystem08, record, errOut);
}

int32_t tAutoScenarioSession::SendNamedData(std::string_view name, std::string_view data, int32_t* errOut) {
  return SendNamedData(name, static_cast<uint32_t>(data.size()), data.data(), errOut);
}

// The data is raw bytes of the stated length and may contain zeros. Five bytes of data give a
// record of 77 + 5 = 82 bytes. The name is separate, in its own field of limited length.
int32_t tAutoScenarioSession::SendNamedData(std::string_view name, uint32_t length, const void* data, int32_t* errOut) {
  using namespace NamedDataRecord;
  HeapRecord r(kFixedSize + length);
  wire::PutText(r.data(), kName, kNameChars, name);
  wire::PutU32(r.data(), kDataLength, length);
  wire::PutU32(r.data(), kDataOffset, kFixedSize);
  // The source is the caller's pointer, so the copy goes through GuardedCopy, and a failed copy
  // returns arException before anything is sent. With length 0 the pointer isn't touched and may
  // be null.
  if (length && !platform::GuardedCopy(r.data() + kFixedSize, data, length)) {
    SetError(errOut, aeException);
    return arException;
  }
  return SendCommand(kNamedData, r.data(), errOut);
}
