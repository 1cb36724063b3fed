// The host emulator's own tests, against the probe scenario of the test
// build: the host model, the tariff stand-in's arithmetic, the scripts.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <cstdio>
#include <fstream>
#include <sstream>

#if defined(__linux__)
#include <sched.h>
#endif

#include "tools/testhost/hostProbe.h"
#include "tools/wire/wireRecords.h"
#include "tools/hostsim/hsHost.h"
#include "tools/hostsim/hsHostParameters.h"
#include "tools/hostsim/hsScript.h"
#include "tools/hostsim/hsSequence.h"
#include "tools/hostsim/hsTraceSteps.h"
#include "tests/common/testPaths.h"

using namespace hs;

// What callers hear is UTF-8, whatever the execution character set.
#define UTF8(s) std::string(reinterpret_cast<const char*>(u8##s))

namespace {

std::string Examples() { return ExamplesDir(); }

HostConfig ProbeConfig() {
  HostConfig c;
  c.pluginPath = host::TestPluginPath();
  c.catalog = LoadCatalog(Examples() + "voices.catalog");
  return c;
}

Bytes ProbeOp(int32_t op, std::vector<int32_t> args, const std::string& text = "") {
  Bytes r = Record(host::kRunSize);
  SetI32(r.data(), host::kRunOp, op);
  for (std::size_t i = 0; i < args.size(); ++i) SetI32(r.data(), host::kRunArgs + 4 * i, args[i]);
  PutText(r.data(), host::kRunText1, 256, text);
  return r;
}

int Count(const Host& h, const std::string& text) {
  int n = 0;
  for (const auto& t : h.Trace()) n += t.find(text) != std::string::npos;
  return n;
}

TEST(HostModel, PlayWithModeOneEndsWithAHeldEvent) {
  Host h(ProbeConfig());
  ASSERT_TRUE(h.Ok());
  h.SetTrace(true);
  h.At(0, [&] { h.OpenCall("a", "100", "Probe Scenario", ""); });
  h.At(1000, [&] { h.SendEvent("a", host::kProbeRun, ProbeOp(9, {1, 1}, "101,102,103")); });
  h.At(1100, [&] { h.SendEvent("a", host::kProbeRun, ProbeOp(9, {1, 0}, "104")); });
  h.RunUntil(3900);
  EXPECT_EQ(Count(h, "event 0x10030003"), 0) << "three items of a second each are still playing";
  h.RunUntil(4100);
  EXPECT_EQ(Count(h, "event 0x10030003"), 1);
  h.RunUntil(10000);
  EXPECT_EQ(Count(h, "event 0x10030003"), 1) << "a play with mode 0 ends without one";
  EXPECT_EQ(h.HeardText("a"), UTF8("один два три / четыре"));
}

TEST(HostModel, TimersFireInVirtualTimeUntilKilled) {
  Host h(ProbeConfig());
  h.SetTrace(true);
  h.At(0, [&] { h.OpenCall("a", "100", "Probe Scenario", ""); });
  h.At(0, [&] { h.SendEvent("a", host::kProbeRun, ProbeOp(22, {1000, 1})); });  // periodic, id 1
  h.At(0, [&] { h.SendEvent("a", host::kProbeRun, ProbeOp(22, {2500, 0})); });  // one-shot, id 2
  h.At(5500, [&] { h.SendEvent("a", host::kProbeRun, ProbeOp(23, {1})); });
  h.RunUntil(600000);  // ten virtual minutes
  EXPECT_EQ(Count(h, "event 0x10020001"), 6) << "five periodic ticks and one one-shot";
}

TEST(HostModel, MakeCallIsPendingThenCompletes) {
  HostConfig c = ProbeConfig();
  c.callees["200"] = Callee{Callee::NoFreeLines};
  c.callees["250"] = Callee{Callee::Engaged};
  c.callees["300"] = Callee{Callee::Answers, 1500, 2000};
  Host h(c);
  h.SetTrace(true);
  h.At(0, [&] { h.OpenCall("a", "100", "Probe Scenario", ""); });
  h.At(100, [&] { h.SendEvent("a", host::kProbeRun, ProbeOp(13, {1, -1}, "200")); });
  h.At(2000, [&] { h.SendEvent("a", host::kProbeRun, ProbeOp(13, {1, -1}, "250")); });
  h.At(5000, [&] { h.SendEvent("a", host::kProbeRun, ProbeOp(13, {1, -1}, "300")); });
  h.RunUntil(20000);
  EXPECT_EQ(Count(h, "event 0x1003000D"), 3);
  EXPECT_EQ(Count(h, "event 0x10030007"), 1) << "only the call that got a line dials";
  EXPECT_EQ(Count(h, "event 0x1003000A"), 1);
  EXPECT_EQ(Count(h, "event 0x10030005"), 1) << "the callee hangs up after talking";
}

TEST(HostModel, RedirectReachesTheTargetAndItsConfirmationTheSender) {
  HostConfig c = ProbeConfig();
  c.redirectTargets = {{7, 1}};
  c.redirectScenario[7] = "Probe Scenario";
  Host h(c);
  h.SetTrace(true);
  h.At(0, [&] { h.OpenCall("a", "100", "Probe Scenario", ""); });
  h.At(100, [&] { h.SendEvent("a", host::kProbeRun, ProbeOp(32, {})); });                  // list
  h.At(200, [&] { h.SendEvent("a", host::kProbeRun, ProbeOp(33, {1, 7, 1, 0, 0, 1})); });  // redirect
  h.At(300, [&] { h.SendEvent("a>2", host::kProbeRun, ProbeOp(34, {1, 1})); });            // confirm id 1
  h.RunUntil(1000);
  EXPECT_EQ(Count(h, "event 0x10010002 to session 1"), 1);
  EXPECT_EQ(Count(h, "event 0x10010004 to session 2"), 1);
  EXPECT_EQ(Count(h, "event 0x10010003 to session 1"), 1);
}

// The probe's result records give the place each call got: the first
// `capacity` calls are admitted (place 0), the others wait behind them.
TEST(HostModel, QueueAdmitsUpToItsCapacity) {
  HostConfig c = ProbeConfig();
  c.queueCapacity = 1;
  Host h(c);
  h.At(0, [&] {
    h.OpenCall("a", "100", "Probe Scenario", "");
    h.OpenCall("b", "101", "Probe Scenario", "");
    h.OpenCall("c", "102", "Probe Scenario", "");
  });
  for (const char* name : {"a", "b", "c"})
    h.At(10, [&h, name] { h.SendEvent(name, host::kProbeRun, ProbeOp(25, {10, 1})); });
  h.At(20, [&] { h.SendEvent("a", host::kProbeRun, ProbeOp(27, {10, 1})); });  // a leaves
  h.At(30, [&] { h.SendEvent("c", host::kProbeRun, ProbeOp(26, {10})); });
  h.RunUntil(100);
  auto place = [&](const std::string& name, std::size_t i) {
    const auto r = h.ProbeResults(name);
    return i < r.size() && r[i].result == kOk ? r[i].out1 : -1;
  };
  EXPECT_EQ(place("a", 0), 0) << "admitted";
  EXPECT_EQ(place("b", 0), 1) << "first behind the capacity";
  EXPECT_EQ(place("c", 0), 2);
  EXPECT_EQ(place("c", 1), 1) << "one place up once a left";
}

// Real time, as for the product DLL: the clock is the system's.
TEST(HostModel, RealTimeRunsOnTheSystemClock) {
  HostConfig c = ProbeConfig();
  c.virtualTime = false;
  const auto start = std::chrono::steady_clock::now();  // the host's clock starts when it is made
  Host h(c);
  ASSERT_TRUE(h.Ok());
  h.SetTrace(true);
  h.At(0, [&] {
    h.OpenCall("a", "100", "Probe Scenario", "");
    h.SendEvent("a", host::kProbeRun, ProbeOp(22, {100, 1}));
  });
  h.RunUntil(450);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));
  EXPECT_GE(Count(h, "event 0x10020001"), 2);
  EXPECT_LE(Count(h, "event 0x10020001"), 5);
}

