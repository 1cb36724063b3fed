// Replies and events that come out of turn, and the end of a call: what the
// session holds changes only by what it asked for, and every service, tariff
// session and leg is closed or released exactly once.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/hostsim/hsScript.h"
#include "tests/common/testPaths.h"
#include "platform/scnModule.h"

using namespace hs;

#define UTF8(s) std::string(reinterpret_cast<const char*>(u8##s))

namespace {

// A caller who enters his PIN and dials a party that answers after 2 s and
// hangs up after 40 s of talk; the talk runs from about 8 s to 48 s.
std::string TalkScript(const std::string& settings, const std::string& actions, const std::string& faults = "") {
  return "catalog voices.catalog\nparam 11 60\n" + settings +
         "param 13 20\nparam 14 40\naccount 2468 100.00\nrate 7 1.00 fix 60\n"
         "callee 74950009999 answers 2 talk 40\ntrace on\n" +
         faults +
         "at 0\ncall a from 4950000000 params \"DBIndex=0|Language=1|RepeatCount=2|MaxPINErrors=3|DefaultTO=30|"
         "FirstPINTO=30|EnterPINTO=30|NumberTO=30\"\n"
         "after-prompt a none\nafter-prompt a press 2468#\nafter-prompt a press 74950009999#\n" +
         actions;
}

ScriptResult RunCall(const std::string& script) {
  ScriptOptions o;
  o.pluginDir = platform::ProgramDirectory();
  o.examplesDir = ExamplesDir();
  return RunScript(script, o);
}

bool Has(const ScriptResult& r, const std::string& text) { return r.output.find(text) != std::string::npos; }

// Lines of the processing log that hold the text.
int LogLines(const ScriptResult& r, const std::string& text) {
  std::istringstream in(r.output);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) n += line.find(" [1] ") != std::string::npos && line.find(text) != std::string::npos;
  return n;
}

// Commands of that code the host took (refused ones are traced otherwise).
int Taken(const ScriptResult& r, const std::string& code) {
  const std::string text = "command " + code + " of session 1:";
  int n = 0;
  for (std::size_t at = r.output.find(text); at != std::string::npos; at = r.output.find(text, at + 1)) ++n;
  return n;
}

// Milliseconds since 10:00 of the nth processing-log line holding the text, or -1.
int64_t TimeOf(const ScriptResult& r, const std::string& text, int nth = 1) {
  std::istringstream in(r.output);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find(text) == std::string::npos || line.size() < 14 || line[4] != ':' ||
        line.find(" [1] ") == std::string::npos)
      continue;
    if (--nth > 0) continue;
    const int m = std::stoi(line.substr(5, 2)), s = std::stoi(line.substr(8, 2)), ms = std::stoi(line.substr(11, 3));
    return (m * 60 + s) * 1000LL + ms;
  }
  return -1;
}

// Each arrives at 15 s, in the middle of the talk. None may take the live
// service, out leg or tariff session away: the talk ends when the called
// party hangs up, billed for all its 40 s, and hostsim's own checks (every
// service and tariff session closed once, no leg left) hold.
struct StrayCase {
  const char* what;
  const char* event;
  const char* logged;  // the line that says it was not taken; nullptr: none
};
const StrayCase kStrays[] = {
    {"a repeated TarCreateMTRService reply", "event a 0x1004001E size=1328 i64@16=256 i32@1166=1281 i32@1182=600",
     "TarCreateMTRService()->Unexpected(tarID=256)"},
    {"a stray TarCloseService reply naming the live service", "event a 0x1004003C size=1270 i64@16=256 i32@48=1280",
     "TarCloseService()->Unexpected(svcID=1280)"},
    {"an unasked TarOpenSession reply", "event a 0x10040002 size=271 i64@16=999 i32@186=5",
     "TarOpenSession()->Unexpected(tarID=999)"},
    {"a repeated MakeCall completion naming the live out leg", "event a 0x1003000D size=172 i32@20=2",
     "MakeCall()->Unexpected(OutNode=2)"},
    {"a redirect arrival for a session that carries a call", "event a 0x10010004 size=50 50 0 9 -1 -1",
     "CallRedirected()->Unexpected"},
    {"a connection of the caller's leg with a leg of the host's own", "event a 0x1003000B 1 99", nullptr},
};

TEST(OutOfTurn, AStrayReplyOrEventChangesNothingTheTalkHolds) {
  for (const StrayCase& c : kStrays) {
    const auto r =
        RunCall(TalkScript("param 12 30\n", std::string("at 15\n") + c.event +
                                                "\nat 70\nhangup a\nrun 100\nexpect billed 74950009999 40\n"));
    EXPECT_TRUE(r.failures.empty()) << c.what << ": " << (r.failures.empty() ? "" : r.failures[0]) << "\n" << r.output;
    if (c.logged) {
      EXPECT_TRUE(Has(r, c.logged)) << c.what;
    }
    EXPECT_EQ(Taken(r, "0x2004003C"), 1) << c.what << ": the live service is closed once";
    EXPECT_FALSE(Has(r, "Release node=2 -> 0\n  10:00:15")) << c.what << ": the out leg stays";
  }
}

