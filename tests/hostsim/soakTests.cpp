// The soak's own parts: the generator is repeatable, every invariant fires
// on a run that breaks it and stays silent on one that keeps it, and the
// shrinker keeps exactly what a failure needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tools/hostsim/hsSoak.h"
#include "tools/hostsim/hsSoakCheck.h"
#include "tools/hostsim/hsSoakPlan.h"

using namespace hs;

// The u8 prefix is pasted onto the argument, so it must be a string literal, not a variable. From
// C++20 a u8 literal is made of char8_t and no longer turns into a std::string by itself; the cast
// makes the same line compile before and after that change.
#define UTF8(s) std::string(reinterpret_cast<const char*>(u8##s))

namespace {

// No place for a problem text is passed, so a misspelt family name in a list gets no message here.
// The test that wants the message calls Parse itself.
SoakFaults Faults(const std::string& list) { return SoakFaults::Parse(list, nullptr); }

// Plans are compared as rendered text, so a field that the rendering leaves out would not be
// noticed here. With every fault family asked for, their random choices have to repeat too, not
// just those of the plain calls.
TEST(SoakPlan, TheSameSeedGivesTheSameCallsAndAnotherSeedOthers) {
  const std::string a = RenderSoakPlan(GenerateSoakPlan(7, 0, 50, Faults("all")));
  EXPECT_EQ(a, RenderSoakPlan(GenerateSoakPlan(7, 0, 50, Faults("all"))));
  EXPECT_NE(a, RenderSoakPlan(GenerateSoakPlan(8, 0, 50, Faults("all"))));
}

// One plan need not hold every family, so the text of 40 seeds with 20 calls each is joined before
// the search. Each marker must turn up at least once in the joined text with "all" and not once
// with "none". A family made much rarer in the generator could fail the first half without being
// broken.
TEST(SoakPlan, FaultFamiliesOutsideTheListAreNotGenerated) {
  std::string all, none;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    all += RenderSoakPlan(GenerateSoakPlan(seed, 0, 20, Faults("all")));
    none += RenderSoakPlan(GenerateSoakPlan(seed, 0, 20, Faults("none")));
  }
  // A leading newline ties a marker to the start of a line, so "\nreply " does not match the word
  // further along in another line. The last marker is a prefix: it matches any value of that
  // parameter starting with these digits, such as 2147483647.
  for (const char* line :
       {"fault refuse", "fault delay", "fault tariff-stop", "event ", "redirect-target", "#soak shutdown", "\nreply ",
        "\nmakecall-done ", "\nredirect-event ", "trace on ids", "param 12 2147483"}) {
    EXPECT_NE(all.find(line), std::string::npos) << line;
    EXPECT_EQ(none.find(line), std::string::npos) << line;
  }
  // A known name stands beside the unknown one, and the problem text must name the unknown one.
  std::string problem;
  SoakFaults::Parse("tariff,nonsense", &problem);
  EXPECT_NE(problem.find("nonsense"), std::string::npos);
}

// Replies out of turn and values at the edges are for the runs that ask for
// them; a seed gives the other families' calls as before they came.
TEST(SoakPlan, TheNewerFamiliesAreLeftOutOfTheDefaultAndLeaveTheOthersAlone) {
  // The default list must be free of the family while "all" still includes it. The comparisons
  // below start from this list and add one family to it, so any difference comes from that family
  // alone.
  const std::string defaults = SoakFaults::DefaultList();
  EXPECT_EQ(defaults.find("out-of-turn"), std::string::npos);
  EXPECT_TRUE(Faults("all").Has("out-of-turn"));
  // The plan's lines without those of the new family, and without a time
  // that is left with no action.
  auto without = [](const std::string& text) {
    // Works line by line and keeps the order, so the result can be compared with the plain plan as
    // a whole string.
    std::istringstream in(text);
    std::vector<std::string> kept;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("reply ", 0) == 0 || line.rfind("makecall-done ", 0) == 0 || line.rfind("redirect-event ", 0) == 0)
        continue;
      // The family changes this line rather than adding one. The plain plan has "trace on" in the
      // same place, so the line is turned back and not dropped.
      if (line == "trace on ids") line = "trace on";
      // An "at" line whose actions were all dropped is followed directly by the next "at" or by
      // "run". From "at T1", "reply x", "at T2" only "at T2" stays. One pop is enough, since an
      // "at" is never pushed on top of another and so no two ever stand together at the end of
      // kept.
      if (!kept.empty() && kept.back().rfind("at ", 0) == 0 &&
          (line.rfind("at ", 0) == 0 || line.rfind("run ", 0) == 0))
        kept.pop_back();
      kept.push_back(line);
    }
    std::string out;
    for (const auto& l : kept) out += l + "\n";
    return out;
  };
  // Counts the plans the family changed. Without it the comparison would also pass if the family
  // added nothing at all.
  int differing = 0;
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    const std::string plain = RenderSoakPlan(GenerateSoakPlan(seed, 0, 30, Faults(defaults)));
    const std::string more = RenderSoakPlan(GenerateSoakPlan(seed, 0, 30, Faults(defaults + ",out-of-turn")));
    // A plain truth check, so a failure prints the seed and not two whole plans. The seed is
    // enough to make both again.
    EXPECT_TRUE(plain == without(more)) << "seed " << seed;
    differing += plain != more;
  }
  EXPECT_GT(differing, 20) << "the new family adds lines to most plans";
  // The late refusals: fault lines of their own, drawn apart.
  EXPECT_EQ(defaults.find("fail"), std::string::npos);
  // Counts lines, not plans, so several can come from one seed. This family only adds whole lines,
  // so dropping them must give back the plain plan with no empty "at" to clear away and no line to
  // turn back.
  int failing = 0;
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    const std::string plain = RenderSoakPlan(GenerateSoakPlan(seed, 0, 30, Faults(defaults)));
    std::istringstream more(RenderSoakPlan(GenerateSoakPlan(seed, 0, 30, Faults(defaults + ",fail"))));
    std::string kept;
    for (std::string line; std::getline(more, line);) {
      if (line.rfind("fault fail ", 0) == 0) ++failing;
      else kept += line + "\n";
    }
    EXPECT_TRUE(plain == kept) << "seed " << seed;
  }
  EXPECT_GT(failing, 5) << "refusals in some plans";
}

