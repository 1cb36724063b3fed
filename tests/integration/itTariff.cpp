// Tariff requests as the host receives them, the open-tariff-session rule,
// and the base reply handlers' bookkeeping of the tariff identifiers.
#include <cstring>

#include "itCommon.h"
#include "itRecordImage.h"

using namespace host;
using namespace hs;

namespace it {
namespace {

// Drives a probe session through numbered operations and compares the tariff records reaching the
// recorded host with expected images. The fixture installs parameter answers, opens session 1, and
// can plant tariff identifiers before a request. RunOp yields both the commands sent and a result
// record with the return code, error and current identifiers. Replies travel the other way, as
// messages sent to the session, and a following operation reads back what the handlers stored. The
// two halves of the session id differ, so a swapped or truncated half shows up in a comparison.
constexpr int64_t kSession = 0x0000000A0000000BLL;
constexpr int32_t kServiceLow = 0x31, kAccount = 0x4D;

// The host answers parameter queries with values derived from the number,
// and parameter 8 with a text.
int32_t AnswerParameters(const Command& command, void* record, int32_t*) {
  if (command.code != cmd::kParameter) return kOk;
  const int32_t id = I32(record, 4);
  // The record carries the buffer address as 32 bits, so this cast relies on a 32-bit process.
  auto* buffer = reinterpret_cast<char*>(static_cast<uintptr_t>(U32(record, 8)));
  const uint32_t size = U32(record, 12);
  if (id == 8) {
    std::strncpy(buffer, "8888", size);
    return kOk;
  }
  // The formula makes each parameter traceable in a record: parameter 10 answers 1001, parameter 6
  // answers 601.
  const int32_t value = id == 7 ? 0x25 : id == 9 ? 0x17 : id * 100 + 1;
  if (size >= 4) std::memcpy(buffer, &value, 4);
  return kOk;
}

class Tariff : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    // The answers must be in place before the session opens, because construction already asks for
    // parameter 7.
    rec.SetAnswer(&AnswerParameters);
    OpenProbe(1);
  }
  void SetIds(int64_t session, int64_t service, int32_t account) {
    // Operation 70 takes the service id as two 32-bit halves, low first, while the session id
    // travels whole in its own field. A service of -1 becomes -1 in both halves.
    RunOp(1,
          ProbeRun{70, {static_cast<int32_t>(service), static_cast<int32_t>(service >> 32), account}, "", "", session});
  }
  // Runs a request; returns the commands sent other than parameter queries.
  std::vector<Command> Request(int32_t op, std::vector<int32_t> args, std::vector<uint8_t>* result = nullptr) {
    std::vector<Command> sent, out;
    auto res = RunOp(1, ProbeRun{op, std::move(args)}, &sent);
    if (result) *result = res;
    // Building a request may query parameters first; dropping those lets a test count just the
    // requests themselves.
    for (auto& c : sent)
      if (c.code != cmd::kParameter) out.push_back(c);
    return out;
  }
};

// One row of the request table: the operation to run, then the code, size and non-zero fields its
// record must have. Fields common to the rows are added by the test, and skip covers ranges filled
// with time stamps.
struct TariffCase {
  const char* what;
  int32_t op;
  std::vector<int32_t> args;
  int32_t code;
  uint32_t size;
  std::vector<Field> fields;
  std::vector<Skip> skip;
};

class TariffRequests : public Tariff, public ::testing::WithParamInterface<TariffCase> {};

Field SessionField() { return I64At(16, kSession); }
Field OptionField() { return I32At(12, 1); }

TEST_P(TariffRequests, ReachTheHostAsTabled) {
  const TariffCase& c = GetParam();
  // Without a planted session id, operations such as 59 would be skipped and send nothing.
  SetIds(kSession, kServiceLow, kAccount);
  const auto sent = Request(c.op, c.args);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].code, c.code);
  std::vector<Field> fields = c.fields;
  fields.push_back(OptionField());
  // The open request has no session yet, so its row states its own value at offset 16: low half
  // -1, high half 5.
  if (c.code != 0x20040002) fields.push_back(SessionField());
  EXPECT_EQ(Diff(Image(c.size, fields), sent[0].record, c.skip), "");
}