TEST(HostModel, SessionInfoThroughTheExport) {
  Host h(ProbeConfig());
  h.At(0, [&] { h.OpenCall("a", "100", "Probe Scenario", ""); });
  h.RunUntil(10);
  EXPECT_NE(h.SessionInfo("a").find("SessionACT=1"), std::string::npos);
}

TEST(TariffStandIn, GrantFixCloseAndTheBalanceNeverBelowZero) {
  TariffService t;
  t.AddAccount(Account{"1234", 15000});  // 1.5000
  t.AddRate(Rate{"7", 6000, 30});        // 0.6000 a minute
  Bytes open = Record(271);
  t.Answer(tar::kOpenSession, open, 0);
  const int64_t session = I64(open.data(), tar::kSession);
  Bytes auth = Record(133 + 8);
  SetI64(auth.data(), tar::kSession, session);
  SetU32(auth.data(), tar::kAuthCredLength, 8);
  SetU32(auth.data(), tar::kAuthCredOffset, 133);
  PutText(auth.data(), 133, 8, "1234");
  EXPECT_EQ(t.Answer(tar::kAuthorize, auth, 0), 0);
  Bytes mtr = Record(1328);
  SetI64(mtr.data(), tar::kSession, session);
  PutText(mtr.data(), tar::kMtrNumber, 69, "74951234567");
  EXPECT_EQ(t.Answer(tar::kCreateMTRService, mtr, 0), 0);
  EXPECT_EQ(I32(mtr.data(), tar::kMtrAmount), 150) << "1.5 at 0.6 a minute is 150 s";
  EXPECT_EQ(I32(mtr.data(), tar::kMtrFixPeriod), 30);
  const int32_t service = I32(mtr.data(), tar::kMtrServiceId);
  Bytes fix = Record(1146);
  SetI64(fix.data(), tar::kSession, session);
  SetI32(fix.data(), tar::kFixServiceId, service);
  SetI32(fix.data(), tar::kFixSeconds, 61);
  t.Answer(tar::kFixService, fix, 0);
  EXPECT_EQ(t.AccountByPin("1234")->balance, 15000 - 6100) << "61 s cost 0.6100, rounded up";
  Bytes close = Record(1270);
  SetI64(close.data(), tar::kSession, session);
  SetI32(close.data(), tar::kCloseServiceId, service);
  SetI32(close.data(), tar::kCloseSeconds, 400);  // longer than the money lasts
  t.Answer(tar::kCloseService, close, 0);
  EXPECT_EQ(t.AccountByPin("1234")->balance, 0);
  EXPECT_EQ(I64(close.data(), tar::kClosePayment), 15000);
  EXPECT_EQ(t.Services()[0].secondsBilled, 400);
  Bytes closeSession = Record(1093);
  SetI64(closeSession.data(), tar::kSession, session);
  t.Answer(tar::kCloseSession, closeSession, 0);
  EXPECT_TRUE(t.CheckInvariants().empty());
  EXPECT_EQ(TariffService::Charge(1, 6000), 100);
  EXPECT_EQ(TariffService::Charge(0, 6000), 0);
}