TEST(OutOfTurn, ARedirectArrivalIsRefusedBySessionThatCarriesACall) {
  const auto r = RunCall(TalkScript("param 12 30\n", "at 15\nevent a 0x10010004 size=50 50 0 9 -1 -1\nrun 100\n"));
  EXPECT_TRUE(Has(r, "ConfirmRedirect outcome=0")) << r.output;
  EXPECT_FALSE(Has(r, "Init(By Redirect)"));
}

TEST(OutOfTurn, TheCallersLegJoinedToAStrangeLegOnlyGivesThatLegBack) {
  const auto r = RunCall(TalkScript("param 12 30\n", "at 15\nevent a 0x1003000B 1 99\nrun 100\n"));
  EXPECT_TRUE(Has(r, "Release node=99")) << r.output;
  EXPECT_FALSE(Has(r, "Connection(Node=1,OtherNode=99)->Unexpected"));
  EXPECT_GT(TimeOf(r, "TarCloseService(Amount=40)"), 45000) << "the talk went on to the callee's hang-up";
}

// A warning time near the largest a host parameter holds: less than it is
// always left, so the warning comes at the first talk second.
TEST(OutOfTurn, AHugeWarningTimeWarnsAtOnce) {
  const auto r = RunCall(TalkScript("param 12 2147483647\n", "run 100\n"));
  EXPECT_TRUE(r.failures.empty()) << (r.failures.empty() ? "" : r.failures[0]);
  EXPECT_TRUE(Has(r, UTF8("a: Внимание: время разговора заканчивается"))) << r.output;
}

// A bill answered after its 120 s wait, when the call has moved on to the menu: logged, the state stays.
TEST(OutOfTurn, ABillAnsweredAfterItsWaitIsLoggedAndTheStateStays) {
  const auto r = RunCall(TalkScript("param 12 30\n", "run 200\n", "fault delay 0x2004003C 130000\n"));
  const int64_t timeout = TimeOf(r, "TarTimeout"), bill = TimeOf(r, "TarCloseService(Amount=40)->OK");
  ASSERT_GT(timeout, 0) << r.output;
  EXPECT_GT(bill, timeout) << r.output;
  std::istringstream in(r.output);
  std::string line, after;
  while (std::getline(in, line))
    if (line.find("TarCloseService(Amount=40)->OK") != std::string::npos && line.find(" [1] ") != std::string::npos &&
        std::getline(in, after))
      break;
  const bool sameMoment = after.compare(0, 14, line, 0, 14) == 0;
  EXPECT_FALSE(sameMoment && after.find("StateChange") != std::string::npos) << after;
}

// While its TarOpenSession waits, another tariff session's open reply comes:
// it answers nothing (it carries no time stamp of the request), and the real
// reply opens the session that is closed at the end.
TEST(OutOfTurn, AnOpenReplyOfAnotherRequestWhileTheOpenWaits) {
  const auto r = RunCall(
      "catalog voices.catalog\naccount 2468 10.00\nfault tariff-late 5\ntrace on\nat 0\n"
      "call a from 4950000031 params \"DBIndex=0|Language=1|FirstPINTO=30\"\nat 2\n"
      "event a 0x10040002 size=271 i64@16=999 i32@186=5\nat 30\nhangup a\nrun 60\n");
  EXPECT_TRUE(r.failures.empty()) << (r.failures.empty() ? "" : r.failures[0]) << r.output;
  EXPECT_TRUE(Has(r, "TarOpenSession()->Unexpected(tarID=999)"));
  EXPECT_TRUE(Has(r, "[Node=1,Ses=1,tarID=256] TarOpenSession()->OK"));
}

// ---- The end of the call.

// The caller hangs up while MakeCall is outstanding; the completion comes
// late and the tariff service answers the TarCloseSession 30 s after it is
// sent: the session waits for that reply, not for what was left of the dial wait.
TEST(SessionEnd, TheTariffCloseWaitsItsFullTimeAfterALateDial) {
  const auto r = RunCall(TalkScript("param 12 30\n", "at 7\nhangup a\nrun 100\n",
                                    "fault delay 0x20030006 2000\nfault delay 0x20040063 30000\n"));
  EXPECT_TRUE(r.failures.empty()) << (r.failures.empty() ? "" : r.failures[0]) << r.output;
  EXPECT_FALSE(Has(r, "TarTimeout")) << r.output;
  EXPECT_TRUE(Has(r, "TarCloseSession()->OK"));
  EXPECT_TRUE(Has(r, "SetTimer interval=120000 once"));
}