// In the open_session row, 1001, 601, 2901 and 501 are the answers to parameters 10, 6, 29 and 5.
INSTANTIATE_TEST_SUITE_P(
    Records, TariffRequests,
    ::testing::Values(
        // Parameter 7 answers 0x25: the high half keeps 5; parameter 9 answers 0x17: AND 3 gives 3.
        TariffCase{"open_session",
                   50,
                   {1},
                   0x20040002,
                   271,
                   {I32At(16, -1), I32At(20, 5), I32At(60, -1), TextAt(64, "8888"), I32At(101, 1001), I32At(105, 601),
                    I32At(178, 3), I32At(182, 2901), I32At(263, 501)},
                   {{48, 8}}},
        TariffCase{"account_info", 51, {1}, 0x20040015, 109, {}, {}},
        TariffCase{"convert_number", 52, {1}, 0x20040019, 401, {I32At(48, kAccount)}, {}},
        TariffCase{"request_1a", 53, {1, 401}, 0x2004001A, 401, {}, {}},
        TariffCase{"authorize", 54, {1}, 0x20040014, 133, {I32At(60, -1), I32At(109, 1)}, {{48, 8}}},
        TariffCase{"create_mtr_service", 55, {1}, 0x2004001E, 1328, {I32At(52, 12), I32At(1162, -1)}, {{56, 8}}},
        TariffCase{
            "start_service", 56, {1}, 0x20040028, 1194, {I32At(48, kServiceLow), I32At(60, -1)}, {{52, 8}, {68, 8}}},
        TariffCase{"fix_service", 57, {1}, 0x20040032, 1146, {I32At(48, kServiceLow)}, {{56, 8}, {65, 8}}},
        TariffCase{"close_service", 58, {1}, 0x2004003C, 1270, {I32At(48, kServiceLow)}, {{56, 8}}},
        TariffCase{"close_session", 59, {1}, 0x20040063, 1093, {}, {{48, 8}}},
        TariffCase{"request_04_counted", 60, {1, 3}, 0x20040004, 64, {}, {}},
        TariffCase{"request_64_counted", 61, {1, 2}, 0x20040064, 71, {}, {}},
        TariffCase{"request_03", 62, {1}, 0x20040003, 52, {}, {}},
        TariffCase{"request_1b", 63, {1, 125}, 0x2004001B, 125, {}, {}}),
    [](const auto& row) { return std::string(row.param.what); });

TEST_F(Tariff, TimeStampsAreNow) {
  SetIds(kSession, kServiceLow, kAccount);
  const auto sent = Request(56, {1});
  ASSERT_EQ(sent.size(), 1u);
  // These are two of the ranges the start_service row skips; both must hold the same time.
  const double t = F64(sent[0].record.data(), 52), start = F64(sent[0].record.data(), 68);
  // The bounds are deliberately wide: 40000 days falls in 2009 and 80000 in 2119.
  EXPECT_GT(t, 40000.0) << "days since 1899-12-30";
  EXPECT_LT(t, 80000.0);
  EXPECT_DOUBLE_EQ(t, start);
}

TEST_F(Tariff, RequestsThatNeedAnOpenTariffSessionAreSkippedWithoutOne) {
  // No identifiers were planted, so the session has no tariff session; skipping counts as success,
  // not as an error.
  for (int32_t op : {59, 60, 61, 62, 63}) {
    std::vector<uint8_t> res;
    // Operation 63 gets 125, a size accepted when a session is open, so a size refusal cannot be
    // what stops it.
    EXPECT_TRUE(Request(op, {1, op == 63 ? 125 : 2}, &res).empty()) << op;
    EXPECT_EQ(I32(res.data(), kResResult), kOk);
    EXPECT_EQ(I32(res.data(), kResError), kErrNone);
  }
}

