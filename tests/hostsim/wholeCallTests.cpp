// The whole call in the host emulator: dial-out, talk, billing and redirect
// edge cases, each a short script.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/hostsim/hsScript.h"
#include "tests/common/testPaths.h"
#include "platform/scnModule.h"

using namespace hs;

// The argument must be a string literal, because the u8 prefix is pasted onto its opening quote.
// The cast lets the literal become a std::string even where the language gives u8 literals their
// own character type, as C++20 does.
#define UTF8(s) std::string(reinterpret_cast<const char*>(u8##s))

namespace {

std::string Examples() { return ExamplesDir(); }

// The tests add script lines after this text, so it has to end in a newline. Account 2468 is the
// PIN that Call types. Parameters 13 and 14 are the answer waits in seconds, 20 for ordinary
// numbers and 40 for those beginning with 810; the first test depends on both values.
const std::string kHeader =
    "catalog voices.catalog\nparam 11 60\nparam 12 30\nparam 13 20\nparam 14 40\n"
    "account 2468 100.00\nrate 7 1.00 fix 60\nrate 8 1.00 fix 60\nrate 1 1.00 fix 60\n";

// Builds the steps up to the accepted PIN and ends in a newline, so that a test can go on with its
// own after-prompt lines. The extra text lands inside the quoted parameter list, so it must start
// with "|" to be separated from NumberTO=30.
std::string Call(const std::string& name, const std::string& extra = "") {
  return "at 0\ncall " + name + " from 4950000000 params \"DBIndex=0|Language=1|RepeatCount=2|MaxPINErrors=3|" +
         "DefaultTO=30|FirstPINTO=30|EnterPINTO=30|NumberTO=30" + extra + "\"\n" + "after-prompt " + name +
         " none\nafter-prompt " + name + " press 2468#\n";
}

// The trace is off by default. The two redirect tests that look for lines such as "Redirect node="
// and "ConfirmRedirect" turn it on.
ScriptResult RunCall(const std::string& script, bool trace = false) {
  ScriptOptions o;
  o.pluginDir = platform::ProgramDirectory();
  o.examplesDir = Examples();
  o.trace = trace;
  return RunScript(script, o);
}

// Milliseconds since 10:00 of the first output line holding the text, or -1.
int64_t TimeOf(const std::string& output, const std::string& text, int nth = 1) {
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    // A stamped line has the hour at 2, the minute at 5, the second at 8 and the milliseconds at
    // 11, which takes 14 characters. Shorter lines and lines without the colon at 4 are passed
    // over, so the substr and stoi calls below don't run on them.
    if (line.find(text) == std::string::npos || line.size() < 14 || line[4] != ':') continue;
    // Just the stamped lines that hold the text count towards nth, so 1 takes the first such line
    // and 2 the next.
    if (--nth > 0) continue;
    const int h = std::stoi(line.substr(2, 2)), m = std::stoi(line.substr(5, 2)), s = std::stoi(line.substr(8, 2)),
              ms = std::stoi(line.substr(11, 3));
    // A stamp of 10:01:05.250 gives (0 + 60 + 5) * 1000 + 250 = 65250. A stamp before 10:00 would
    // come out negative, so scripts are expected to stay after that hour for -1 to mean "not
    // found".
    return ((h - 10) * 3600 + m * 60 + s) * 1000LL + ms;
  }
  return -1;
}

TEST(WholeCall, NumbersBeginningWith810WaitTheirOwnAnswerTime) {
  // The second number holds 810 after a leading 1. It must get the ordinary 20 seconds, which
  // shows that 810 counts just at the start of the number.
  for (const auto& [number, seconds] :
       {std::pair{std::string("8105551234"), 40}, std::pair{std::string("1810555"), 20}}) {
    const auto r =
        RunCall(kHeader + "callee * noanswer\n" + Call("a") + "after-prompt a press " + number + "#\nrun 90\n");
    ASSERT_TRUE(r.failures.empty()) << r.failures[0];
    const int64_t dialling = TimeOf(r.output, "Out node()->Dialing"), timeout = TimeOf(r.output, "AnswerTimeout");
    // Without this check a missing dialling line would enter the subtraction as -1 and give a
    // misleading difference. A missing time-out needs no check of its own, as the difference then
    // can't reach the expected seconds.
    ASSERT_GE(dialling, 0) << r.output;
    EXPECT_EQ(timeout - dialling, seconds * 1000) << number;
  }
}