// A TarCloseSession reply the session never asked for, while it waits for the PIN.
struct CloseReplyCase {
  const char* what;
  const char* event;
  bool ends;
  const char* logged;
};
const CloseReplyCase kCloseReplies[] = {
    {"the tariff service ends the session's tariff session", "event a 0x10040063 size=1093 i64@16=256", true,
     "Digits dialed"},
    {"the same, refused", "event a 0x10040063 size=1093 i64@16=256 i32@24=-5 i32@28=1", true,
     "TarCloseSession()->FAIL(Code=-5(0xFFFFFFFB))"},
    {"a record shorter than its minimum", "event a 0x10040063 size=13", false, "TarCloseSession()->Unexpected"},
    {"another tariff session's", "event a 0x10040063 size=1093 i64@16=999", false,
     "TarCloseSession()->Unexpected(tarID=999)"},
};

TEST(SessionEnd, ATariffCloseReplyNobodyAskedFor) {
  for (const CloseReplyCase& c : kCloseReplies) {
    const std::string script =
        "catalog voices.catalog\naccount 2468 10.00\ntrace on\nat 0\n"
        "call a from 4950000031 params \"DBIndex=0|Language=1|FirstPINTO=30\"\nat 5\n" +
        std::string(c.event) + "\nrun 20\n" + (c.ends ? "expect ended a\n" : "expect open a\n");
    const auto r = RunCall(script);
    EXPECT_TRUE(r.failures.empty()) << c.what << ": " << (r.failures.empty() ? "" : r.failures[0]) << "\n" << r.output;
    EXPECT_TRUE(Has(r, c.logged)) << c.what << "\n" << r.output;
    EXPECT_EQ(Taken(r, "0x20040063"), c.ends ? 0 : 1) << c.what << ": no close of its own, or one at the end";
  }
}

// The host refuses the close of the billed service or of the tariff
// session: it is sent again after 1, 5 and 25 s, each refusal logged; a try
// the host takes bills the call; after the last, one line names what was lost.
struct RefusedCloseCase {
  const char* what;
  const char* fault;
  int refusals;          // FAIL lines
  const char* lastLine;  // nullptr: delivered at last
};
const RefusedCloseCase kRefusedCloses[] = {
    {"the service close, refused once", "fault refuse 0x2004003C 1\n", 1, nullptr},
    {"the service close, refused always", "fault refuse 0x2004003C\n", 4,
     "TarCloseService(svcID=1280,Amount=40)->NotDelivered //bill by hand"},
    {"the tariff session close, refused twice", "fault refuse 0x20040063 2\n", 2, nullptr},
    {"the tariff session close, refused always", "fault refuse 0x20040063\n", 4,
     "TarCloseSession(tarID=256)->NotDelivered"},
};

TEST(SessionEnd, ARefusedCloseIsSentAgain) {
  for (const RefusedCloseCase& c : kRefusedCloses) {
    const bool service = std::string(c.fault).find("3C") != std::string::npos;
    const std::string event = service ? "TarCloseService(Amount=40)->" : "TarCloseSession()->";
    const auto r = RunCall(TalkScript("param 12 30\n", "at 50\nhangup a\nrun 200\nexpect ended a\n", c.fault));
    EXPECT_EQ(LogLines(r, event + "FAIL"), c.refusals) << c.what << "\n" << r.output;
    EXPECT_EQ(Taken(r, service ? "0x2004003C" : "0x20040063"), c.refusals == 4 ? 0 : 1) << c.what;
    if (c.lastLine) {
      EXPECT_TRUE(Has(r, c.lastLine)) << c.what << "\n" << r.output;
      const int64_t first = TimeOf(r, event + "FAIL");
      EXPECT_EQ(TimeOf(r, event + "FAIL", 2) - first, 1000) << c.what;
      EXPECT_EQ(TimeOf(r, event + "FAIL", 3) - first, 6000) << c.what;
      EXPECT_EQ(TimeOf(r, event + "FAIL", 4) - first, 31000) << c.what;
    } else {
      EXPECT_TRUE(r.failures.empty()) << c.what << ": " << (r.failures.empty() ? "" : r.failures[0]);
      EXPECT_TRUE(Has(r, event + "OK")) << c.what << "\n" << r.output;
      EXPECT_FALSE(Has(r, "NotDelivered")) << c.what;
    }
    EXPECT_LT(TimeOf(r, "Digits dialed"), TimeOf(r, event + "FAIL") + 120000) << c.what << ": within the end's 120 s";
  }
}

// The session ends in the middle of the talk (a confirmation it never asked
// for) and its bill is refused: while the close is tried again, the talk's
// seconds count no more, and no interim bill goes out.
TEST(SessionEnd, AnEndingTalkIsBilledOnceWhileItsCloseIsTriedAgain) {
  // The talk starts at about 8 s and would be billed for the interim at about 68 s.
  std::string script = TalkScript("param 12 30\n", "at 60\nevent a 0x10010003 size=9 u8@4=1\nrun 150\nexpect ended a\n",
                                  "fault refuse 0x2004003C\n");
  script.replace(script.find("talk 40"), 7, "talk 200");
  const auto r = RunCall(script);
  EXPECT_TRUE(Has(r, "Redirect scenario in wrong state. Terminating...")) << r.output;
  EXPECT_EQ(LogLines(r, "TarFixService"), 0) << r.output;
  EXPECT_EQ(LogLines(r, "NotDelivered"), 1);
}

}  // namespace