TEST_F(Tariff, RecordsTooSmallToSendAreRefused) {
  // With a session open, the skip rule cannot hide the size check by returning kOk.
  SetIds(kSession, kServiceLow, kAccount);
  // For operation 63, 124 is one byte below the size that the request table sends successfully.
  for (auto [op, size] : {std::pair{63, 124}, std::pair{53, 47}, std::pair{61, 0}}) {
    std::vector<uint8_t> res;
    EXPECT_TRUE(Request(op, {1, size}, &res).empty()) << op;
    EXPECT_EQ(I32(res.data(), kResResult), kFailed) << op;
    EXPECT_EQ(I32(res.data(), kResError), kErrBadSize) << op;
  }
}

TEST_F(Tariff, OpenSessionAdoptsTheRequestValueUntilTheReply) {
  // Just the open is left pending; parameter queries still need real answers while its record is
  // built.
  rec.SetAnswer([](const Command& cmd, void* record, int32_t* err) {
    if (cmd.code == 0x20040002) return kPending;
    return AnswerParameters(cmd, record, err);
  });
  std::vector<uint8_t> res;
  Request(50, {1}, &res);
  EXPECT_EQ(I32(res.data(), kResResult), kPending);
  // This is the value the open request carried at offset 16: high half 5, low half all ones.
  EXPECT_EQ(I64(res.data(), kResTarSession), 0x00000005FFFFFFFFLL);
}

// A pending open is no tariff session: nothing carries its placeholder, and
// a failed reply leaves no session behind.
TEST_F(Tariff, NoRequestCarriesAPendingOpensPlaceholder) {
  rec.SetAnswer([](const Command& cmd, void* record, int32_t* err) {
    if (cmd.code == 0x20040002) return kPending;
    return AnswerParameters(cmd, record, err);
  });
  Request(50, {1});
  for (int32_t op : {59, 54, 51}) {
    std::vector<uint8_t> res;
    EXPECT_TRUE(Request(op, {1}, &res).empty()) << op;
    // Closing without a session is a quiet success, whereas operations 54 and 51 fail.
    EXPECT_EQ(I32(res.data(), kResResult), op == 59 ? kOk : kFailed) << op;
  }
  // A non-zero value at offset 28 marks the reply as failed; offset 16 echoes the placeholder.
  auto reply = Image(271, {I32At(28, 1), I64At(16, 0x00000005FFFFFFFFLL)});
  Send(1, 0x10040002, reply.data());
  // Operation 73 is queued behind the reply, so its result shows the identifiers after the reply
  // was handled.
  EXPECT_EQ(I64(RunOp(1, ProbeRun{73}).data(), kResTarSession), -1);
}

TEST_F(Tariff, OpenSessionRefusedAtOnceOpensNothing) {
  rec.SetAnswer([](const Command& cmd, void* record, int32_t* err) {
    if (cmd.code == 0x20040002) return kFailed;
    return AnswerParameters(cmd, record, err);
  });
  std::vector<uint8_t> res;
  Request(50, {1}, &res);
  EXPECT_EQ(I64(res.data(), kResTarSession), -1);
}

TEST_F(Tariff, OpenSessionAnsweredAtOnceTakesTheNewId) {
  rec.SetAnswer([](const Command& cmd, void* record, int32_t* err) {
    if (cmd.code == 0x20040002) {
      // The host answers in place: the new id is written into the request's own record and read
      // back from there.
      SetI64(record, 16, 0x123456789LL);
      return kOk;
    }
    return AnswerParameters(cmd, record, err);
  });
  std::vector<uint8_t> res;
  Request(50, {1}, &res);
  EXPECT_EQ(I64(res.data(), kResTarSession), 0x123456789LL);
}

TEST_F(Tariff, ProcessingTimeCopiedOnlyOnSuccess) {
  // The answer writes 250 whatever result it returns, so the result alone decides whether the
  // value is copied out.
  auto answerWith = [this](int32_t result) {
    rec.SetAnswer([result](const Command& cmd, void* record, int32_t* err) {
      if (cmd.code == 0x2004FFFF) {
        SetI32(record, 8, 250);
        return result;
      }
      return AnswerParameters(cmd, record, err);
    });
  };
  answerWith(kOk);
  std::vector<uint8_t> res;
  const auto sent = Request(39, {-7}, &res);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Diff(Image(20, {I32At(4, 0x25)}), sent[0].record, {}), "") << "carries the db index";
  EXPECT_EQ(I32(res.data(), kResOut1), 250);
  answerWith(kFailed);
  Request(39, {-7}, &res);
  // The starting value -7 survives, although the record held 250.
  EXPECT_EQ(I32(res.data(), kResOut1), -7);
}