// The three values read back are the ones the tests of CheckSoakRun set on their plans. If the
// script text lost one of them, a plan rebuilt from that text would be judged by other rules than
// the plan that was generated.
TEST(SoakPlan, ARenderedPlanTellsItsSecretsRunEndAndShutdown) {
  SoakPlan p = GenerateSoakPlan(3, 0, 5, Faults("none"));
  // Set by hand, since a plan made without faults has no shutdown line to read back.
  p.shutdownMidCall = true;
  const SoakPlan back = SoakPlanOfScript(RenderSoakPlan(p));
  EXPECT_EQ(back.secrets, p.secrets);
  EXPECT_EQ(back.runMs, p.runMs);
  EXPECT_TRUE(back.shutdownMidCall);
  // PINs and numbers never share a digit string: 0 and 9 only in PINs.
  for (const auto& s : p.secrets) EXPECT_EQ(s.find_first_not_of("09"), std::string::npos) << s;
}

// A run's output as the script runner prints it: a trace, then the summary.
ScriptResult TraceRun(const std::vector<std::string>& trace, std::vector<std::string> failures = {}) {
  // Each trace entry carries only its seconds, and the hour and minute are put in front: "01.000
  // command" becomes "  10:00:01.000 command". A case may go past 59, as 66.500 does, and the
  // entry is printed as it stands. The failures are kept apart from the output, as the host's own
  // reports.
  ScriptResult r;
  r.output = "Processing log:\nTrace:\n";
  for (const auto& t : trace) r.output += "  10:00:" + t + "\n";
  r.output += "Billing summary: 0 service(s), 0 tariff session(s)\n";
  r.failures = std::move(failures);
  return r;
}

// The pieces of one ordinary call: opened at 0 s, tariff session 256 opened at 1 s and closed at
// 40 s, session closed at 50 s. Cases put their own lines between these, so a changed time here
// can upset the order in many of them.
const std::string kOpen = "00.000 open session 1 of \"Default Scenario\" for anna";
const std::string kDetected = "00.000 event 0x10030001 to session 1 (155 bytes): call detected node=1 caller=\"4\"";
const std::string kClose = "50.000 command 0x20010001 of session 1 -> 0";
// This shows the tariff session opened by the command's own result. The case with tariff session
// 300 learns of it from an event instead, and closing that one must count as closing an opened
// session.
const std::string kTarOpened = "01.000 command 0x20040002 of session 1: tariff session=256 result=0 failed=0 -> 0";
const std::string kTarClosed = "40.000 command 0x20040063 of session 1: tariff session=256 result=0 failed=0 -> 0";
// Ends in 2 because the leg comes later, with the completion event that names it. Where a leg is
// given at once the command ends in 0, and the node stands in the dial note before it.
const std::string kMakeCall = "10.000 command 0x20030006 of session 1: MakeCall node=1 number=\"7111\" -> 2";
const std::string kLegGiven = "10.300 event 0x1003000D to session 1 (172 bytes): MakeCall done failed=0 error=0 out=2";
// This note has to come before the event it announces. With it, tariff session 65792 is not one
// the session must close; the same event without it is an opening never closed, and
// kTariffSessionOnce fires. 65792 is 256 + 65536, so only a comparison of the whole number tells
// it from session 256.
const std::string kOutOfTurnOpen = "30.000 out of turn to session 1: TarOpenSession reply other (tariff session=65792)";
const std::string kOtherOpenReply =
    "30.000 event 0x10040002 to session 1 (271 bytes): tariff session=65792 result=0 failed=0";
