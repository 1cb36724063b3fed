// "Default Scenario" through the exports: its defaults text, settings, start,
// states, debug text and processing log.
#include <cstring>
#include <functional>
#include <vector>

#include "itCommon.h"

using namespace host;
using namespace hs;

namespace it {
namespace {

// Display names in Windows-1251, written as bytes.
const std::string kCall = "\xC2\xFB\xE7\xEE\xE2";                                             // Вызов
const std::string kEnterPin = "\xC2\xE2\xEE\xE4 \xCF\xC8\xCD";                                // Ввод ПИН
const std::string kWaitNumber = "\xCE\xE6\xE8\xE4\xE0\xED\xE8\xE5 \xED\xEE\xEC\xE5\xF0\xE0";  // Ожидание номера

constexpr int32_t kCmdLog = 0x20010003, kCmdSetTimer = 0x20020001, kCmdKillTimer = 0x20020002,
                  kCmdDebugData = 0x2001000B;
// PIN probe result: result | error | state | state timer | tar session | tar service | type-ahead | number.
constexpr std::size_t kPinState = 12, kPinStateTimer = 16, kPinTypeAhead = 36, kPinTaken = 100;

// The text of a log command starts at byte 12 of its record and is read up to its zero byte, so
// pass only commands whose code is kCmdLog.
std::string LogText(const Command& c) { return reinterpret_cast<const char*>(&c.record[12]); }

// Tests pick a fixed session number themselves and use it both to drive the session and to filter
// the recorder's commands.
class DefaultScenario : public PluginTest {
 protected:
  // Opens the test door onto the scenario; returns the session number.
  int32_t Open(int32_t number, const std::string& params = "") {
    // The handle goes unchecked here, as callers work with the number they passed in. The
    // expectation is not fatal: a refused open is reported with its error code in hex and the test
    // runs on.
    uint32_t h = 0;
    int32_t err = -1;
    EXPECT_EQ(Api().autoOpenSession(&h, number, "Default Scenario Probe", params.c_str(), &Recorder::Callback, &err),
              kOk)
        << std::hex << err;
    return number;
  }
  // Takes the number of commands recorded before a step and returns what came after it, from any
  // session. The count must not exceed what is recorded now.
  std::vector<Command> After(std::size_t from) {
    auto all = rec.Commands();
    return std::vector<Command>(all.begin() + static_cast<long>(from), all.end());
  }
  std::vector<std::string> LogLines(int32_t session) {
    std::vector<std::string> out;
    for (const auto& c : rec.CommandsOf(session, kCmdLog)) out.push_back(LogText(c));
    return out;
  }
  // The size goes in as the room in the buffer and comes back as the size of the text.
  std::string Info(int32_t session) {
    char buf[2048];
    int32_t size = sizeof buf, err = -1;
    EXPECT_EQ(Api().autoGetSessionInfo(session, buf, &size, &err), kOk);
    return buf;
  }
};

// Each text export reports the size it needs, whatever the buffer: a host
// asks without one, allocates that much and gets the whole text.
TEST_F(DefaultScenario, EveryTextExportReportsTheSizeItNeeds) {
  // Only the session export needs an open session; the other two ask by scenario name.
  const int32_t session = Open(12);
  struct Export {
    const char* name;
    std::function<int32_t(char*, int32_t*, int32_t*)> ask;
  };
  const Export exports[] = {
      {"autoGetScenarioDefaults",
       [](char* b, int32_t* n, int32_t* e) {
         // This export takes an unsigned size while autoGetSessionInfo takes a signed one; the
         // cast lets one function type serve all three.
         return Api().autoGetScenarioDefaults("Default Scenario", b, reinterpret_cast<uint32_t*>(n), e);
       }},
      {"autoGetScenarioDebugData",
       [](char* b, int32_t* n, int32_t* e) {
         return Api().autoGetScenarioDebugData("Default Scenario", b, reinterpret_cast<uint32_t*>(n), e);
       }},
      {"autoGetSessionInfo",
       [&](char* b, int32_t* n, int32_t* e) { return Api().autoGetSessionInfo(session, b, n, e); }},
  };
  for (const Export& x : exports) {
    SCOPED_TRACE(x.name);
    // With no buffer and size 0 the call fails, yet still writes the needed size, which the steps
    // below build on.
    int32_t size = 0, err = -1;
    EXPECT_EQ(x.ask(nullptr, &size, &err), kFailed);
    EXPECT_EQ(err, kErrBadSize);
    const int32_t needed = size;
    ASSERT_GE(needed, 1);
    // Four spare bytes leave room for the larger-buffer step, and the '#' filling shows whether a
    // failed call wrote anything.
    std::vector<char> buf(static_cast<std::size_t>(needed) + 4, '#');
    // One byte short is the tightest case that must fail: if 100 bytes are needed, 99 is refused
    // and 100 comes back.
    size = needed - 1;
    EXPECT_EQ(x.ask(buf.data(), &size, &err), kFailed);
    EXPECT_EQ(size, needed) << "a short buffer";
    EXPECT_EQ(buf[0], '#') << "nothing written into a short buffer";
    size = needed;
    EXPECT_EQ(x.ask(buf.data(), &size, &err), kOk);
    EXPECT_EQ(err, kErrNone);
    EXPECT_EQ(size, needed);
    // The reported size includes the terminating zero.
    EXPECT_EQ(std::strlen(buf.data()) + 1, static_cast<std::size_t>(needed));
    // On success the size that comes back is that of the text, not the room offered.
    size = needed + 4;
    EXPECT_EQ(x.ask(buf.data(), &size, &err), kOk);
    EXPECT_EQ(size, needed) << "a larger buffer";
  }
}

// The whole text is compared, so the order of the keys and the CR LF after the last line count
// too.
TEST_F(DefaultScenario, DefaultsTextByteForByte) {
  char buf[512];
  uint32_t size = sizeof buf;
  int32_t err = -1;
  ASSERT_EQ(Api().autoGetScenarioDefaults("Default Scenario", buf, &size, &err), kOk);
  EXPECT_EQ(std::string(buf),
            "DBIndex=0\r\nLanguage=-1\r\nAutoServ0=0\r\nRepeatCount=2\r\nMaxPINErrors=3\r\nMaratory=0\r\n"
            "DefaultTO=30\r\nFirstPINTO=30\r\nEnterPINTO=30\r\nNumberTO=30\r\nExtRedirOnWrongPIN=0\r\n"
            "ExtRedirOnPinTO=0\r\nExtRedirectionTO=60\r\n");
}

struct SettingCase {
  const char* what;
  const char* params;
  int32_t number;
  int32_t size;       // the width it answers with
  // Because empty means "asked of the host", a row cannot expect an empty answer from the
  // scenario; in such rows the size is not checked.
  std::string bytes;  // the answered bytes; empty when the host is asked
};

class Settings : public DefaultScenario, public ::testing::WithParamInterface<SettingCase> {};

// Copies the integer's four bytes as they lie in memory, low byte first. The explicit length keeps
// zero bytes: 30000 is 0x7530 and gives 30 75 00 00.
std::string Le(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

TEST_P(Settings, AnsweredOrAskedOfTheHost) {
  const SettingCase& c = GetParam();
  Open(1, c.params);
  // Counted after the open, since the start itself asks the host for parameters and those must not
  // count as this question.
  const std::size_t before = rec.Commands().size();
  const auto res = RunOp(1, ProbeRun{112, {c.number, 64}});
  std::size_t asked = 0;
  for (const auto& command : After(before)) asked += command.code == cmd::kParameter;
  if (c.bytes.empty()) {
    EXPECT_EQ(asked, 1u) << "goes to the host";
    return;
  }
  EXPECT_EQ(asked, 0u) << "answered by the scenario";
  EXPECT_EQ(I32(res.data(), 8), c.size);
  // The answer lies at the offset where other operations return the type-ahead. It is built with a
  // length, not read as a C string, so that a zero byte such as the flag's compares properly.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&res[kPinTypeAhead]), c.bytes.size()), c.bytes);
}

// Time-outs are given in seconds and answered in milliseconds, so 45 becomes 45000; zero, negative
// or non-numeric text falls back to 30000, while a blank or missing value goes to the host. A flag
// is one byte wide, so 256 (0x100) keeps only its low byte, 0. The key in lower case shows that
// case does not matter. The row names become test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Settings,
                         ::testing::Values(SettingCase{"timeout_zero", "DefaultTO=0", 1, 4, Le(30000)},
                                           SettingCase{"timeout_negative", "DefaultTO=-5", 1, 4, Le(30000)},
                                           SettingCase{"timeout_text", "NumberTO=abc", 3, 4, Le(30000)},
                                           SettingCase{"timeout_seconds", "FirstPINTO=45", 2, 4, Le(45000)},
                                           SettingCase{"timeout_leading_blanks", "EnterPINTO=  7", 4, 4, Le(7000)},
                                           SettingCase{"timeout_blank_asks_host", "DefaultTO=  ", 1, 0, ""},
                                           SettingCase{"timeout_missing_asks_host", "", 1, 0, ""},
                                           SettingCase{"flag_256_is_byte_0", "ExtRedirOnWrongPIN=256", 32, 1,
                                                       std::string(1, '\0')},
                                           SettingCase{"flag_1", "extredironpinto=1", 33, 1, std::string(1, '\1')},
                                           SettingCase{"db_index_missing_is_minus_one", "", 7, 4, Le(-1)},
                                           SettingCase{"db_index_text_is_minus_one", "DBIndex=x", 7, 4, Le(-1)},
                                           SettingCase{"language_missing_is_minus_one", "", 9, 4, Le(-1)},
                                           SettingCase{"repeat_count_text_is_zero", "RepeatCount=abc", 17, 4, Le(0)},
                                           SettingCase{"maratory_keeps_its_sign", "Maratory=-5000", 23, 4, Le(-5000)},
                                           SettingCase{"aon_text", "AON=4951234567", 8, 10, "4951234567"},
                                           SettingCase{"host_only_number", "", 11, 0, ""}),
                         [](const auto& row) { return std::string(row.param.what); });

TEST_F(DefaultScenario, StartLoadsVoicesThenTheTickTimerThenTheSettings) {
  char defaults[512];
  uint32_t size = sizeof defaults;
  Api().autoGetScenarioDefaults("Default Scenario", defaults, &size, nullptr);
  // Opening with the scenario's own defaults makes DefaultTO=30, which gives the 30000 ms timer
  // expected below.
  Open(2, defaults);
  std::vector<std::string> seq;
  // In the timer record byte 4 is the periodic flag and the interval follows at byte 5.
  for (const auto& c : rec.CommandsOf(2, kCmdSetTimer))
    seq.push_back("timer " + std::to_string(U32(c.record.data(), 5)) + (c.record[4] ? " periodic" : ""));
  ASSERT_EQ(seq.size(), 2u);
  EXPECT_EQ(seq[0], "timer 1000 periodic");
  EXPECT_EQ(seq[1], "timer 30000") << "the state timer of DefaultTO comes last";
  // Only the numbers no line answers reach the host: 11 to 14.
  std::vector<int32_t> asked;
  for (const auto& c : rec.CommandsOf(2, cmd::kParameter)) asked.push_back(I32(c.record.data(), 4));
  EXPECT_EQ(asked, (std::vector<int32_t>{11, 12, 13, 14}));
  EXPECT_TRUE(rec.CommandsOf(2, kCmdLog).empty()) << "no state change at start";
  EXPECT_NE(Info(2).find("State=" + kCall), std::string::npos);
}

TEST_F(DefaultScenario, MissingVoiceFileFailsTheStart) {
  // Starts at a non-zero value so that the zero expected below proves the failed open cleared it.
  uint32_t h = 7;
  int32_t err = -1;
  EXPECT_EQ(Api().autoOpenSession(&h, 3, "Default Scenario", "VCSFileName=nothing here", &Recorder::Callback, &err),
            kFailed);
  EXPECT_EQ(err, 0x5000001);
  EXPECT_EQ(h, 0u);
  ASSERT_EQ(LogLines(3).size(), 1u);
  EXPECT_EQ(LogLines(3)[0], "[Ses=3] Voice subsystem(nothing here)->FAIL(Error=0x5000001)");
  // The voices load before any timer is set, so a failure there leaves no timer behind, and no
  // closed command is sent either.
  EXPECT_TRUE(rec.CommandsOf(3, kCmdSetTimer).empty());
  EXPECT_TRUE(rec.CommandsOf(3, cmd::kClosed).empty());
}

TEST_F(DefaultScenario, RefusedTimerFailsTheStart) {
  // Refuses just the timer command, with error 0x77, and accepts the rest, so the start gets past
  // the voices and stops at its first timer.
  rec.SetAnswer([](const Command& c, void*, int32_t* err) {
    if (c.code != kCmdSetTimer) return kOk;
    const int32_t e = 0x77;
    std::memcpy(err, &e, 4);
    return kFailed;
  });
  uint32_t h = 7;
  int32_t err = -1;
  EXPECT_EQ(Api().autoOpenSession(&h, 4, "Default Scenario", "", &Recorder::Callback, &err), kFailed);
  // The recorder is a single shared instance, so the refusing answer is taken off as soon as the
  // open has returned.
  rec.SetAnswer(nullptr);
  // The host's own error code reaches the caller unchanged.
  EXPECT_EQ(err, 0x77);
  ASSERT_EQ(LogLines(4).size(), 1u);
  // With an outcome the detail's parentheses stand even when it is empty.
  EXPECT_EQ(LogLines(4)[0], "[Ses=4] Timers subsystem()->FAIL(Error=0x77)");
  EXPECT_TRUE(rec.CommandsOf(4, cmd::kParameter).size() <= 1u) << "no setting is read";
}

TEST_F(DefaultScenario, GotoWaitChoiceWithoutALastNumberEndsWaitingForANumber) {
  Open(5, "NumberTO=30");
  // Taken after the open, so the timers set by the start are left out of the list below.
  const std::size_t before = rec.Commands().size();
  // Asks for state 8 with a 5000 ms time-out; with no last number the session lands in state 20,
  // whose 30000 ms comes from NumberTO=30.
  const auto res = RunOp(5, ProbeRun{101, {8, 5000}});
  EXPECT_EQ(I32(res.data(), kPinState), 20);
  std::vector<uint32_t> timers;
  for (const auto& c : After(before))
    if (c.code == kCmdSetTimer) timers.push_back(U32(c.record.data(), 5));
  EXPECT_EQ(timers, (std::vector<uint32_t>{30000})) << "only the number time-out, not 5000";
  const auto lines = LogLines(5);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "[Ses=5] StateChange(State=\"" + kWaitNumber + "\")");
}

TEST_F(DefaultScenario, TypeAheadIsReplayedAcrossStateChanges) {
  Open(6, "NumberTO=30");
  // ssOpenPin takes no digits: they wait.
  RunOp(6, ProbeRun{104, {}, "12"});
  auto res = RunOp(6, ProbeRun{100, {7}});
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&res[kPinTypeAhead])), "12");
  // ssWaitNumber takes the first and moves to ssEnterNumber, which takes the rest.
  res = RunOp(6, ProbeRun{100, {20}});
  // State 20 takes "1" and passes to 21, which takes "2", so one operation empties the type-ahead
  // and leaves "12" as the number.
  EXPECT_EQ(I32(res.data(), kPinState), 21);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&res[kPinTaken])), "12") << "the typed number";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&res[kPinTypeAhead])), "");
}