TEST(TariffStandIn, WrongPinAndRefusals) {
  TariffService t;
  t.AddAccount(Account{"1111", 10000});
  Account blocked{"2222", 10000};
  blocked.refusal = -13;
  t.AddAccount(blocked);
  Bytes open = Record(271);
  t.Answer(tar::kOpenSession, open, 0);
  auto authorize = [&](const std::string& pin) {
    Bytes a = Record(133 + 8);
    SetI64(a.data(), tar::kSession, I64(open.data(), tar::kSession));
    SetU32(a.data(), tar::kAuthCredLength, 8);
    SetU32(a.data(), tar::kAuthCredOffset, 133);
    PutText(a.data(), 133, 8, pin);
    t.Answer(tar::kAuthorize, a, 0);
    return std::pair{I32(a.data(), tar::kFailed), I32(a.data(), tar::kResult)};
  };
  EXPECT_EQ(authorize("9999"), (std::pair{1, -1}));
  EXPECT_EQ(authorize("2222"), (std::pair{1, -13}));
  EXPECT_EQ(authorize("1111"), (std::pair{0, 0}));
  EXPECT_FALSE(t.CheckInvariants().empty()) << "the tariff session was never closed";
}

const char* kScript =
    "plugin test\nscenario \"Probe Scenario\"\ncatalog voices.catalog\ntrace on\n"
    "at 0\ncall a from 100\nat 1\nprobe a 9 1 1 text=101,102\nat 4\nprobe a 2 1\nrun 5\n";

TEST(Scripts, SameScriptSameOutput) {
  ScriptOptions o;
  o.pluginDir = platform::ProgramDirectory();
  o.examplesDir = Examples();
  const auto first = RunScript(kScript, o), second = RunScript(kScript, o);
  EXPECT_TRUE(first.failures.empty());
  EXPECT_EQ(first.output, second.output);
  EXPECT_NE(first.output.find(UTF8("play to a: один два")), std::string::npos) << first.output;
}

// Streamed, the output is the kept one, piece by piece, with a script's own
// trace left out unless the trace is asked: a log of several pieces.
TEST(Scripts, StreamedOutputIsTheKeptOneWithTheTraceOnlyWhenAsked) {
  constexpr int kCalls = 600;  // more than two megabytes of log
  std::ostringstream text;
  text << "catalog voices.catalog\nrate 7 1.00 fix 30\ncallee 74950008888 answers 2\ntrace on\n";
  for (int i = 0; i < kCalls; ++i) text << "account " << 100000 + i << " 1000.00\n";
  text << "at 0\n";
  for (int i = 0; i < kCalls; ++i)
    text << "call c" << i << " from " << 4950000000LL + i
         << " params \"DBIndex=0|Language=1|RepeatCount=2|MaxPINErrors=3|DefaultTO=30|FirstPINTO=30|EnterPINTO=30|"
            "NumberTO=30\"\nafter-prompt c"
         << i << " none\nafter-prompt c" << i << " press " << 100000 + i << "#\nafter-prompt c" << i
         << " press 74950008888#\n";
  text << "at 90\n";
  for (int i = 0; i < kCalls; ++i) text << "hangup c" << i << "\n";
  ScriptOptions o;
  o.pluginDir = platform::ProgramDirectory();
  o.examplesDir = Examples();
  const ScriptResult kept = RunScript(text.str(), o);
  ASSERT_TRUE(kept.failures.empty()) << kept.failures[0];
  ASSERT_GT(kept.output.find("Trace:\n"), std::size_t{2} << 20) << "a log of fewer than three pieces";
  auto streamed = [&](bool trace) {
    std::FILE* f = std::tmpfile();
    o.stream = f;
    o.trace = trace;
    const ScriptResult r = RunScript(text.str(), o);
    EXPECT_TRUE(r.output.empty());
    std::string out(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    std::fclose(f);
    return out;
  };
  const auto [before, after] = AroundTrace(kept.output);
  EXPECT_TRUE(streamed(false) == std::string(before) + std::string(after)) << "streamed without the trace";
  EXPECT_TRUE(streamed(true) == kept.output) << "streamed with the trace";
}

#if defined(__linux__)
int ProcessorsOfThisThread() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : -1;
}

