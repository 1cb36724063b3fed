// The dispatcher end to end: every event code reaches its handler through
// autoProcessMessage and is marked handled; unknown codes are left alone.
#include "itCommon.h"

using namespace host;
using namespace hs;

namespace it {
namespace {

// One row ties an event code to the name the probe records when that code is dispatched. An empty
// name also switches the expectation on the code field: the test then wants the code back
// unchanged instead of 0.
struct Route {
  int32_t code;
  const char* handler;  // empty: not in the table
};

// The rows are sent in this order. The joined name at 0x10010004 is compared as one string, so
// that single message has to leave both handler names, in that order, in one dispatch record.
const Route kRoutes[] = {
    {0x10010002, "OnRedirectList"},
    {0x10010003, "OnRedirectConfirm"},
    {0x10010004, "OnRedirectInit+OnCallRedirected"},
    {0x10010005, "OnSystemEvent05"},
    {0x10010006, "OnSystemEvent06"},
    {0x10010007, "OnSystemEvent07"},
    {0x10010008, "OnSessionInfoRequest"},
    {0x10010009, "OnSystemEvent09"},
    {0x1001000A, "OnSystemEvent0A"},
    {0x1001000B, "OnSystemEvent0B"},
    {0x10020001, "OnTimer"},
    {0x10030001, "OnCallDetected"},
    {0x10030002, "OnDtmf"},
    {0x10030003, "OnHolded"},
    {0x10030004, "OnLineEvent04"},
    {0x10030005, "OnOffLine"},
    {0x10030006, "OnAon"},
    {0x10030007, "OnDialing"},
    {0x10030008, "OnBusy"},
    {0x10030009, "OnLineEvent09"},
    {0x1003000A, "OnAnswer"},
    {0x1003000B, "OnConnection"},
    {0x1003000C, "OnNodeError"},
    {0x1003000D, "OnMakeCallResult"},
    {0x1003000E, "OnNoTransitToConnect"},
    {0x1003000F, "OnLineEvent0F"},
    {0x10030010, "OnLineEvent10"},
    {0x10030011, "OnLineEvent11"},
    {0x10030012, "OnLineEvent12"},
    {0x10030013, "OnLineEvent13"},
    {0x10030014, "OnLineEvent14"},
    {0x10040002, "OnTarOpenSession"},
    {0x10040014, "OnTarAuthorize"},
    {0x10040015, "OnTarGetAccountInfo"},
    {0x10040019, "OnTarConvertNumber"},
    {0x1004001A, "OnTarReply1A"},
    {0x1004001B, "OnTarReply1B"},
    {0x1004001E, "OnTarCreateMTRService"},
    {0x10040028, "OnTarStartService"},
    {0x10040032, "OnTarFixService"},
    {0x1004003C, "OnTarCloseService"},
    {0x10040063, "OnTarCloseSession"},
    {0x10040064, "OnTarReply64"},
    {0x10060001, "OnAuxEvent1"},
    {0x10060002, "OnAuxEvent2"},
    {0x10060003, "OnAuxEvent3"},
    {0x10060004, "OnAuxEvent4"},
    // Not in the table.
    {0x10020002, ""},
    {0x10050001, ""},
    {0x10030015, ""},
    {0x10040001, ""},
    {0x1001000D, ""},
};

TEST_F(PluginTest, EveryCodeReachesItsHandler) {
  OpenProbe(1);
  // Big enough for every minimum; a zero tail for the redirected call.
  std::vector<uint8_t> record(1400, 0);
  // The size field must match the buffer length, since one record serves for all rows. Only the
  // first eight bytes are non-zero.
  SetU32(record.data(), 0, 1400);
  SetU32(record.data(), 4, 50);
  std::size_t n = 0;
  for (const Route& r : kRoutes) {
    Send(1, r.code, record.data(), 7, 8);
    ++n;
    // Delivery happens on a worker, so each round waits until the n-th dispatch record is in
    // before the next code goes out. The count starts from zero, which relies on opening the
    // session producing no such record; one extra would end each wait a step early.
    ASSERT_TRUE(rec.WaitFor([&](const std::vector<Command>& cs) {
      std::size_t k = 0;
      for (const auto& c : cs) k += c.code == kProbeDispatched;
      return k >= n;
    }));
    // With one message in flight at a time, the newest record belongs to the code just sent.
    const auto d = rec.CommandsOf(1, kProbeDispatched).back();
    const std::string handler(reinterpret_cast<const char*>(&d.record[kDisHandler]));
    EXPECT_EQ(handler, r.handler) << std::hex << r.code;
    // A handled message has its code cleared to 0. For example, 0x10030002 must come back as 0,
    // while 0x10020002 has no row and must come back as 0x10020002.
    EXPECT_EQ(I32(d.record.data(), kDisCode), r.handler[0] ? 0 : r.code) << std::hex << r.code;
  }
}

// The size serves both as the buffer length and as the value in the size field, so the record is
// short but honest about it. The pair {0x10020001, 11} means that the handler needs 12 bytes.
struct Refusal {
  int32_t code;
  uint32_t size;  // one byte under the handler's minimum
};

// Records one byte short are refused with arFailed / aeBadSize.
TEST_F(PluginTest, ShortRecordsAreRefused) {
  const Refusal refusals[] = {{0x10020001, 11},   {0x10010004, 49},   {0x1001000B, 30},   {0x10040002, 270},
                              {0x10040014, 132},  {0x10040015, 108},  {0x10040019, 400},  {0x1004001A, 400},
                              {0x1004001B, 124},  {0x1004001E, 1327}, {0x10040028, 1193}, {0x10040032, 1145},
                              {0x1004003C, 1269}, {0x10040063, 1092}};
  OpenProbe(1);
  std::size_t n = 0;
  for (const Refusal& r : refusals) {
    std::vector<uint8_t> record(r.size, 0);
    SetU32(record.data(), 0, r.size);
    // Send still expects a pending answer: the length is judged at dispatch, not at submission, so
    // the refusal shows up only in the dispatch record.
    Send(1, r.code, record.data());
    ++n;
    ASSERT_TRUE(rec.WaitFor([&](const std::vector<Command>& cs) {
      std::size_t k = 0;
      for (const auto& c : cs) k += c.code == kProbeDispatched;
      return k >= n;
    }));
    const auto d = rec.CommandsOf(1, kProbeDispatched).back();
    EXPECT_EQ(I32(d.record.data(), kDisResult), kFailed) << std::hex << r.code;
    EXPECT_EQ(I32(d.record.data(), kDisError), kErrBadSize) << std::hex << r.code;
  }
  // And nothing about the tariff state changed.
  const auto res = RunOp(1, ProbeRun{73});
  // The query runs after the refused messages on the same session, so -1 in both fields shows that
  // none of them left an identifier behind.
  EXPECT_EQ(I64(res.data(), kResTarSession), -1);
  EXPECT_EQ(I64(res.data(), kResTarService), -1);
}

}  // namespace
}  // namespace it