// The words after the comma make this note count as the close of session 256. A case with it needs
// no kTarClosed, and one that adds kTarClosed closes the session twice.
const std::string kOwnClose =
    "30.000 out of turn to session 1: TarCloseSession reply unasked (tariff session=256), closed by the tariff service";
const std::string kOwnCloseReply =
    "30.000 event 0x10040063 to session 1 (1093 bytes): tariff session=256 result=0 failed=0";
// The same pairing for a service: after this note the reply opens nothing, while kServiceReply on
// its own opens service 1280, which then has to be closed.
const std::string kOutOfTurnService =
    "30.000 out of turn to session 1: TarCreateMTRService reply unasked (tariff session=256 service=1280)";
const std::string kServiceReply =
    "30.000 event 0x1004001E to session 1 (1328 bytes): tariff session=256 result=0 failed=0 service=1280";
// The usual way to open service 1280, at 5 s. Close() puts its line at 35 s, so the service is
// closed before the tariff session is at 40 s.
const std::string kServiceMade =
    "05.000 command 0x2004001E of session 1: tariff session=256 result=0 failed=0 service=1280 -> 0";
// The id is printed as given, so a case can name the open service (1280), another one (66816) or
// none (-1). Only the first closes the service; the other two must each give kServiceOnce.
std::string Close(int service) {
  return "35.000 command 0x2004003C of session 1: tariff session=256 result=0 failed=0 service=" +
         std::to_string(service) + " -> 0";
}
// The text goes between quotes as it is, and quotes inside it are not escaped. Several cases rely
// on this, with entries such as DTMF="909" inside the logged text.
std::string Log(const std::string& at, const std::string& text) {
  return at + " command 0x20010003 of session 1: WriteLog \"" + text + "\" -> 0";
}
// The code is not always the digit: key 0 has code 10, so the codes 9, 10, 9 are the "909" that
// the plan holds as its secret.
std::string Digit(const std::string& at, int code) {
  return at + " event 0x10030002 to session 1 (17 bytes): digit node=1 code=" + std::to_string(code) + " kind=1";
}

// One run to judge. The trace is what happened, failures are the host's own reports, and script
// holds the fault lines the run was played with, which can excuse a report. Most cases need no
// fault and leave script empty.
struct Case {
  const char* name;
  std::vector<std::string> trace;
  std::vector<std::string> failures;
  const char* invariant;  // nullptr: every invariant holds
  std::string script = "";
};

// Reduces the findings to a sorted list of names without repeats, so a run that breaks one
// invariant in two places still compares equal to a list of one name. The sort has to come first,
// since std::unique only removes neighbours.
std::vector<std::string> Kinds(const std::vector<SoakFinding>& f) {
  std::vector<std::string> k;
  for (const auto& x : f) k.push_back(x.invariant);
  std::sort(k.begin(), k.end());
  k.erase(std::unique(k.begin(), k.end()), k.end());
  return k;
}

