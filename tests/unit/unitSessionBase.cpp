// The session base on its own: construction from a parameter text, commands
// without a host, the delivery of a message and the detaching from the host,
// the dispatcher's refusals and the redirect record checks.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/scnRecord.h"
#include "core/scnWire.h"
#include "session/scnSession.h"

namespace {

// One call as the host received it. The record's bytes are copied, so a test can look at them
// after the call has returned and even after the session is gone.
struct Seen {
  int32_t code;
  std::vector<uint8_t> record;
  int32_t context, tag;
};
// The callback is a plain function without a pointer to the test, so it reports through these
// globals, which SetUp resets.
std::vector<Seen> gSeen;
bool gThrow = false;

// Stands in for the host: it records the call and answers success. The throw comes first, so a
// call that throws leaves no entry in gSeen.
int32_t SCN_STDCALL Host(uint32_t, int32_t, int32_t code, void* record, int32_t context, int32_t tag, int32_t* err) {
  if (gThrow) throw std::runtime_error("host");
  Seen s{code, {}, context, tag};
  if (record) {
    const auto* p = static_cast<const uint8_t*>(record);
    // The record's own first field gives its length, so the sender must have filled it in.
    s.record.assign(p, p + wire::GetU32(record, 0));
  }
  gSeen.push_back(std::move(s));
  SetError(err, aeNone);
  return arOk;
}

class SessionBase : public ::testing::Test {
 protected:
  void SetUp() override {
    gSeen.clear();
    gThrow = false;
  }
};

// The prefix is matched with its case, so "system.L" stays a setting, as do unknown prefixes and
// lines without one. Only the first dot splits: "User.X.Y=5" becomes "X.Y=5".
TEST_F(SessionBase, ContainerLinesLeaveTheSettings) {
  tAutoScenarioSession s(1, "System.A=1\r\nInCall.B=2\r\nFoo.C=3\r\nD=4\r\nE\r\nsystem.L=x\r\nUser.X.Y=5", nullptr);
  EXPECT_EQ(s.fVariables.Container(0).Items().Lines(), (std::vector<std::string>{"A=1"}));
  EXPECT_EQ(s.fVariables.Container(1).Items().Lines(), (std::vector<std::string>{"B=2"}));
  EXPECT_EQ(s.fVariables.Container(3).Items().Lines(), (std::vector<std::string>{"X.Y=5"}));
  EXPECT_EQ(s.fParams.Lines(), (std::vector<std::string>{"Foo.C=3", "D=4", "E", "system.L=x"}));
}

TEST_F(SessionBase, OfTwoLinesForOneVariableTheUpperWins) {
  tAutoScenarioSession s(1, "User.X=first\r\nUser.X=second", nullptr);
  EXPECT_EQ(s.fVariables.Container(3).Items().Lines(), (std::vector<std::string>{"X=first"}));
  // The losing line is consumed too, and does not fall back into the settings.
  EXPECT_EQ(s.fParams.Count(), 0u);
}

TEST_F(SessionBase, InitialState) {
  tAutoScenarioSession s(1, "", &Host);
  EXPECT_EQ(s.fTarSessionId, -1);
  EXPECT_EQ(s.fTarServiceId, -1);
  EXPECT_EQ(s.fTarAccountId, 0);
  EXPECT_FALSE(s.CloseRequested());
  int32_t err = -1;
  EXPECT_EQ(s.Answer(1, &err), arOk);
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].context, 0) << "outside a message";
  EXPECT_EQ(gSeen[0].tag, -1);
}

// A session whose handlers answer a key with a command and end on a line
// event, as a scenario's would.
class tAnswering : public tAutoScenarioSession {
 public:
  using tAutoScenarioSession::tAutoScenarioSession;
  int32_t OnDtmf(void*, int32_t, int32_t, int32_t* errOut) override { return Answer(1, errOut); }
  int32_t OnOffLine(void*, int32_t, int32_t, int32_t* errOut) override {
    Answer(2, errOut);
    Terminate();
    return arOk;
  }
};

constexpr int32_t kDtmf = 0x10030002, kOffLine = 0x10030005, kHostClose = 0x10010001, kShutdown = 0x1001000C;
constexpr int32_t kAnswerCmd = 0x20030002, kClosedNotice = 0x20010001;