TEST_F(Tariff, DbIndexReadFromParameterSevenAtConstruction) {
  const auto res = RunOp(1, ProbeRun{73});
  EXPECT_EQ(I32(res.data(), kResDbIndex), 0x25);
  // A scenario that answers parameter 7 itself is asked, not the host.
  OpenProbe(2, "ProbeDbIndex=42");
  EXPECT_EQ(I32(RunOp(2, ProbeRun{73}).data(), kResDbIndex), 42);
}

// Replies delivered as events: the base handlers keep the identifiers.
class TariffReplies : public Tariff {
 protected:
  std::vector<uint8_t> Reply(int32_t code, uint32_t size, const std::vector<Field>& fields) {
    auto r = Image(size, fields);
    // The reply is only queued here; running operation 73 next waits until the session has handled
    // it.
    Send(1, code, r.data());
    return RunOp(1, ProbeRun{73});
  }
};

TEST_F(TariffReplies, OpenSessionReply) {
  auto res = Reply(0x10040002, 271, {I32At(28, 1), I64At(16, 77), I32At(186, 5)});
  EXPECT_EQ(I64(res.data(), kResTarSession), -1) << "a failed reply changes nothing";
  res = Reply(0x10040002, 271, {I64At(16, 77), I32At(186, 5)});
  EXPECT_EQ(I64(res.data(), kResTarSession), 77);
  EXPECT_EQ(I32(res.data(), kResTarAccount), 5);
}

TEST_F(TariffReplies, ServiceIdFromCreateAndClearedByItsClose) {
  // The id has its top bit set, so sign extension to 64 bits would give a negative value instead
  // of 0x80000001.
  auto res = Reply(0x1004001E, 1328, {I32At(1166, static_cast<int32_t>(0x80000001u))});
  EXPECT_EQ(I64(res.data(), kResTarService), 0x80000001LL) << "high half 0";
  res = Reply(0x1004003C, 1270, {I32At(48, 0x80000002u)});
  EXPECT_EQ(I64(res.data(), kResTarService), 0x80000001LL) << "another service's close";
  res = Reply(0x1004003C, 1270, {I32At(48, static_cast<int32_t>(0x80000001u)), I32At(28, 1)});
  EXPECT_EQ(I64(res.data(), kResTarService), -1) << "the failure flag is not consulted";
}

TEST_F(TariffReplies, CloseSessionReply) {
  SetIds(kSession, -1, 0);
  // Unlike the service close, this handler heeds the failure flag at offset 28 and keeps the
  // session.
  auto res = Reply(0x10040063, 1093, {I32At(28, 1)});
  EXPECT_EQ(I64(res.data(), kResTarSession), kSession);
  res = Reply(0x10040063, 1093, {});
  EXPECT_EQ(I64(res.data(), kResTarSession), -1);
}

// The closing order: TarCloseSession before the closing notice, both with
// the context of the closing message.
TEST_F(Tariff, ClosingWithAnOpenTariffSession) {
  // A service of -1 means that no tariff service is open, just the tariff session.
  SetIds(kSession, -1, 0);
  Send(1, evt::kClose, nullptr, 41, 42);
  ASSERT_TRUE(rec.WaitFor([](const std::vector<Command>& cs) {
    for (const auto& c : cs)
      if (c.code == cmd::kClosed) return true;
    return false;
  }));
  std::vector<Command> last;
  // Commands are kept in arrival order, so filtering to these two codes preserves which came
  // first.
  for (const auto& c : rec.Commands())
    if (c.session == 1 && (c.code == 0x20040063 || c.code == cmd::kClosed)) last.push_back(c);
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[0].code, 0x20040063);
  EXPECT_EQ(I64(last[0].record.data(), 16), kSession);
  EXPECT_EQ(last[0].context, 41);
  EXPECT_EQ(last[1].code, cmd::kClosed);
  EXPECT_EQ(last[1].context, 41);
}

}  // namespace
}  // namespace it