// Most cases come in pairs that differ in one line, one breaking a rule and the other keeping it,
// so each shows where the limit lies. A new invariant needs both kinds: a case that breaks it and
// a close neighbour that must stay silent.
TEST(SoakCheck, EachInvariantFiresOnARunThatBreaksItAndOnlyThen) {
  // The state decides whether typed digits are a PIN. After this line the digits of the secret
  // must not be logged in clear; after the choice state below, the same digits in the same log
  // line are no finding.
  const std::string pinState = Log("02.000", UTF8("[Ses=1] StateChange(State=\"Ввод ПИН\")"));
  const std::string choice = Log("04.000", UTF8("[Ses=1] StateChange(State=\"Ожидание выбора\")"));
  // The fix cases compare log times and seconds. With FixPeriod=60, an answer at 6 s and a fix at
  // 36 s are only 30 s apart, which is too early. With FixPeriod=10, a fix at 36.5 s with
  // ActualDur=21 and a close with Amount=24 hold, but ActualDur=31 before the same Amount=24 bills
  // less than was already fixed. A close logged as FAIL with Amount=0 does not count against the
  // service now in use.
  const std::vector<Case> cases = {
      {"a clean call", {kOpen, kDetected, kTarOpened, kTarClosed, kClose}, {}, nullptr},
      {"still open at the shutdown", {kOpen, kDetected, kTarOpened, kTarClosed}, {}, inv::kSessionEnds},
      {"waiting, as its settings say, for a time-out after the end",
       {kOpen, kDetected, kTarOpened, kTarClosed,
        "45.000 command 0x20020001 of session 1: SetTimer interval=2147483647 once -> 0"},
       {},
       nullptr},
      {"still open with a time-out that fell within the run",
       {kOpen, kDetected, kTarOpened, kTarClosed,
        "45.000 command 0x20020001 of session 1: SetTimer interval=3000 once -> 0"},
       {},
       inv::kSessionEnds},
      {"a long time-out killed within the run",
       {kOpen, kDetected, kTarOpened, kTarClosed,
        "45.000 command 0x20020001 of session 1: SetTimer interval=2147483647 once -> 0",
        "46.000 command 0x20020002 of session 1: KillTimer id=1 -> 0"},
       {},
       inv::kSessionEnds},
      {"a command after the end",
       {kOpen, kDetected, kTarOpened, kTarClosed, kClose,
        "51.000 command 0x20030004 of session 1: PlayVoice node=1 items=2 mode=0 -> 1"},
       {},
       inv::kNothingAfterEnd},
      {"a tariff session closed twice",
       {kOpen, kDetected, kTarOpened, kTarClosed,
        "41.000 command 0x20040063 of session 1: tariff session=256 result=0 failed=0 -> 2", kClose},
       {},
       inv::kTariffSessionOnce},
      {"the placeholder closed",
       {kOpen, kDetected, "01.000 command 0x20040063 of session 1: tariff session=4294967295 result=0 failed=0 -> 0",
        kClose},
       {},
       inv::kTariffCloseOfUnopened},
      {"a tariff session never closed", {kOpen, kDetected, kTarOpened, kClose}, {}, inv::kTariffSessionOnce},
      {"an open reply learnt late, then closed",
       {kOpen, kDetected, "02.000 event 0x10040002 to session 1 (271 bytes): tariff session=300 result=0 failed=0",
        "03.000 command 0x20040063 of session 1: tariff session=300 result=0 failed=0 -> 2", kClose},
       {},
       nullptr},
      {"a service closed with none open",
       {kOpen, kDetected, kTarOpened,
        "30.000 command 0x2004003C of session 1: tariff session=256 result=0 failed=0 -> 0", kTarClosed, kClose},
       {},
       inv::kServiceOnce},
      {"an out leg never released",
       {kOpen, kDetected, kTarOpened, kMakeCall, "10.000 dial 7111", kLegGiven, kTarClosed, kClose},
       {},
       inv::kOutLegReleased},
      {"an out leg released",
       {kOpen, kDetected, kTarOpened, kMakeCall, "10.000 dial 7111", kLegGiven,
        "20.000 command 0x20030001 of session 1: Release node=2 -> 0", kTarClosed, kClose},
       {},
       nullptr},
      {"no leg for a number the host refuses",
       {kOpen, kDetected, kTarOpened, kMakeCall, "10.000 dial 7111",
        "10.300 event 0x1003000D to session 1 (172 bytes): MakeCall done failed=1 error=67108882 out=-1", kTarClosed,
        kClose},
       {},
       nullptr},
      {"a leg the line refused before a late dial gave one",  // the host's notes of a late MakeCall follow it
       {kOpen, kDetected, kTarOpened, kMakeCall, "10.000 dial 7111: line selection fails",
        "10.300 event 0x1003000D to session 1 (172 bytes): MakeCall done failed=1 error=67109017 out=-1",
        "10.300 command 0x20030006 of session 1: MakeCall node=1 number=\"7111\" -> 2", "10.300 dial 7111",
        "10.600 event 0x1003000D to session 1 (172 bytes): MakeCall done failed=0 error=0 out=3",
        "20.000 command 0x20030001 of session 1: Release node=3 -> 0", kTarClosed, kClose},
       {},
       nullptr},
      {"a leg given at once, never released",
       {kOpen, kDetected, kTarOpened, "10.000 dial 7111: answered at once with node 2",
        "10.000 command 0x20030006 of session 1: MakeCall node=1 number=\"7111\" -> 0", kTarClosed, kClose},
       {},
       inv::kOutLegReleased},
      {"a timer left running",
       {kOpen, "00.000 command 0x20020001 of session 1: SetTimer interval=1000 periodic -> 0", kDetected, kTarOpened,
        kTarClosed, kClose},
       {},
       inv::kTimerEnded},
      {"a one-shot timer that fired",
       {kOpen, "00.000 command 0x20020001 of session 1: SetTimer interval=1000 once -> 0", kDetected,
        "01.000 event 0x10020001 to session 1 (12 bytes): timer id=1", kTarOpened, kTarClosed, kClose},
       {},
       nullptr},
      {"a refused request logged as a success",
       {kOpen, kDetected, kTarOpened, "02.000 refuse command 0x20040014 of session 1",
        Log("02.000", "[Ses=1] TarAuthorize()->OK //ProcTime=0"), kTarClosed, kClose},
       {},
       inv::kRefusalIsFailure},
      {"a refused request logged as a failure",
       {kOpen, kDetected, kTarOpened, "02.000 refuse command 0x20040014 of session 1",
        Log("02.000", "[Ses=1] TarAuthorize()->Error(126)"), kTarClosed, kClose},
       {},
       nullptr},
      {"PIN digits in clear",
       {kOpen, kDetected, kTarOpened, pinState, Digit("02.100", 9), Digit("02.200", 10), Digit("02.300", 9), kTarClosed,
        Log("45.000", "[Ses=1] Digits dialed(DTMF=\"909\")"), kClose},
       {},
       inv::kPinHidden},
      {"PIN digits masked",
       {kOpen, kDetected, kTarOpened, pinState, Digit("02.100", 9), Digit("02.200", 10), Digit("02.300", 9), kTarClosed,
        Log("45.000", "[Ses=1] Digits dialed(DTMF=\"***\")"), kClose},
       {},
       nullptr},
      {"the same digits typed in the choice menu",
       {kOpen, kDetected, kTarOpened, choice, Digit("05.100", 9), Digit("05.200", 10), Digit("05.300", 9), kTarClosed,
        Log("45.000", "[Ses=1] Digits dialed(DTMF=\"909\")"), kClose},
       {},
       nullptr},
      {"a fix before its period",
       {kOpen, kDetected, kTarOpened,
        Log("05.000", "[Ses=1] TarCreateMTRService(Number=\"7111\")->OK(Amount=100,FixPeriod=60)"),
        Log("06.000", "[Ses=1] Out node()->Answer"), Log("36.000", "[Ses=1] TarFixService(ActualDur=31)->OK"),
        kTarClosed, kClose},
       {},
       inv::kFixPeriod},
      {"fixes a period apart on the clock, fewer seconds talked",
       {kOpen, kDetected, kTarOpened,
        Log("05.000", "[Ses=1] TarCreateMTRService(Number=\"7111\")->OK(Amount=100,FixPeriod=10)"),
        Log("06.000", "[Ses=1] Out node()->Answer"), Log("36.500", "[Ses=1] TarFixService(ActualDur=21)->OK"),
        Log("39.000", "[Ses=1] TarCloseService(Amount=24)->OK"), kTarClosed, kClose},
       {},
       nullptr},
      {"a close of the call before, tried again during the talk",
       {kOpen, kDetected, kTarOpened,
        Log("05.000", "[Ses=1] TarCreateMTRService(Number=\"7111\")->OK(Amount=100,FixPeriod=60)"),
        Log("06.000", "[Ses=1] Out node()->Answer"), Log("06.000", UTF8("[Ses=1] StateChange(State=\"Разговор\")")),
        Log("20.000", "[Ses=1] TarCloseService(Amount=0)->FAIL(Code=126(0x7E))"),
        Log("40.000", "[Ses=1] TarStartService()->Unexpected(svcID=1281)"),
        Log("66.500", "[Ses=1] TarFixService(ActualDur=60)->OK"), kTarClosed, kClose},
       {},
       nullptr},
      {"billed less than already fixed",
       {kOpen, kDetected, kTarOpened,
        Log("05.000", "[Ses=1] TarCreateMTRService(Number=\"7111\")->OK(Amount=100,FixPeriod=10)"),
        Log("06.000", "[Ses=1] Out node()->Answer"), Log("36.500", "[Ses=1] TarFixService(ActualDur=31)->OK"),
        Log("39.000", "[Ses=1] TarCloseService(Amount=24)->OK"), kTarClosed, kClose},
       {},
       inv::kFixPeriod},
      {"billed beyond the talk",
       {kOpen, kDetected, kTarOpened, kTarClosed, kClose},
       {"billing: service 1286 billed 116 s, but its legs were connected 12 s"},
       inv::kBilledWithinConnected},
      {"a leak the host reports",
       {kOpen, kDetected, kTarOpened, kTarClosed, kClose},
       {"session 1 ended with leg 2 not released"},
       inv::kHostCheck},
      {"a timer the host would not kill",
       {kOpen, kDetected, kTarOpened, kTarClosed, kClose},
       {"leak: timer 4 of session 1 (120000 ms) still running when its session ended"},
       nullptr,
       "fault refuse 0x20020002\n"},
      {"a timer leaked while only releases are refused",
       {kOpen, kDetected, kTarOpened, kTarClosed, kClose},
       {"leak: timer 4 of session 1 (120000 ms) still running when its session ended"},
       inv::kHostCheck,
       "fault refuse 0x20030001\n"},
      {"a leg the host would not release",
       {kOpen, kDetected, kTarOpened, kTarClosed, kClose},
       {"leak: out leg 3 (7111) of session 1 never released"},
       nullptr,
       "fault refuse 0x20030005\n"},
      {"a leg leaked while only kills are refused",
       {kOpen, kDetected, kTarOpened, kTarClosed, kClose},
       {"leak: out leg 3 (7111) of session 1 never released"},
       inv::kHostCheck,
       "fault refuse 0x20020002\n"},
      // Replies and events out of turn: what they name was never opened or given.
      {"an open reply out of turn is not a tariff session of the session",
       {kOpen, kDetected, kTarOpened, kOutOfTurnOpen, kOtherOpenReply, kTarClosed, kClose},
       {},
       nullptr},
      {"the same reply in turn is one it never closed",
       {kOpen, kDetected, kTarOpened, kOtherOpenReply, kTarClosed, kClose},
       {},
       inv::kTariffSessionOnce},
      {"the tariff service's own close is the session's close",
       {kOpen, kDetected, kTarOpened, kOwnClose, kOwnCloseReply, kClose},
       {},
       nullptr},
      {"a close after the tariff service's own",
       {kOpen, kDetected, kTarOpened, kOwnClose, kOwnCloseReply, kTarClosed, kClose},
       {},
       inv::kTariffSessionOnce},
      {"a service reply out of turn opens nothing",
       {kOpen, kDetected, kTarOpened, kOutOfTurnService, kServiceReply, kTarClosed, kClose},
       {},
       nullptr},
      {"the same reply in turn opens a service never closed",
       {kOpen, kDetected, kTarOpened, kServiceReply, kTarClosed, kClose},
       {},
       inv::kServiceOnce},
      {"a service closed by its id",
       {kOpen, kDetected, kTarOpened, kServiceMade, Close(1280), kTarClosed, kClose},
       {},
       nullptr},
      {"a close naming another service",
       {kOpen, kDetected, kTarOpened, kServiceMade, Close(66816), kTarClosed, kClose},
       {},
       inv::kServiceOnce},
      {"a service forgotten",
       {kOpen, kDetected, kTarOpened, kServiceMade, Close(-1), kTarClosed, kClose},
       {},
       inv::kServiceOnce},
      {"a completion out of turn of a leg released before",
       {kOpen, kDetected, kTarOpened, kMakeCall, "10.000 dial 7111", kLegGiven,
        "20.000 command 0x20030001 of session 1: Release node=2 -> 0",
        "21.000 out of turn to session 1: MakeCall completion repeat (out=2)",
        "21.000 event 0x1003000D to session 1 (172 bytes): MakeCall done failed=0 error=0 out=2", kTarClosed, kClose},
       {},
       nullptr},
      {"a leg the host seized unasked, never given back",
       {kOpen, kDetected, kTarOpened, "21.000 out of turn to session 1: MakeCall completion other (out=7)",
        "21.000 event 0x1003000D to session 1 (172 bytes): MakeCall done failed=0 error=0 out=7", kTarClosed, kClose},
       {},
       inv::kOutLegReleased},
      {"billed below the talk",
       {kOpen, kDetected, kTarOpened, kTarClosed, kClose},
       {"billing: service 1280 billed only 18 s of the 42 s its legs were connected"},
       inv::kBilledCoversConnected},
      {"a talk with no service",
       {kOpen, kDetected, kTarOpened, kTarClosed, kClose},
       {"billing: out leg 2 of session 1 talked 59 s with no service open"},
       inv::kTalkHasService},
      {"legs the host would not part",
       {kOpen, kDetected, kTarOpened, kTarClosed, kClose},
       {"billing: out leg 2 of session 1 talked 59 s with no service open",
        "billing: service 1280 billed only 18 s of the 42 s its legs were connected"},
       nullptr,
       "fault refuse 0x20030005\n"},
      {"legs the host would not hold apart",
       {kOpen, kDetected, kTarOpened, kTarClosed, kClose},
       {"billing: service 1280 billed only 18 s of the 42 s its legs were connected"},
       nullptr,
       "fault refuse 0x20030003\n"},
  };
  SoakPlan plan;
  // Decides which timers excuse an open session. One set at 45 s for 2147483647 ms falls due long
  // after the run's 100 s, so the session may still be waiting. One of 3000 ms was due at 48 s and
  // excuses nothing, nor does the long one once it is killed at 46 s.
  plan.runMs = 100000;
  // The one digit string that may not be logged in clear after PIN entry. The cases log it as
  // "909" and as "***", and only the first is a finding.
  plan.secrets = {"909"};
  for (const auto& c : cases) {
    // The script can turn a host report into an expected one. A timer left running is accepted
    // when command 0x20020002, which the traces show as KillTimer, was refused, and gives
    // kHostCheck when only 0x20030001 was. Billing reports are told apart by their wording:
    // "billed 116 s" against 12 s connected is too much, "billed only 18 s of the 42 s" too
    // little.
    const auto kinds = Kinds(CheckSoakRun(c.script, plan, TraceRun(c.trace, c.failures)));
    // The null check must come first, as a std::string cannot be made from a null pointer.
    // Comparing with a list of exactly one name also fails the case when a second invariant fires
    // beside the expected one.
    if (c.invariant) EXPECT_EQ(kinds, std::vector<std::string>{c.invariant}) << c.name;
    else EXPECT_TRUE(kinds.empty()) << c.name << ": " << (kinds.empty() ? "" : kinds[0]);
  }
}