// A whole call with the host and the worker on one processor prints what it
// prints on all of them, and the processors come back when the host ends.
TEST(Scripts, OnOneProcessorTheSameRunAndTheProcessorsComeBack) {
  std::ifstream in(Examples() + "calls/hangup-in-talk.call", std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  ScriptOptions o;
  o.pluginDir = platform::ProgramDirectory();
  o.examplesDir = Examples();
  o.trace = true;
  const int before = ProcessorsOfThisThread();
  o.onHostThread = false;
  const auto free = RunScript(text.str(), o);
  o.oneProcessor = true;
  const auto one = RunScript(text.str(), o);
  EXPECT_TRUE(one.failures.empty());
  EXPECT_EQ(one.output, free.output);
  EXPECT_EQ(ProcessorsOfThisThread(), before);
  {
    HostConfig c = ProbeConfig();
    c.oneProcessor = true;
    Host h(c);
    ASSERT_TRUE(h.Ok());
    EXPECT_EQ(ProcessorsOfThisThread(), 1);
  }
  EXPECT_EQ(ProcessorsOfThisThread(), before);
}
#endif

TEST(Scripts, AssertionsFailWhenTheyShould) {
  ScriptOptions o;
  o.pluginDir = platform::ProgramDirectory();
  o.examplesDir = Examples();
  const auto r = RunScript(std::string(kScript) + UTF8("expect heard a \"три\"\n") +
                               "expect ended a\nexpect log \"nothing like this\"\nexpect billed 123 5\n" +
                               UTF8("expect heard a \"один два\"\n"),
                           o);
  ASSERT_EQ(r.failures.size(), 4u);
  EXPECT_NE(r.failures[0].find("did not hear"), std::string::npos);
  const auto bad = RunScript("frobnicate\n", o);
  EXPECT_FALSE(bad.parsed);
}

ScriptResult RunProbeScript(const std::string& body) {
  ScriptOptions o;
  o.pluginDir = platform::ProgramDirectory();
  o.examplesDir = Examples();
  return RunScript("plugin test\nscenario \"Probe Scenario\"\n" + body, o);
}

bool FailureHolds(const ScriptResult& r, const std::string& text) {
  for (const auto& f : r.failures)
    if (f.find(text) != std::string::npos) return true;
  return false;
}

// A session that ends with a leg of its call still up or a timer still
// running leaves a FAILED line for each; released and killed, nothing.
TEST(Leaks, EveryLegAndTimerLeftBehindIsAFailure) {
  const std::string call = "at 0\ncall a from 100\nat 1\nprobe a 22 1000 1\nprobe a 22 500000 0\n";
  auto r = RunProbeScript(call + "at 5\nclose a\nrun 10\n");
  EXPECT_TRUE(FailureHolds(r, "leak: timer 1 of session 1 (1000 ms, periodic) still running when its session ended"));
  EXPECT_TRUE(FailureHolds(r, "leak: timer 2 of session 1 (500000 ms) still running"));
  EXPECT_TRUE(FailureHolds(r, "leak: call leg 1 (a) of session 1 never released"));
  EXPECT_EQ(r.failures.size(), 3u);
  r = RunProbeScript(call + "at 2\nprobe a 23 1\nprobe a 23 2\nprobe a 2 1\nat 5\nclose a\nrun 10\n");
  EXPECT_TRUE(r.failures.empty()) << r.failures[0];
  // A leg whose caller hung up is the host's to end.
  r = RunProbeScript(call + "at 2\nprobe a 23 1\nprobe a 23 2\nhangup a\nat 5\nclose a\nrun 10\n");
  EXPECT_TRUE(r.failures.empty()) << r.failures[0];
  // A known leak a script names must be there.
  r = RunProbeScript(call +
                     "at 5\nclose a\nrun 10\nexpect leak \"timer 1 \"\nexpect leak \"timer 2 \"\n"
                     "expect leak \"call leg 1\"\nexpect leak \"out leg\"\n");
  ASSERT_EQ(r.failures.size(), 1u);
  EXPECT_NE(r.failures[0].find("no leak holds \"out leg\""), std::string::npos) << r.failures[0];
}

// A session ends only its own legs: a release or disconnect it sends for
// another session's leg is refused, and that leg stays up for its owner.
TEST(HostModel, ASessionCannotEndTheLegOfAnother) {
  const auto r = RunProbeScript(
      "trace on\nat 0\ncall a from 100\ncall b from 200\nat 1\nprobe b 2 1\nprobe b 2 2\nat 2\nprobe a 2 1\n"
      "at 5\nclose a\nclose b\nrun 10\n"
      "expect trace \"command 0x20030001 of session 2: Release node=1 -> 1\"\n"
      "expect trace \"command 0x20030001 of session 2: Release node=2 -> 0\"\n"
      "expect trace \"command 0x20030001 of session 1: Release node=1 -> 0\"\n");
  EXPECT_TRUE(r.failures.empty()) << r.failures[0];
}

// A new call may come under the number of a session that has just ended:
// its events reach the new session, and each caller's state is his own.
TEST(Scripts, ANewCallUnderTheNumberOfOneThatEnded) {
  const auto r = RunProbeScript(
      "trace on\nat 0\ncall a from 100\nat 1\nprobe a 2 1\nclose a\nat 2\ncall b from 200 session 1\n"
      "at 3\nprobe b 2 2\nrun 5\nexpect ended a\nexpect open b\nexpect trace \"open session 1 of \\\"Probe "
      "Scenario\\\" for b\"\n"
      "expect trace \"Release node=2\"\n");
  EXPECT_TRUE(r.failures.empty()) << r.failures[0];
}

// A hang-up at the very end of a prompt gives the plug-in two events at
// once; whatever its worker thread does meanwhile, the output is the same on
// every run and in both ways of waiting for the plug-in.
TEST(Scripts, TwoEventsAtOnceTraceTheSameEveryRun) {
#if defined(_WIN32)
  const std::string path = std::string("Z:") + PINCALL_SOURCE_DIR + "/tests/hostsim/hangup-as-prompt-ends.call";
#else
  const std::string path = std::string(PINCALL_SOURCE_DIR) + "/tests/hostsim/hangup-as-prompt-ends.call";
#endif
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_FALSE(text.str().empty()) << path;
  ScriptOptions o;
  o.pluginDir = platform::ProgramDirectory();
  o.examplesDir = Examples();
  const auto first = RunScript(text.str(), o);
  ASSERT_TRUE(first.failures.empty()) << first.failures[0];
  for (int run = 1; run < 300; ++run) {
    o.messageByMessage = run % 2 == 1;
    const auto again = RunScript(text.str(), o);
    ASSERT_EQ(again.output, first.output) << "run " << run;
  }
}

}  // namespace