TEST_F(SessionBase, DeliveryAnswersWhetherTheSessionAskedToClose) {
  struct Case {
    int32_t code;
    bool closes;
  };
  // 0x7E000000 has no handler and must not end the session. Each case gets a fresh session, so an
  // earlier request to close cannot colour the next answer.
  for (const Case c : {Case{kDtmf, false}, Case{0x7E000000, false}, Case{kOffLine, true}, Case{kHostClose, true},
                       Case{kShutdown, true}}) {
    SCOPED_TRACE(c.code);
    tAnswering s(1, "", &Host);
    EXPECT_EQ(s.DeliverMessage(c.code, nullptr, 21, 22), c.closes);
    EXPECT_EQ(s.CloseRequested(), c.closes);
  }
}

TEST_F(SessionBase, CommandsOfADeliveredMessageCarryItsContextAndTag) {
  tAnswering s(1, "", &Host);
  ASSERT_FALSE(s.DeliverMessage(kDtmf, nullptr, 21, 22));
  int32_t err = -1;
  s.Hold(1, &err);  // between messages
  ASSERT_EQ(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[0].code, kAnswerCmd);
  EXPECT_EQ(gSeen[0].context, 21);
  EXPECT_EQ(gSeen[0].tag, 22);
  EXPECT_EQ(gSeen[1].context, 0) << "the message's context does not outlive it";
  EXPECT_EQ(gSeen[1].tag, -1);
}

// The closing notice of a session that asked to close answers the message
// during which it asked.
TEST_F(SessionBase, TheClosingNoticeAnswersTheMessageThatEndedTheSession) {
  {
    tAnswering s(1, "", &Host);
    ASSERT_FALSE(s.DeliverMessage(kDtmf, nullptr, 5, 6));
    ASSERT_TRUE(s.DeliverMessage(kOffLine, nullptr, 9, 8));
    s.Close();
  }
  // Two answers and one notice: the notice came from Close, and the destructor at the end of the
  // block sent no second one.
  ASSERT_EQ(gSeen.size(), 3u);
  EXPECT_EQ(gSeen[1].code, kAnswerCmd);
  EXPECT_EQ(gSeen[1].context, 9);
  EXPECT_EQ(gSeen[2].code, kClosedNotice);
  EXPECT_EQ(gSeen[2].context, 9);
  // The notice takes over the message's context, but its tag is 0, not the message's 8.
  EXPECT_EQ(gSeen[2].tag, 0);
}

TEST_F(SessionBase, ADetachedSessionSendsNothing) {
  {
    tAnswering s(1, "", &Host);
    s.fTarSessionId = 5;  // would be closed at the end
    s.DetachFromHost();
    // Handlers still run after detaching, and the request to close is still reported; only what
    // they send goes nowhere.
    EXPECT_FALSE(s.DeliverMessage(kDtmf, nullptr, 1, 2));
    EXPECT_TRUE(s.DeliverMessage(kOffLine, nullptr, 1, 2));
    int32_t err = -1, id = 0;
    EXPECT_EQ(s.Hold(1, &err), arFailed);
    EXPECT_EQ(err, aeNoCallback);
    // SetTimer reports a missing callback as arException, where the plain commands give arFailed.
    EXPECT_EQ(s.SetTimer(id, 10, false, &err), arException);
  }
  // Looked at after the block, so that the destructor's silence is covered as well.
  EXPECT_TRUE(gSeen.empty());
}

TEST_F(SessionBase, WithoutACallbackNothingIsSent) {
  tAutoScenarioSession s(1, "", nullptr);
  // id starts at 7 so that the 0 expected below proves it was overwritten.
  int32_t err = -1, id = 7, size = 4, value = 0;
  EXPECT_EQ(s.Release(1, &err), arFailed);
  EXPECT_EQ(err, aeNoCallback);
  EXPECT_EQ(s.GetHostParameter(9, &value, size, &err), arFailed);
  EXPECT_EQ(err, aeNoCallback);
  EXPECT_EQ(s.SetTimer(id, 1000, true, &err), arException);
  EXPECT_EQ(err, aeNoCallback);
  EXPECT_EQ(id, 0) << "the record's id is copied whatever the result";
  s.Initialize(nullptr);
  EXPECT_EQ(s.fDbIndex, 0) << "an unanswered parameter 7 leaves 0";
}

