// The trace's reading of records: each field at its offset, "?" for one the
// record is too short to hold, nothing for a code it does not know.
#include <gtest/gtest.h>

#include <string>

#include "tools/hostsim/hsDecode.h"
#include "tools/wire/wireRecords.h"

namespace {

using hs::Bytes;

// One row of the table below: Decode gets the code, the record and the flag, and must return
// exactly the decoded text.
struct Case {
  const char* name;
  int32_t code;
  Bytes record;
  // Whether a tariff line ends with its service id. The reply row sets it and expects
  // service=1281, which is 0x501; the request row holds the same id but leaves it out.
  bool serviceIds;
  std::string decoded;
};

// Writes a leg only where all four of its bytes fit, so a short size gives a truncated record
// without writing past its end: 8 bytes hold the node but not the second leg.
Bytes Line(uint32_t size, int32_t node, int32_t second) {
  Bytes r = hs::Record(size);
  if (size >= hs::kLineNode + 4) hs::SetI32(r.data(), hs::kLineNode, node);
  if (size >= hs::kLineSecond + 4) hs::SetI32(r.data(), hs::kLineSecond, second);
  return r;
}

Bytes Timer(bool periodic, uint32_t interval) {
  Bytes r = hs::Record(hs::kTimerRecordSize);
  r[hs::kTimerPeriodic] = periodic ? 1 : 0;
  hs::SetU32(r.data(), hs::kTimerInterval, interval);
  return r;
}

Bytes Play(int32_t node, std::initializer_list<uint16_t> items, uint8_t mode) {
  Bytes r = Line(hs::kLineRecordSize, node, 0);
  // The list is 64 bytes, so it takes at most 32 items of two bytes each; the loop below does not
  // check this.
  for (int k = 0; k < 64; ++k) r[hs::kLineItems + k] = 0xFF;  // 0xFFFF: no item
  int k = 0;
  for (uint16_t v : items) {
    // Low byte first: 300 is 0x012C, stored as 2C 01. A 0xFFFF among the items makes a gap, which
    // the trace must skip and still show what follows.
    r[hs::kLineItems + 2 * k] = static_cast<uint8_t>(v);
    r[hs::kLineItems + 2 * k + 1] = static_cast<uint8_t>(v >> 8);
    ++k;
  }
  r[hs::kLineMode] = mode;
  return r;
}

Bytes MakeCall(int32_t node, const std::string& number) {
  Bytes r = hs::Record(hs::kMakeCallSize);
  hs::SetI32(r.data(), hs::kMcCallNode, node);
  hs::PutText(r.data(), hs::kMcNumber, 69, number);
  return r;
}

Bytes Tariff(uint32_t size, int64_t session, int32_t result, int32_t service) {
  Bytes r = hs::Record(size);
  // Too short for the fixed fields, so nothing is written: at 20 bytes the session, result and
  // failed flag must all read "?".
  if (size < hs::tar::kFailed + 4) return r;
  hs::SetI64(r.data(), hs::tar::kSession, session);
  hs::SetI32(r.data(), hs::tar::kResult, result);
  if (size >= hs::tar::kStartServiceId + 4) hs::SetI32(r.data(), hs::tar::kStartServiceId, service);
  return r;
}

TEST(Decode, EachFieldAtItsOffset) {
  const Case cases[] = {
      {"a connect names both legs", hs::cmd::kConnect, Line(hs::kLineRecordSize, 3, 7), false,
       "Connect node=3 other=7"},
      {"a field past the record's end", hs::cmd::kConnect, Line(8, 3, 7), false, "Connect node=3 other=?"},
      {"a line event too short for its leg", hs::evt::kHeld, Line(4, 0, 0), false, "held node=?"},
      {"a periodic timer", hs::cmd::kSetTimer, Timer(true, 1500), false, "SetTimer interval=1500 periodic"},
      {"a timer once", hs::cmd::kSetTimer, Timer(false, 20), false, "SetTimer interval=20 once"},
      {"the items played, gaps left out", hs::cmd::kPlayVoice, Play(2, {12, 0xFFFF, 300}, 1), false,
       "PlayVoice node=2 items=12,300 mode=1"},
      {"a dialled number", hs::cmd::kMakeCall, MakeCall(1, "74950001111"), false,
       "MakeCall node=1 number=\"74950001111\""},
      {"a tariff request without its service", hs::tar::kStartService, Tariff(1194, 256, 0, 0x501), false,
       "tariff session=256 result=0 failed=0"},
      {"a tariff reply naming its service", hs::tar::kStartService - hs::tar::kReplyOffset, Tariff(1194, 256, 3, 0x501),
       true, "tariff session=256 result=3 failed=0 service=1281"},
      {"a tariff record too short for its session", hs::tar::kOpenSession, Tariff(20, 0, 0, 0), false,
       "tariff session=? result=? failed=?"},
      {"a code of no family", 0x30000001, hs::Record(8), false, ""},
  };
  // The size goes along with the data, as it is what tells Decode which fields the record holds. A
  // mismatch prints the row's name and the loop goes on.
  for (const Case& c : cases)
    EXPECT_EQ(hs::Decode(c.code, c.record.data(), static_cast<uint32_t>(c.record.size()), c.serviceIds), c.decoded)
        << c.name;
}

TEST(Decode, HexCodesAreEightDigits) {
  EXPECT_EQ(hs::Hex(0x20030006), "0x20030006");
  EXPECT_EQ(hs::Hex(7), "0x00000007");
  // A negative code shows its 32 bits, not a minus sign.
  EXPECT_EQ(hs::Hex(-1), "0xFFFFFFFF");
}

}  // namespace