namespace {

// A host parameter given by name reaches the scenario as the one given by
// its number; an unknown name is a script error.
TEST(Scripts, HostParametersByNameOrNumber) {
  EXPECT_EQ(HostParameterNumber("FixPeriod"), 11);
  EXPECT_EQ(HostParameterNumber("ExtRedirectionTO"), 34);
  EXPECT_EQ(HostParameterNumber("0x0B"), 11);
  std::vector<std::string> outputs;
  for (const char* given : {"param FixPeriod 45\n", "param 11 45\n"}) {
    const auto r =
        RunProbeScript(std::string(given) +
                       "trace on\nat 0\ncall a from 100\nat 1\nprobe a 38 11 4\nprobe a 2 1\nat 5\nclose a\nrun 10\n");
    EXPECT_TRUE(r.failures.empty()) << given;
    outputs.push_back(r.output);
  }
  EXPECT_EQ(outputs[0], outputs[1]);
  const auto bad = RunProbeScript("param NoSuchParameter 1\n");
  EXPECT_FALSE(bad.parsed);
  EXPECT_TRUE(FailureHolds(bad, "unknown host parameter NoSuchParameter"));
}

// The table of the script format on hostsim's reference page is what the reader knows.
TEST(Scripts, ReferencePageTableIsTheScriptReference) {
  std::ostringstream reference;
  PrintScriptReference(reference);
  std::ifstream in(std::string(PINCALL_SOURCE_DIR) + "/docs/hostsim.md", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string page = text.str();
  const auto start = page.find("| line | meaning |");
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(page.substr(start, reference.str().size()), reference.str());
}

}  // namespace

namespace {

ScriptResult RunSampleScript(const std::string& body) {
  ScriptOptions o;
  o.pluginDir = platform::ProgramDirectory();
  o.examplesDir = Examples();
  return RunScript(
      "catalog voices.catalog\naccount 7391 10\nat 0\n"
      "call c from 4950000000 params \"Language=1\"\n" +
          body,
      o);
}

// A script is read as an operator writes it: "#" after press is the key,
// anywhere else after a blank a comment; a press that cannot be meant is an
// error of its line, not a silent no-op.
TEST(Scripts, PressTakesHashAndRefusesWhatCannotBeMeant) {
  // The PIN and then its "#" alone: the PIN is checked.
  const auto hash = RunSampleScript(
      "at 2\npress c 7391 # the PIN\nat 4\npress c #\nafter-prompt c press #\nrun 20\n"
      "expect log \"TarAuthorize()->OK\"\n");
  EXPECT_TRUE(hash.parsed);
  EXPECT_TRUE(hash.failures.empty()) << (hash.failures.empty() ? "" : hash.failures[0]);
  const struct {
    const char* line;
    const char* failure;
  } bad[] = {
      {"press c\n", "line 5: press without keys"},
      {"press c # no keys, only a comment?\n", ""},  // "#" is the key; the rest is a comment
      {"press nobody 1\n", "line 5: press for nobody, whom no call line of the script opens"},
      {"after-prompt nobody press 1\n", "line 5: press for nobody"},
      {"after-prompt c press\n", "line 5: press without keys"},
      {"press c 12x\n", "line 5: press: \"x\" is no key"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.line);
    const auto r = RunSampleScript(std::string(b.line) + "run 10\n");
    if (*b.failure) {
      EXPECT_FALSE(r.parsed);
      EXPECT_TRUE(FailureHolds(r, b.failure)) << (r.failures.empty() ? "no failure" : r.failures[0]);
    } else {
      EXPECT_TRUE(r.parsed);
      EXPECT_TRUE(r.failures.empty());
    }
  }
}

// Each line that cannot be read is an error of its line that says what was
// expected there, in words, never the name of a C++ exception; nothing runs.
TEST(Scripts, LineErrorsSayWhatWasExpected) {
  const struct {
    const char* line;
    const char* said;
  } cases[] = {
      {"calll c from 1", "unknown command \"calll\" (did you mean call?)"},
      {"frobnicate", "unknown command \"frobnicate\"; hostsim --script-reference lists the commands"},
      {"at soon", "a time in seconds was expected, not \"soon\""},
      {"at", "expected `at SECONDS`"},
      {"item-ms 12x", "a number was expected, not \"12x\""},
      {"account 1 ten", "an amount such as 1.50 was expected, not \"ten\""},
      {"account 1 1.00 colour red", "unknown account option \"colour\""},
      {"account 1 1.00 currency", "account: currency needs its value"},
      {"call d frm 1", "expected call NAME from NUMBER"},
      {"call d from 1 params", "call: params needs its value"},
      {"call d from 1 colour red", "unknown call option \"colour\""},
      {"callee 1 rings", "unknown callee behaviour \"rings\""},
      {"fault delay 5", "fault delay: an argument is missing"},
      {"fault explode", "unknown fault \"explode\""},
      {"virtual maybe", "expected virtual on or virtual off"},
      {"trace loud", "expected trace on, trace on ids or trace off"},
      {"param NoSuchParameter 1", "unknown host parameter NoSuchParameter"},
      {"expect heard c", "expected expect heard NAME \"WORDS\""},
      {"expect heard c \"\"", "an empty text always holds"},
      {"expect log", "expected expect log \"TEXT\""},
      {"expect billed 7495", "expected expect billed NUMBER SECONDS"},
      {"expect billed 7495 many", "a number was expected, not \"many\""},
      {"expect services", "expected expect services N"},
      {"expect silence", "unknown expectation \"silence\""},
      {"expect", "expected `expect log"},
      {"event c 0x10030002 i32@x=1", "a number was expected, not \"x\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto r = RunSampleScript(std::string(c.line) + "\nrun 10\n");
    EXPECT_FALSE(r.parsed);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].line, 5);
    EXPECT_NE(r.errors[0].message.find(c.said), std::string::npos) << r.errors[0].message;
    for (const char* name : {"stoll", "stod", "stoi", "stoul", "invalid_argument"})
      EXPECT_EQ(r.errors[0].message.find(name), std::string::npos) << r.errors[0].message;
    EXPECT_EQ(r.output, "") << "a script with an error ran";
  }
  EXPECT_EQ(FormatDiagnostic("a.call", {7, "what"}, true), "a.call:7: error: what");
  EXPECT_EQ(FormatDiagnostic("a.call", {7, "what"}, false), "a.call:7: warning: what");
}

// A catalogue that cannot be read leaves the words out, and the run goes on.
TEST(Scripts, AnUnreadableCatalogueIsAWarning) {
  ScriptOptions o;
  o.pluginDir = platform::ProgramDirectory();
  o.examplesDir = Examples();
  const auto r = RunScript("at 0\ncatalog no-such.catalog\ncall c from 1\nrun 5\n", o);
  EXPECT_TRUE(r.parsed);
  EXPECT_TRUE(r.failures.empty());
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0].line, 2);
  EXPECT_NE(r.warnings[0].message.find("cannot read the catalogue " + Examples() + "no-such.catalog"),
            std::string::npos);
  EXPECT_NE(r.output.find("What the callers heard:\n  10:00:00.000 c: "), std::string::npos) << r.output;
}