TEST_F(SessionBase, ACallbackThatThrows) {
  tAutoScenarioSession s(1, "", &Host);
  gThrow = true;
  int32_t err = -1, id = 3;
  EXPECT_EQ(s.Answer(1, &err), arException);
  EXPECT_EQ(err, aeException);
  // The same throw gives two error codes: Answer passes on aeException, while SetTimer reports
  // aeNoCallback.
  EXPECT_EQ(s.SetTimer(id, 10, false, &err), arException);
  EXPECT_EQ(err, aeNoCallback);
  s.NotifyClosed();  // swallowed
  // Cleared before s is destroyed, so that nothing its destructor may send meets a throwing host.
  gThrow = false;
}

// The tariff session is closed first and the notice goes last; both carry context 9 of the message
// that asked for the close.
TEST_F(SessionBase, ClosingSendsTarCloseSessionThenTheNotice) {
  {
    tAutoScenarioSession s(1, "", &Host);
    s.fTarSessionId = 0x1234;
    ASSERT_TRUE(s.DeliverMessage(kHostClose, nullptr, 9, 8));
    s.Close();
  }
  ASSERT_EQ(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[0].code, 0x20040063);
  EXPECT_EQ(gSeen[0].record.size(), 1093u);
  EXPECT_EQ(wire::GetI32(gSeen[0].record.data(), 12), 1) << "request option 1";
  EXPECT_EQ(wire::GetI64(gSeen[0].record.data(), 16), 0x1234);
  EXPECT_EQ(gSeen[0].context, 9);
  EXPECT_EQ(gSeen[1].code, 0x20010001);
  EXPECT_EQ(gSeen[1].context, 9);
  EXPECT_EQ(gSeen[1].tag, 0);
}

TEST_F(SessionBase, KeptTariffSessionOrNoCallbackSendsNoClose) {
  {
    tAutoScenarioSession s(1, "", &Host);
    s.fTarSessionId = 5;
    // Finishing with true keeps the tariff session open, so Close sends the notice alone.
    s.SetFinished(true);
    s.Close();
  }
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].code, 0x20010001);
  gSeen.clear();
  {
    tAutoScenarioSession s(1, "", &Host);
    s.fTarSessionId = 5;
    s.DetachFromHost();
  }
  EXPECT_TRUE(gSeen.empty());
}

TEST_F(SessionBase, DebugTextOfSession17) {
  tAutoScenarioSession s(17, "", nullptr);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", s.SessionHandle());
  const std::string want = std::string("Scenario=Abstract scenario\r\nHandle=") + hex + "\r\nSessionACT=17";
  std::vector<char> buf(want.size() + 4, '#');
  // One byte short: the size must also cover the terminator. The refused call writes the needed
  // size back, and the second call succeeds with it.
  int32_t size = static_cast<int32_t>(want.size()), err = -1;
  EXPECT_EQ(s.GetDebugText(buf.data(), size, &err), arFailed);
  EXPECT_EQ(size, static_cast<int32_t>(want.size()) + 1);
  EXPECT_EQ(s.GetDebugText(buf.data(), size, &err), arOk);
  EXPECT_EQ(std::string(buf.data()), want);
}