TEST_F(DefaultScenario, LogPrefixCarriesTheSessionsIdentity) {
  Open(17);
  RunOp(17, ProbeRun{106, {0, 0, 0}, "Event"});
  // Sets node 3, out node 4, no service (-1) and, in the wide field, tariff session 5. A part that
  // is -1 drops out of the prefix, as the next identity shows for the out node and the tariff
  // session.
  RunOp(17, ProbeRun{102, {3, 4, 0, -1}, "", "", 5});
  RunOp(17, ProbeRun{106, {1, 1, 1}, "Event", "detail"});
  RunOp(17, ProbeRun{102, {3, -1, 1, 9}, "", "", -1});
  // Has an outcome but no detail, so the line shows empty parentheses; the first event has neither
  // and shows none.
  RunOp(17, ProbeRun{106, {1, 0, 0}, "Event"});
  const auto lines = LogLines(17);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[Ses=17] Event");
  EXPECT_EQ(lines[1], "[Node=3,Ses=17,tarID=5,outNode=4] Event(detail)->OK(A=1) //note");
  EXPECT_EQ(lines[2], "[Node=3,Ses=17,svcID=9] Event()->OK");
}

TEST_F(DefaultScenario, ReplyLinesPrintCodesAndUnsignedProcessingTimes) {
  Open(8);
  // The processing time -1 prints as unsigned 4294967295, while the code -8 prints signed and
  // again as its 32-bit hex pattern.
  RunOp(8, ProbeRun{107, {-1, -8}, "TarAuthorize"});
  RunOp(8, ProbeRun{108, {40}, "TarCreateMTRService", "Number=\"7495\""});
  const auto lines = LogLines(8);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[Ses=8] TarAuthorize()->FAIL(Code=-8(0xFFFFFFF8)) //ProcTime=4294967295");
  EXPECT_EQ(lines[1], "[Ses=8] TarCreateMTRService(Number=\"7495\")->OK(Amount=5) //ProcTime=40");
}