TEST(WholeCall, PrefixConversion) {
  // The rule has a prefix, its replacement for dialling and its replacement for the tariff. The
  // number 8123 loses its 8, so 123 is dialled and 7123 is sent to the tariff service.
  auto r =
      RunCall(kHeader + "convert 8 \"\" 7\ncallee * answers 2\n" + Call("a") + "after-prompt a press 8123#\nrun 20\n");
  EXPECT_NE(r.output.find("TarCreateMTRService(Number=\"7123\")"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(UTF8("Выделен исходящий канал(Node=2,Number=\"123\"")), std::string::npos);
  // The prefix 810 does not match 8123, so the rule must leave the number alone on both sides,
  // even though the first digit agrees.
  r = RunCall(kHeader + "convert 810 1 2\ncallee * answers 2\n" + Call("a") + "after-prompt a press 8123#\nrun 20\n");
  EXPECT_NE(r.output.find("TarCreateMTRService(Number=\"8123\")"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(UTF8("Number=\"8123\",AONIndex")), std::string::npos);
}

// The first periodic bill goes out a fix period after the parties were
// connected, whether the scenario connected them or the host did; a fix
// period below 30 seconds is raised to 30.
TEST(WholeCall, FirstFixServiceAFixPeriodAfterTheConnection) {
  // The fix period of 10 lies below the 30-second floor on purpose. Parameter 13 is raised to 120
  // so that the answer wait, in the case where the callee never answers, outlasts the moment when
  // the first bill is due.
  const std::string header =
      "catalog voices.catalog\nparam 11 60\nparam 12 30\nparam 13 120\nparam 14 40\n"
      "account 2468 100.00\nrate 7 1.00 fix 10\n";
  // The scenario connects at the answer.
  auto r = RunCall(header + "callee * answers 2\n" + Call("a") + "after-prompt a press 74950000001#\nrun 80\n");
  int64_t connected = TimeOf(r.output, "TarStartService"), fixed = TimeOf(r.output, "TarFixService");
  // The log still shows the tariff's own period of 10; the floor of 30 shows just in the time at
  // which the bill goes out.
  EXPECT_NE(r.output.find("FixPeriod=10"), std::string::npos);
  // The bill has to come after the full 30 seconds, and the upper bound leaves two seconds for it
  // to be noticed and sent.
  EXPECT_GT(fixed - connected, 30000) << r.output;
  EXPECT_LE(fixed - connected, 32000);
  // The host connects the legs by itself while the caller waits for the answer.
  r = RunCall(header + "callee * noanswer\n" + Call("a") +
              "after-prompt a press 74950000001#\nat 15\nevent a 0x1003000B 1 2\nrun 80\n");
  // The event at second 15 names nodes 1 and 2, and this line is the scenario's record of it. The
  // period is measured from here, since the callee gives no answer to start from.
  connected = TimeOf(r.output, "Connection(CallNode=1,OutNode=2)");
  fixed = TimeOf(r.output, "TarFixService");
  ASSERT_GE(connected, 0) << r.output;
  EXPECT_GT(fixed - connected, 30000) << r.output;
  EXPECT_LE(fixed - connected, 32000);
}

// Money paid in during the talk moves the limit away far enough for the
// warning to come again.
TEST(WholeCall, ALongerLimitFromAFixServiceReplyRearmsTheWarning) {
  const std::string header =
      "catalog voices.catalog\nparam 11 60\nparam 12 30\nparam 13 20\nparam 14 40\n"
      "account 2468 1.00\nrate 7 0.60 fix 30\n";
  const auto r = RunCall(header + "callee * answers 2\n" + Call("a") + "after-prompt a press 74950000001#\n" +
                         "at 100\ntopup 2468 1.00\nrun 400\n");
  ASSERT_TRUE(r.failures.empty()) << r.failures[0];
  int heard = 0;
  const std::string warning = UTF8("a: Внимание: время разговора заканчивается");
  // The search resumes one character after each hit, so the loop counts the times caller a heard
  // the warning. One would mean that the top-up did not rearm it, and more than two that it
  // repeats without a new limit.
  for (std::size_t at = r.output.find(warning); at != std::string::npos; at = r.output.find(warning, at + 1)) ++heard;
  EXPECT_EQ(heard, 2) << r.output;
}

TEST(WholeCall, TwoRedirectTargetsTwoRedirects) {
  // This call is not built with Call, which would type the valid PIN. With MaxPINErrors=0 the
  // single wrong entry 1111 is enough to start the redirect, and ExtRedirOnWrongPIN=1 allows it.
  const auto r =
      RunCall(kHeader + "redirect-target 5 1 \"Default Scenario\"\nredirect-target 6 2 \"Default Scenario\"\n" +
                  "at 0\ncall a from 4950000000 params \"DBIndex=0|Language=1|MaxPINErrors=0|"
                  "ExtRedirOnWrongPIN=1|FirstPINTO=30|EnterPINTO=30\"\nafter-prompt a none\n"
                  "after-prompt a press 1111#\nrun 20\n",
              true);
  // These searches are independent of each other, so they prove that both targets were tried and
  // that one redirect succeeded, but not the order of the lines.
  EXPECT_NE(r.output.find("Redirect node=1 target=5"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Redirect node=1 target=6"), std::string::npos);
  EXPECT_NE(r.output.find("Redirect complete success"), std::string::npos);
  EXPECT_NE(r.output.find("TarCloseSession To Redirect()->OK"), std::string::npos);
}

TEST(WholeCall, RedirectedCallWithoutANodeIsRefused) {
  // A redirect arrival record: 50 bytes, the tail at 50 of length 0, node -1, no tariff session.
  const auto r = RunCall(kHeader +
                             "at 0\ncall a from 4950000000 params \"DBIndex=0|Language=1\" silent\n"
                             "at 1\nevent a 0x10010004 size=50 50 0 -1 -1 -1\nrun 5\n",
                         true);
  // The refusal is checked on both sides: the scenario's own log line gives the reason, and the
  // outcome of 0 is what the host is told.
  EXPECT_NE(r.output.find("CallRedirected(FAIL)->In node not correct"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("ConfirmRedirect outcome=0"), std::string::npos);
}

TEST(WholeCall, LatePositiveConfirmationEndsTheSession) {
  // The script asks for no redirect before second 10, so the confirmation with value 1 reaches a
  // scenario that is not waiting for one. It must end the session instead of carrying on with the
  // call.
  const auto r = RunCall(kHeader + Call("a") + "at 10\nevent a 0x10010003 1\nrun 20\nexpect ended a\n");
  EXPECT_TRUE(r.failures.empty()) << r.output;
  EXPECT_NE(r.output.find("Redirect scenario in wrong state. Terminating..."), std::string::npos) << r.output;
}

// A close the host refuses every time is written down as not delivered, and
// the session ends, when the host closes the session during the pause before
// a retry (one more try at once) and when it shuts down (every try at once,
// before autoFinalize). The service stays open at the tariff service: the
// billing check names it, and nothing else fails.
TEST(WholeCall, ACloseRefusedForGoodIsNotDeliveredWhenTheHostClosesOrShutsDown) {
  const std::string header = kHeader + "callee 74950009999 answers 2\nfault refuse 0x2004003C\n" + Call("a") +
                             "after-prompt a press 74950009999#\n";
  struct Case {
    const char* what;
    std::string ending;
    int64_t endMs;  // when the line must be written
    std::size_t refusals;
  };
  const Case cases[] = {
      {"host close", "at 30\nhangup a\nat 40\nclose a\nrun 45\nexpect ended a\n", 40000, 4},
      {"shutdown", "run 28.5\n", 28500, 4},
  };
  for (const Case& c : cases) {
    const auto r = RunCall(header + c.ending);
    const std::string line = "TarCloseService(svcID=1280,Amount=";
    EXPECT_EQ(TimeOf(r.output, "->NotDelivered //bill by hand"), c.endMs) << c.what << "\n" << r.output;
    EXPECT_NE(r.output.find(line), std::string::npos) << c.what;
    EXPECT_GE(TimeOf(r.output, "Digits dialed"), c.endMs) << c.what;
    EXPECT_GE(TimeOf(r.output, "TarCloseSession()->OK"), c.endMs) << c.what;
    std::size_t refusals = 0;
    for (std::size_t at = r.output.find("->FAIL(Code=126"); at != std::string::npos;
         at = r.output.find("->FAIL(Code=126", at + 1))
      ++refusals;
    EXPECT_EQ(refusals, c.refusals) << c.what;
    ASSERT_EQ(r.failures.size(), 1U) << c.what << ": " << (r.failures.empty() ? "" : r.failures[0]);
    EXPECT_NE(r.failures[0].find("billing: service 1280"), std::string::npos) << r.failures[0];
  }
}

}  // namespace