TEST_F(SessionBase, DispatcherLeavesUnknownCodesAndRefusesShortTimerRecords) {
  tAutoScenarioSession s(1, "", &Host);
  // A code nobody handles comes back unchanged with arOk. A handled one is set to 0, even when its
  // record is refused, as the timer case below shows.
  for (int32_t code : {0x10020002, 0x10050001, 0x10030015, 0x7E000000}) {
    int32_t c = code, err = -1;
    EXPECT_EQ(s.ProcessMessage(c, nullptr, 0, -1, &err), arOk);
    EXPECT_EQ(c, code);
    EXPECT_EQ(err, aeNone);
  }
  // The array has 12 bytes but its size field says 8, and the check goes by the field.
  uint8_t timer[12] = {8};
  int32_t c = 0x10020001, err = -1;
  EXPECT_EQ(s.ProcessMessage(c, timer, 0, -1, &err), arFailed);
  EXPECT_EQ(err, aeBadSize);
  EXPECT_EQ(c, 0);
  // The redirect confirmation answers arOk whatever its handler says; the
  // redirected call reaches the base refusal.
  c = 0x10010003;
  EXPECT_EQ(s.ProcessMessage(c, nullptr, 0, -1, &err), arOk);
  c = 0x1001000B;
  EXPECT_EQ(s.ProcessMessage(c, nullptr, 0, -1, &err), arFailed);
  EXPECT_EQ(err, aeBadSize);
}

// Builds an arrival record: a fixed head of 50 bytes, then the tail. The head holds the total size
// at 0, the tail's offset at 4 and length at 8, the tariff session at 16 and the account at 24.
// With size 0 the true length is declared, 63 for a tail of 13 characters.
std::vector<uint8_t> RedirectArrival(const std::string& tail, uint32_t size = 0) {
  std::vector<uint8_t> r(50 + tail.size(), 0);
  wire::PutU32(r.data(), 0, size ? size : static_cast<uint32_t>(r.size()));
  wire::PutU32(r.data(), 4, 50);
  wire::PutU32(r.data(), 8, static_cast<uint32_t>(tail.size()));
  wire::PutI32(r.data(), 12, 4);
  wire::PutI64(r.data(), 16, 0x0000000700000003LL);
  wire::PutI32(r.data(), 24, 99);
  std::copy(tail.begin(), tail.end(), r.begin() + 50);
  return r;
}

// The tail carries its lines in hex: 413D39 is "A=9". The merge happens before the refusal and
// leaves User.B, which the session already had, in place.
TEST_F(SessionBase, RedirectedCallMergesVariablesThenIsRefused) {
  tAutoScenarioSession s(1, "User.B=2", nullptr);
  auto r = RedirectArrival("System=413D39");
  int32_t c = 0x10010004, err = -1;
  EXPECT_EQ(s.ProcessMessage(c, r.data(), 0, -1, &err), arFailed);
  EXPECT_EQ(err, aeNotSupported);
  EXPECT_EQ(s.fVariables.Container(0).Value("A"), "9");
  EXPECT_EQ(s.fVariables.Container(3).Value("B"), "2");
}

TEST_F(SessionBase, RedirectArrivalChecks) {
  tAutoScenarioSession s(1, "", nullptr);
  auto r = RedirectArrival("System=413D39");
  int32_t err = -1;
  // 49 bytes: refused before anything is merged or adopted.
  wire::PutU32(r.data(), 0, 49);
  EXPECT_EQ(s.OnRedirectInit(r.data(), &err), arFailed);
  EXPECT_EQ(err, aeBadSize);
  EXPECT_EQ(s.TakeRedirectedTariff(r.data(), &err), arFailed);
  EXPECT_EQ(s.fTarSessionId, -1);
  // A tail that runs past the record is refused, not read.
  wire::PutU32(r.data(), 0, 55);
  EXPECT_EQ(s.OnRedirectInit(r.data(), &err), arFailed);
  EXPECT_EQ(err, aeBadSize);
  // In 32 bits 50 + 0xFFFFFFF0 wraps to 34, which would seem to fit into 55, so a check by plain
  // addition would let it through.
  wire::PutU32(r.data(), 8, 0xFFFFFFF0u);
  EXPECT_EQ(s.OnRedirectInit(r.data(), &err), arFailed);
  EXPECT_FALSE(s.fVariables.HasVariable("System.A"));
  // A sound one is taken.
  auto good = RedirectArrival("");
  // With an empty tail the record is exactly 50 bytes, the smallest accepted. The id has both
  // halves set, so losing the upper 32 bits would show.
  EXPECT_EQ(s.TakeRedirectedTariff(good.data(), &err), arOk);
  EXPECT_EQ(s.fTarSessionId, 0x0000000700000003LL);
  EXPECT_EQ(s.fTarAccountId, 99);
}

}  // namespace