// The parameters of the run take the place of the script's in every call;
// a voice file elsewhere is named by its path from the program's folder.
TEST(Scripts, RunParamsTakeThePlaceOfTheScripts) {
  ScriptOptions o;
  o.params = {{"language", "2"}, {"Greeting", UTF8("Привет")}};
  std::set<std::string> files;
  EXPECT_EQ(RunParams("DBIndex=0\r\nLanguage=1\r\nLANGUAGE=3", "Default Scenario", o, files),
            "DBIndex=0\r\nlanguage=2\r\nlanguage=2\r\nGreeting=" + UTF8("Привет"));
  EXPECT_EQ(RunParams("", "Default Scenario", o, files), "language=2\r\nGreeting=" + UTF8("Привет"));
  EXPECT_EQ(files, std::set<std::string>{"Default Scenario"});
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(Examples()).lexically_normal();
  o.params.clear();
  o.voiceFile = (dir / "Default Scenario.vcs").string();
  const fs::path program = fs::weakly_canonical(fs::path(platform::ProgramDirectory()));
  const std::string expected = fs::relative(dir / "Default Scenario.vcs", program).string();
  files.clear();
  EXPECT_EQ(RunParams("VCSFileName=other", "Default Scenario", o, files), "VCSFileName=" + expected);
  // A folder: the file of the name the session gives, or of its scenario.
  o.voiceFile = dir.string();
  EXPECT_EQ(RunParams("", "Default Scenario", o, files), "VCSFileName=" + expected);
  EXPECT_EQ(RunParams("VCSFileName=voices", "Default Scenario", o, files),
            "VCSFileName=" + fs::relative(dir / "voices.vcs", program).string());
  EXPECT_EQ(files.count(expected), 1u);
}