TEST_F(DefaultScenario, DebugTextMasksThePin) {
  Open(9);
  std::string info = Info(9);
  // The PIN and the current number have no line at all until they are set, whereas the nodes are
  // listed as -1.
  EXPECT_EQ(info.find("PIN="), std::string::npos);
  EXPECT_EQ(info.find("CURNUMBER="), std::string::npos);
  EXPECT_NE(info.find("CALL_NODE=-1\r\nOUT_NODE=-1"), std::string::npos) << info;
  RunOp(9, ProbeRun{103, {}, "7391", "84951234567"});
  info = Info(9);
  EXPECT_NE(info.find("\r\nPIN=****\r\n"), std::string::npos) << info;
  EXPECT_NE(info.find("CURNUMBER=84951234567"), std::string::npos);
  EXPECT_EQ(info.find("7391"), std::string::npos) << "the PIN never in clear";
  // The first 25 characters are exactly this text, so the scenario's name must open the debug
  // text.
  EXPECT_EQ(info.substr(0, 25), "Scenario=Default Scenario");
}

TEST_F(DefaultScenario, DebugDataOnlyOnARealChange) {
  Open(10);
  // Leaves out what the start sent, so only the move to the same state is counted.
  const std::size_t before = rec.Commands().size();
  RunOp(10, ProbeRun{100, {1}});  // the state it is in
  std::size_t sent = 0, logs = 0;
  for (const auto& c : After(before)) {
    sent += c.code == kCmdDebugData;
    logs += c.code == kCmdLog;
  }
  EXPECT_EQ(sent, 0u);
  EXPECT_EQ(logs, 1u) << "still logged";
  RunOp(10, ProbeRun{100, {6}});
  const auto data = rec.CommandsOf(10, kCmdDebugData);
  ASSERT_EQ(data.size(), 1u);
  const std::string text(reinterpret_cast<const char*>(&data[0].record[4]));
  // The record's leading size counts its own four bytes, the text and the closing zero: a text of
  // 10 characters gives 15.
  EXPECT_EQ(U32(data[0].record.data(), 0), 4 + text.size() + 1);
  EXPECT_NE(text.find("State=" + kEnterPin), std::string::npos);
  // And on the host's request.
  uint8_t request[8] = {8};
  Send(10, 0x10010008, request);
  // Sending only queues the message, so the test waits for the answer. Two are expected: one from
  // the move to state 6 and one for this request.
  ASSERT_TRUE(rec.WaitFor([](const std::vector<Command>& cs) {
    int n = 0;
    for (const auto& c : cs) n += c.code == kCmdDebugData && c.session == 10;
    return n == 2;
  }));
}

// Re-entering the current state counts as a change: its debug data goes out.
TEST_F(DefaultScenario, ReenterStateCountsAsAChange) {
  Open(11);
  // Operation 109 enters state 1 anew and sends debug data, unlike operation 100 with the same
  // state, which sends none.
  RunOp(11, ProbeRun{109, {1}});
  EXPECT_EQ(rec.CommandsOf(11, kCmdDebugData).size(), 1u);
  EXPECT_EQ(I32(RunOp(11, ProbeRun{100, {1}}).data(), kPinState), 1);
}

}  // namespace
}  // namespace it