// A shutdown in the middle of a call excuses what the session had no time to do, not what it had
// already done wrong.
TEST(SoakCheck, AfterAShutdownMidCallOnlyWhatCannotWaitIsChecked) {
  SoakPlan plan;
  plan.runMs = 100000;
  plan.shutdownMidCall = true;
  // The tariff session and the session itself are both left open, which without the shutdown flag
  // would give findings.
  EXPECT_TRUE(CheckSoakRun("", plan, TraceRun({kOpen, kDetected, kTarOpened})).empty());
  // Two closes of tariff session 256 are a fault whenever the run stops, so the flag must not hide
  // them.
  EXPECT_FALSE(
      CheckSoakRun("", plan, TraceRun({kOpen, kDetected, kTarOpened, kTarClosed, kTarClosed, kClose})).empty());
  // The shutdown came while a MakeCall was pending: its leg never reached the
  // plug-in; one it was given is still its to release.
  const std::vector<std::string> leak = {"leak: out leg 2 (7111) of session 1 never released"};
  // The same leak report is judged by the trace. With only the MakeCall at 10 s the leg was still
  // on its way and the report is dropped; with kLegGiven the session knew of leg 2, and kHostCheck
  // fires.
  EXPECT_TRUE(CheckSoakRun("", plan, TraceRun({kOpen, kDetected, kTarOpened, kMakeCall}, leak)).empty());
  EXPECT_EQ(Kinds(CheckSoakRun("", plan, TraceRun({kOpen, kDetected, kTarOpened, kMakeCall, kLegGiven}, leak))),
            std::vector<std::string>{inv::kHostCheck});
  // Without a shutdown: a session that ended before its MakeCall's dial wait
  // ran out left the leg behind; one that waited it out did not.
  plan.shutdownMidCall = false;
  // The session ends 5 s after its MakeCall at 10 s, while kClose at 50 s leaves it 40 s. The two
  // checks below put the dial wait between these, so a change to that wait beyond either bound
  // needs new times here.
  const std::string closedEarly = "15.000 command 0x20010001 of session 1 -> 0";
  // The tariff session is closed at 15 s in a line of its own, because kTarClosed at 40 s would
  // come after the session's end and add a finding that has nothing to do with the leg.
  EXPECT_EQ(Kinds(CheckSoakRun("", plan,
                               TraceRun({kOpen, kDetected, kTarOpened, kMakeCall,
                                         "15.000 command 0x20040063 of "
                                         "session 1: tariff session=256 result=0 failed=0 -> 0",
                                         closedEarly},
                                        leak))),
            std::vector<std::string>{inv::kHostCheck});
  // The same trace and leak with the usual closes: the dial wait ran out long before 50 s, so the
  // session is not blamed for a leg that came later.
  EXPECT_TRUE(
      CheckSoakRun("", plan, TraceRun({kOpen, kDetected, kTarOpened, kMakeCall, kTarClosed, kClose}, leak)).empty());
}