// What the script gives the plug-in is in its code page: a name given in
// Cyrillic comes back in the log as it was written.
TEST(Scripts, TextsReachThePluginInItsCodePage) {
  ScriptOptions o;
  o.pluginDir = platform::ProgramDirectory();
  o.examplesDir = Examples();
  o.params = {{"VCSFileName", UTF8("Голос")}};
  const auto r =
      RunScript("at 0\ncall c from 1\nrun 5\nexpect log \"" + UTF8("Voice subsystem(Голос)->FAIL") + "\"\n", o);
  EXPECT_TRUE(r.failures.empty()) << r.output;
  const auto plain = RunScript(UTF8("at 0\ncall c from 1 params \"VCSFileName=Речь\"\nrun 5\n"), o);
  EXPECT_NE(plain.output.find(UTF8("Voice subsystem(Голос)->FAIL")), std::string::npos) << "--param wins";
}

// One record per service, as an operator reconciles them with his billing;
// the statistics count them by how the dial attempt ended.
TEST(Scripts, CallRecordsAndStatisticsOfKnownServices) {
  ScriptOptions o;
  o.pluginDir = platform::ProgramDirectory();
  o.examplesDir = Examples();
  o.callRecords = true;
  std::string script =
      "catalog voices.catalog\nparam AnswerTO 20\nrate 7 1.20\naccount 1111 10\n"
      "callee 74950000001 answers 2 talk 10\ncallee 74950000002 busy 2\ncallee 74950000003 noanswer\n"
      "callee 74950000004 badnumber\nat 0\n";
  const char* callers[] = {"ann", "\"smith, j\"", "cy", "dee"};
  for (int i = 0; i < 4; ++i)
    script += std::string("call ") + callers[i] + " from 49500" + std::to_string(i) +
              " params \"Language=1\"\nafter-prompt " + callers[i] + " press 1111#\nafter-prompt " + callers[i] +
              " press 7495000000" + std::to_string(i + 1) + "#\n";
  script += "call eve from 495009 params \"Language=1\"\nat 60\nrun 90\n";  // no number: no service
  const auto r = RunScript(script, o);
  ASSERT_TRUE(r.parsed);
  EXPECT_TRUE(r.failures.empty()) << r.failures[0];
  ASSERT_EQ(r.records.size(), 4u) << r.output;
  const struct {
    const char *caller, *from, *number, *ended;
  } want[] = {{"ann", "495000", "74950000001", "answered"},
              {"smith, j", "495001", "74950000002", "busy"},
              {"cy", "495002", "74950000003", "no answer"},
              {"dee", "495003", "74950000004", "bad number"}};
  std::map<std::string, CallRecord> byCaller;
  for (const auto& rec : r.records) byCaller[rec.caller] = rec;
  for (const auto& w : want) {
    SCOPED_TRACE(w.caller);
    ASSERT_EQ(byCaller.count(w.caller), 1u);
    const CallRecord& rec = byCaller[w.caller];
    EXPECT_EQ(rec.from, w.from);
    EXPECT_EQ(rec.number, w.number);
    EXPECT_EQ(rec.endReason, w.ended);
    EXPECT_GT(rec.grantedSeconds, 0);
  }
  const CallRecord& talked = byCaller["ann"];
  EXPECT_EQ(talked.talkSeconds, 10);
  EXPECT_GE(talked.billedSeconds, 9);
  EXPECT_EQ(talked.payment, TariffService::Charge(talked.billedSeconds, 12000));
  for (const char* silent : {"smith, j", "cy", "dee"}) EXPECT_EQ(byCaller[silent].billedSeconds, 0) << silent;

  std::ostringstream csv;
  WriteCallRecordsCsv(csv, r.records);
  const std::string text = csv.str();
  EXPECT_EQ(text.rfind("service,caller,from,number,granted,billed,payment,end reason\r\n", 0), 0u) << text;
  EXPECT_NE(text.find(",\"smith, j\",495001,74950000002,"), std::string::npos) << text;
  EXPECT_NE(text.find(",0,0.0000,bad number\r\n"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);

  // The statistics: the name, and its value at the end of the line.
  auto count = [&](const std::string& name) {
    const auto at = r.output.find("\n  " + name + "  ", r.output.find("Call statistics:\n"));
    if (at == std::string::npos) return std::string("(none)");
    const auto end = r.output.find('\n', at + 1);
    const std::string line = r.output.substr(at + 1, end - at - 1);
    return line.substr(line.find_last_of(' ') + 1);
  };
  EXPECT_EQ(count("calls"), "5");
  EXPECT_EQ(count("dial attempts"), "4");
  EXPECT_EQ(count("answered"), "1");
  EXPECT_EQ(count("busy"), "1");
  EXPECT_EQ(count("no answer"), "1");
  EXPECT_EQ(count("failed"), "1");
  EXPECT_EQ(count("  bad number"), "1");
  EXPECT_EQ(count("  line error"), "(none)") << "a reason that did not happen is not listed";
  EXPECT_EQ(count("talk seconds"), "10");
  EXPECT_EQ(count("billed seconds"), std::to_string(talked.billedSeconds));
}

}  // namespace

namespace {

std::string Source(const std::string& path) {
  std::ifstream in(std::string(PINCALL_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names a script may give host parameters are the plug-in's own: every
// setting it asks the host for, under its key, or, where it has none, a name
// of its own, at the number of the plug-in's settings row.
TEST(Scripts, HostParameterNamesAreThePluginsSettingsRows) {
  std::map<std::string, int> numbers;
  const std::string header = Source("scenario/scnSettings.h");
  const std::regex enumerator(R"(\b(hp\w+) = (\d+),)");
  for (auto it = std::sregex_iterator(header.begin(), header.end(), enumerator); it != std::sregex_iterator(); ++it)
    numbers[(*it)[1]] = std::stoi((*it)[2]);
  ASSERT_GE(numbers.size(), 20u);
  const std::string rows = Source("scenario/scnSettingNames.h");
  const std::regex row(R"re(\{(hp\w+), "(\w+)", (true|false), (true|false)\})re");
  std::map<int, std::string> asked;  // number -> key, "" for a parameter only the host answers
  for (auto it = std::sregex_iterator(rows.begin(), rows.end(), row); it != std::sregex_iterator(); ++it) {
    ASSERT_TRUE(numbers.count((*it)[1])) << (*it)[1];
    if ((*it)[4] == "true") asked[numbers.at((*it)[1])] = (*it)[3] == "true" ? "" : std::string((*it)[2]);
  }
  ASSERT_GE(asked.size(), 16u);
  std::map<int, std::string> named;
  for (const auto& p : HostParameterNames()) named[p.number] = p.name;
  EXPECT_EQ(named.size(), HostParameterNames().size()) << "one name a number";
  for (const auto& [number, key] : asked) {
    ASSERT_TRUE(named.count(number)) << "parameter " << number << " has no name in hostsim";
    if (!key.empty()) {
      EXPECT_EQ(named.at(number), key) << "parameter " << number;
    }
  }
  for (const auto& [number, name] : named)
    EXPECT_TRUE(asked.count(number)) << name << " is no parameter the plug-in asks for";
}

}  // namespace

namespace {

// Two callers at once: every line of the plug-in says whose session it is,
// the diagram notes the time of its steps, and a press is one line however
// the plug-in answered its keys.
TEST(Sequence, SeveralCallersNameTheSessionAndAPressStaysWhole) {
  ScriptOptions o;
  o.pluginDir = platform::ProgramDirectory();
  o.examplesDir = Examples();
  o.trace = true;
  const auto r = RunScript(
      "catalog voices.catalog\naccount 7391 10\naccount 5550 10\nat 0\n"
      "call anna from 4950000001 params \"Language=1\"\ncall boris from 4950000002 params \"Language=1\"\n"
      "at 3\npress anna 7391#\nat 3.1\npress boris 5550#\nrun 20\n",
      o);
  ASSERT_TRUE(r.failures.empty()) << r.failures[0];
  const std::string d = SequenceDiagram(r.output);
  std::istringstream in(d);
  int plugin = 0, presses = 0;
  for (std::string l; std::getline(in, l);) {
    const bool fromPlugin = l.rfind("    P->>", 0) == 0 || l.rfind("    Note over P: ", 0) == 0 ||
                            (l.rfind("    H->>P: ", 0) == 0 && l.find("opens a") == std::string::npos) ||
                            l.rfind("    T-->>P: ", 0) == 0;
    if (fromPlugin && l.find("session ") == std::string::npos) {
      ++plugin;
      EXPECT_TRUE(l.find(": [1] ") != std::string::npos || l.find(": [2] ") != std::string::npos) << l;
    }
    presses += l.find("->>H: presses") != std::string::npos;
  }
  EXPECT_GT(plugin, 10);
  EXPECT_EQ(presses, 2) << d;
  EXPECT_NE(d.find("C_anna->>H: presses 7391#35;\n    H->>P: [1] keys 7391#35;\n"), std::string::npos) << d;
  EXPECT_NE(d.find("C_boris->>H: presses 5550#35;\n    H->>P: [2] keys 5550#35;\n"), std::string::npos) << d;
  EXPECT_NE(d.find("    Note left of H: 10:00:03.000\n"), std::string::npos) << d;
  EXPECT_NE(d.find("    Note left of H: 10:00:03.100\n"), std::string::npos) << d;
}

}  // namespace