// A failure is planted that needs one action and one fault together, in a plan full of other
// calls, and what is left after shrinking is compared with just those.
TEST(SoakShrink, KeepsOnlyTheCallActionAndFaultTheFailureNeeds) {
  SoakPlan plan = GenerateSoakPlan(11, 0, 40, Faults("all"));
  // Replaces the generated faults with two known ones, of which only the second matters to the
  // failure. This shows that a single fault line can go while its neighbour stays.
  plan.faults = {"fault tariff-never", "fault refuse 0x20030006"};
  // Appended at the end of the list whatever its time, so it stands after the call's last hang-up.
  // The order checked below is that of the list, not of the clock.
  plan.calls[17].actions.push_back({5000, "press c17 5"});
  // Both parts must be present in the same plan. A shrinker that judged its cuts apart from each
  // other could lose one of them and end with a plan that no longer fails.
  auto fails = [](const SoakPlan& p) {
    bool press = false, fault = false;
    for (const auto& c : p.calls)
      for (const auto& a : c.actions) press |= a.line == "press c17 5";
    for (const auto& f : p.faults) fault |= f == "fault refuse 0x20030006";
    return press && fault;
  };
  const SoakPlan small = ShrinkSoakPlan(plan, fails, 1000);
  // Stops the test here if the count is wrong, since the lines below index into the list. The same
  // holds for the count of actions.
  ASSERT_EQ(small.calls.size(), 1u);
  EXPECT_EQ(small.calls[0].name, "c17");
  ASSERT_EQ(small.calls[0].actions.size(), 3u);  // the arrival and the last hang-up stay
  EXPECT_EQ(small.calls[0].actions[1].line, "hangup c17");
  EXPECT_EQ(small.calls[0].actions[2].line, "press c17 5");
  EXPECT_EQ(small.faults, std::vector<std::string>{"fault refuse 0x20030006"});
  // The failure does not depend on any setup line, so none may survive.
  EXPECT_TRUE(small.calls[0].setup.empty());
}

// A failure that any call without an end shows (a session still open at
// the shutdown) must not be "shrunk" into a call whose caller never hangs up.
TEST(SoakShrink, KeepsTheCallersLastHangUp) {
  // The failure used here is the loosest there is: any plan with a call in it. Everything that may
  // be cut is cut, so what remains is what the shrinker itself refuses to remove.
  const SoakPlan plan = GenerateSoakPlan(5, 0, 10, Faults("none"));
  const SoakPlan small = ShrinkSoakPlan(
      plan, [](const SoakPlan& p) { return !p.calls.empty(); }, 1000);
  ASSERT_EQ(small.calls.size(), 1u);
  ASSERT_GE(small.calls[0].actions.size(), 2u);
  EXPECT_EQ(small.calls[0].actions.back().line, "hangup " + small.calls[0].name);
}

}  // namespace

namespace {

// Each process of a soak in several hands its outcomes over as text:
// every field and every finding comes back as it went, whatever the detail holds.
TEST(SoakParts, AnOutcomeComesBackAsItWasWritten) {
  // The numbers differ from each other so that two swapped fields would show, and the digest has
  // its top bit set, so a signed 32-bit reading would spoil it. The detail holds a quote, a tab, a
  // line break and a backslash: left as it is, the line break would split the record, as the text
  // is read line by line. The finding with an empty detail must still come back as a finding.
  SoakOutcome a{100,
                106,
                2,
                0xC7854AA2u,
                {{"pin-in-clear", "log line \"PIN=1234\"\tat 10:00:01\nand a\\backslash"}, {"leak", ""}}};
  // Has no findings and is read after one that has two. If the reader kept anything from the
  // outcome before, it would show up here.
  SoakOutcome b{7, 7, 0, 1u, {}};
  std::ostringstream text;
  WriteSoakOutcome(text, 3, a);
  WriteSoakOutcome(text, 12, b);
  SoakOutcomeReader reader;
  std::vector<std::pair<int64_t, SoakOutcome>> read;
  std::istringstream in(text.str());
  // The reader is fed one line at a time and asked after each whether an outcome is complete. Take
  // must give each outcome once: a second answer for the same one, or one given too early, would
  // change the count or the fields checked below.
  for (std::string line; std::getline(in, line);) {
    ASSERT_TRUE(reader.Line(line)) << line;
    int64_t batch;
    SoakOutcome o;
    if (reader.Take(batch, o)) read.emplace_back(batch, o);
  }
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].first, 3);
  EXPECT_EQ(read[1].first, 12);
  for (const auto& [got, want] : {std::pair{read[0].second, a}, std::pair{read[1].second, b}}) {
    EXPECT_EQ(got.calls, want.calls);
    EXPECT_EQ(got.sessions, want.sessions);
    EXPECT_EQ(got.failures, want.failures);
    EXPECT_EQ(got.digest, want.digest);
    // The loop below indexes both lists by the length of the first, so unequal lengths have to end
    // the test here.
    ASSERT_EQ(got.findings.size(), want.findings.size());
    for (std::size_t i = 0; i < got.findings.size(); ++i) {
      EXPECT_EQ(got.findings[i].invariant, want.findings[i].invariant);
      EXPECT_EQ(got.findings[i].detail, want.findings[i].detail);
    }
  }
  // A line that is not part of an outcome must be turned down, so that the caller can tell it from
  // the outcome text around it.
  EXPECT_FALSE(reader.Line("soak: something else"));
}

}  // namespace

namespace {

// A call whose tariff service falls silent ends after a service close and a
// session close of 120 s each: a batch must run that long after its last
// action, or the shutdown finds a session that was only waiting.
TEST(SoakPlan, ABatchRunsLongEnoughAfterItsLastActionForTwoTariffWaits) {
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    const SoakPlan p = GenerateSoakPlan(seed, 0, 30, Faults("all"));
    // A plan that shuts down in mid-call is meant to stop with sessions still waiting, so the rule
    // does not apply to it.
    if (p.shutdownMidCall) continue;
    int64_t last = 0;
    // The latest time is searched for over every call, as neither the calls nor the actions in a
    // call are taken to be in time order.
    for (const auto& c : p.calls)
      for (const auto& a : c.actions) last = std::max(last, a.ms);
    // Two waits of 120 s and 10 s to spare make 250000 ms. With a last action at 60000 ms the run
    // must go on to at least 310000 ms.
    EXPECT_GE(p.runMs - last, 2 * 120000 + 10000) << "seed " << seed;
  }
}

}  // namespace
