// The PIN scenario's dialogue in the host emulator: the key table, the
// time-out table and the edge cases of the stretch up to a dialled number.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <tuple>

#include "tools/testhost/hostProbe.h"
#include "tools/wire/wireRecords.h"
#include "tools/hostsim/hsHost.h"
#include "tools/hostsim/hsScript.h"
#include "tests/common/testPaths.h"

using namespace hs;

#define UTF8(s) std::string(reinterpret_cast<const char*>(u8##s))

namespace {

std::string Examples() { return ExamplesDir(); }

const char* kParams =
    "DBIndex=0\r\nRepeatCount=2\r\nMaxPINErrors=3\r\nDefaultTO=30\r\nFirstPINTO=30\r\nEnterPINTO=30\r\nNumberTO=30\r\n";

Bytes ProbeOp(int32_t op, std::vector<int32_t> args, const std::string& text = "") {
  Bytes r = Record(host::kRunSize);
  SetI32(r.data(), host::kRunOp, op);
  for (std::size_t i = 0; i < args.size(); ++i) SetI32(r.data(), host::kRunArgs + 4 * i, args[i]);
  PutText(r.data(), host::kRunText1, 256, text);
  return r;
}

// A caller in a "Default Scenario Probe" session, admitted and waiting in the
// language menu, whose state tests may set.
class PinCall : public ::testing::Test {
 protected:
  void Start(const std::string& extra = "Language=-1") {
    HostConfig c;
    c.pluginPath = host::TestPluginPath();
    c.catalog = LoadCatalog(Examples() + "voices.catalog");
    c.intParameters = {{11, 60}, {12, 30}, {13, 60}, {14, 60}};
    host = std::make_unique<Host>(c);
    ASSERT_TRUE(host->Ok());
    host->SetTrace(true);
    host->Tariff().AddAccount(Account{"7391", 100000});
    // The test's own settings come first: the first line of a name wins.
    std::string params;
    for (char ch : extra) params += ch == '|' ? std::string("\r\n") : std::string(1, ch);
    params += "\r\n" + std::string(kParams);
    host->At(0, [this, params] { host->OpenCall("c", "4950000000", "Default Scenario Probe", params); });
    host->RunUntil(100);
  }
  void SetState(int32_t state) { Run(ProbeOp(100, {state})); }
  void Goto(int32_t state, int32_t ms) { Run(ProbeOp(101, {state, ms})); }
  void Run(Bytes op) {
    const int64_t at = host->Now();
    host->At(at, [this, op] { host->SendEvent("c", host::kProbeRun, op); });
    host->RunUntil(at + 1);
  }
  void Press(const std::string& keys) {
    const int64_t at = host->Now();
    host->At(at, [this, keys] { host->Press("c", keys); });
    host->RunUntil(at + 200 * static_cast<int64_t>(keys.size()) + 1);
  }
  void Wait(int64_t ms) { host->RunUntil(host->Now() + ms); }
  void Event(int32_t code, Bytes record) {
    const int64_t at = host->Now();
    host->At(at, [this, code, record] { host->SendEvent("c", code, record); });
    host->RunUntil(at + 1);
  }
  int Count(const std::string& text) {
    int n = 0;
    for (const auto& l : host->Log()) n += l.text.find(text) != std::string::npos;
    return n;
  }
  std::string Info() { return host->SessionInfo("c"); }
  std::string State() {
    const std::string info = Info();
    const auto at = info.find("State=");
    if (at == std::string::npos) return {};
    return info.substr(at + 6, info.find("\r\n", at) - at - 6);
  }
  bool Logged(const std::string& text) {
    for (const auto& l : host->Log())
      if (l.text.find(text) != std::string::npos) return true;
    return false;
  }
  std::unique_ptr<Host> host;
};

// State display names as the debug text shows them, in UTF-8.
const std::string kLanguage = UTF8("Выбор языка"), kWaitPin = UTF8("Ожидание ПИН"), kEnterPin = UTF8("Ввод ПИН"),
                  kOpenPin = UTF8("Открытие ПИН"), kWaitChoice = UTF8("Ожидание выбора"),
                  kWaitNumber = UTF8("Ожидание номера"), kEnterNumber = UTF8("Ввод номера"),
                  kCloseSession = UTF8("Закрытие сессии"), kCallHeld = UTF8("Вызов удержан"),
                  kDigitsBlocked = UTF8("Блокировка цифр"), kPrepareService = UTF8("Подготовка сервиса");

struct KeyCase {
  const char* what;
  int32_t state;
  const char* lastNumber;  // set before the state when not empty
  std::string key;
  std::string after;  // the state the key leads to
  std::string infoHas = {};
};

class KeyTable : public PinCall, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTable, KeyLeadsTo) {
  const KeyCase& k = GetParam();
  Start();
  if (k.lastNumber[0]) Run(ProbeOp(105, {}, k.lastNumber));
  SetState(k.state);
  Press(k.key);
  EXPECT_EQ(State(), k.after) << k.what;
  if (!k.infoHas.empty()) {
    EXPECT_NE(Info().find(k.infoHas), std::string::npos) << Info();
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, KeyTable,
    ::testing::Values(KeyCase{"language_defined", 4, "", "1", kWaitPin},
                      KeyCase{"language_undefined_ignored", 4, "", "9", kLanguage},
                      KeyCase{"first_pin_key_starts_entry", 5, "", "7", kEnterPin, "PIN=*\r\n"},
                      KeyCase{"pin_digits_add_up", 6, "", "73", kEnterPin, "PIN=**\r\n"},
                      KeyCase{"star_restarts_the_pin", 6, "", "7*", kWaitPin},
                      KeyCase{"hash_with_empty_pin_is_a_wrong_pin", 6, "", "#", kWaitPin},
                      KeyCase{"choice_1_does_nothing", 8, "123", "1", kWaitChoice},
                      KeyCase{"choice_3_new_number", 8, "123", "3", kWaitNumber},
                      // "0" asks for the announcement through ssWaitNumber; this account
                      // is not authorised, so the refusal returns to the menu.
                      KeyCase{"choice_0_asks_for_the_announcement", 8, "123", "0", kWaitChoice},
                      KeyCase{"first_number_key_starts_entry", 20, "", "5", kEnterNumber, "CURNUMBER=5"},
                      KeyCase{"number_star_restarts", 21, "", "5*", kWaitNumber},
                      KeyCase{"pin_check_takes_no_keys", 7, "", "5", kOpenPin},
                      KeyCase{"key_interrupts_the_announcement", 50, "", "5", kEnterNumber, "CURNUMBER=5"},
                      KeyCase{"zero_ignored_in_the_announcement", 50, "", "0", kPrepareService}),
    [](const auto& row) { return std::string(row.param.what); });

TEST_F(PinCall, RedialIsThreeThenTheLastNumberAndHash) {
  Start();
  Run(ProbeOp(105, {}, "123"));
  SetState(8);
  Press("2");
  EXPECT_TRUE(Logged(UTF8("StateChange(State=\"Тарификация\")"))) << "123# was typed for the caller";
  bool converted = false;
  for (const auto& t : host->Trace()) converted |= t.find("command 0x20040019") != std::string::npos;
  EXPECT_TRUE(converted);
  EXPECT_TRUE(Logged("TarCreateMTRService(Number=\"123\")->FAIL")) << "no rate for 123";
}

TEST_F(PinCall, ZeroWithAutoServ0IsAnOrdinaryDigit) {
  Start("Language=-1|AutoServ0=1");
  SetState(20);
  Press("0");
  EXPECT_EQ(State(), kEnterNumber);
  EXPECT_NE(Info().find("CURNUMBER=0"), std::string::npos);
}

// "#" with no PIN digits is a wrong PIN that asks the tariff service nothing,
// and the log says so instead of showing a refusal that never came.
TEST_F(PinCall, HashWithoutPinDigitsSendsNothingAndSaysSo) {
  Start();
  SetState(6);
  Press("#");
  EXPECT_EQ(State(), kWaitPin);
  EXPECT_EQ(Count("TarAuthorize(PIN empty)->NOT SENT"), 1);
  EXPECT_EQ(Count("TarAuthorize()->FAIL"), 0);
  for (const auto& t : host->Trace()) EXPECT_EQ(t.find("command 0x20040014"), std::string::npos) << t;
}

struct TimeoutCase {
  const char* what;
  int32_t state;
  std::string logged;  // empty: no line expected
  std::string after;   // empty: the session ended
};

class TimeoutTable : public PinCall, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(TimeoutTable, TimeOutLeadsTo) {
  const TimeoutCase& t = GetParam();
  Start();
  Goto(t.state, 500);
  const std::size_t logs = host->Log().size();
  Wait(700);
  bool found = t.logged.empty();
  for (std::size_t i = logs; i < host->Log().size(); ++i)
    found |= host->Log()[i].text.find(t.logged) != std::string::npos;
  EXPECT_TRUE(found) << t.what << ": " << t.logged;
  if (t.after.empty()) {
    EXPECT_TRUE(host->Ended("c")) << t.what;
  } else {
    EXPECT_EQ(State(), t.after) << t.what;
  }
}

INSTANTIATE_TEST_SUITE_P(States, TimeoutTable,
                         ::testing::Values(TimeoutCase{"language_repeats", 4, "DTMFTimeout", kLanguage},
                                           TimeoutCase{"pin_prompt_repeats", 5, "DTMFTimeout", kWaitPin},
                                           TimeoutCase{"pin_entry_submits", 6, "TarAuthorize(PIN empty)->NOT SENT",
                                                       kWaitPin},
                                           TimeoutCase{"pin_check_waits", 7, "TarTimeout", kOpenPin},
                                           TimeoutCase{"number_prompt_repeats", 20, "DTMFTimeout", kWaitNumber},
                                           TimeoutCase{"announcement_back_to_menu", 50, "", kWaitNumber},
                                           TimeoutCase{"digits_blocked_starts_the_dialogue", 3, "", kLanguage},
                                           TimeoutCase{"farewell_ends", 100, "", ""},
                                           TimeoutCase{"tariff_close_given_up", 103, "TarTimeout", ""}),
                         [](const auto& row) { return std::string(row.param.what); });

TEST_F(PinCall, RepeatCounterIsOneForAllPrompts) {
  // Two menu time-outs, then "3": one number time-out is left before the end.
  // (A preset language starts the dialogue with the counter at 0.)
  Start("Language=1|DefaultTO=1|NumberTO=1");
  Run(ProbeOp(105, {}, "123"));
  Goto(8, 1000);
  const std::string menu = UTF8("StateChange(State=\"Ожидание выбора\")");
  for (int i = 0; i < 100 && Count(menu) < 3; ++i) Wait(100);
  ASSERT_EQ(Count(menu), 3) << "the menu and two repetitions";
  const int before = Count("DTMFTimeout");
  Press("3");
  EXPECT_EQ(State(), kWaitNumber);
  for (int i = 0; i < 100 && State() == kWaitNumber; ++i) Wait(100);
  EXPECT_EQ(Count("DTMFTimeout") - before, 1) << "a single number time-out";
  EXPECT_TRUE(Logged(UTF8("StateChange(State=\"Закрытие сессии\")")));
}

// as the PIN: secret like the PIN typed at its prompt.
TEST_F(PinCall, PinDigitsTypedAheadAreSecretToo) {
  Start();
  SetState(7);
  Press("1357");
  Goto(5, 30000);
  EXPECT_EQ(State(), kEnterPin);
  EXPECT_NE(Info().find("PIN=****\r\n"), std::string::npos) << Info();
  const int64_t at = host->Now();
  host->At(at, [this] { host->HangUp("c"); });
  host->RunUntil(at + 100);
  EXPECT_TRUE(host->Ended("c"));
  EXPECT_TRUE(Logged("Digits dialed(DTMF=\"****\")"));
  for (const auto& l : host->Log()) EXPECT_EQ(l.text.find("1357"), std::string::npos) << l.text;
}

TEST_F(PinCall, UnknownTimerIsKilled) {
  Start();
  Bytes r = Record(12);
  SetI32(r.data(), 4, 4242);
  Event(0x10020001, r);
  bool killed = false;
  for (const auto& t : host->Trace()) killed |= t.find("KillTimer id=4242") != std::string::npos;
  EXPECT_TRUE(killed);
}

// Maratory through the whole arrival: a positive one is a fixed pause, a
// negative one waits for the caller number, small ones do not wait.
struct MaratoryCase {
  const char* what;
  int32_t maratory;
  bool numberKnown;
  int64_t numberAt;    // when the caller number arrives, -1 never
  int64_t dialogueAt;  // when the language menu starts, from the call node held
};

class Maratory : public ::testing::TestWithParam<MaratoryCase> {};

TEST_P(Maratory, TheServiceStartsWhenItShould) {
  const MaratoryCase& m = GetParam();
  HostConfig c;
  c.pluginPath = host::TestPluginPath();
  c.intParameters = {{11, 60}, {12, 30}, {13, 60}, {14, 60}};
  Host h(c);
  h.SetTrace(true);
  std::string params = std::string(kParams) + "Language=-1\r\nMaratory=" + std::to_string(m.maratory) + "\r\n";
  if (m.numberKnown) params += "AON=4950000000\r\n";
  h.At(0, [&] { h.OpenCall("c", "4950000000", "Default Scenario", params); });
  if (m.numberAt >= 0)
    h.At(m.numberAt, [&] {
      Bytes r = Record(45);
      PutText(r.data(), 8, 37, "4951112233");
      h.SendEvent("c", 0x10030006, r);
    });
  if (m.dialogueAt > 100) {
    h.RunUntil(m.dialogueAt - 50);
    bool early = false;
    for (const auto& l : h.Log()) early |= l.text.find("GetCallHold") != std::string::npos;
    EXPECT_FALSE(early) << m.what << ": admitted too early";
  }
  h.RunUntil(m.dialogueAt + 50);
  bool admitted = false;
  for (const auto& l : h.Log()) admitted |= l.text.find("GetCallHold") != std::string::npos;
  EXPECT_TRUE(admitted) << m.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, Maratory,
                         ::testing::Values(MaratoryCase{"positive_pause_even_with_a_number", 5000, true, 1000, 5000},
                                           MaratoryCase{"negative_waits_for_the_number", -5000, false, 2000, 2000},
                                           MaratoryCase{"negative_at_most_its_length", -5000, false, -1, 5000},
                                           MaratoryCase{"negative_with_the_number_known", -5000, true, -1, 0},
                                           MaratoryCase{"small_positive_no_wait", 100, false, -1, 0},
                                           MaratoryCase{"small_negative_no_wait", -100, false, -1, 0}),
                         [](const auto& row) { return std::string(row.param.what); });

// A held call released with its tariff session already open blocks digits
// for the magnitude of a negative Maratory, not for the 49 days its bit
// pattern reads as unsigned. (The reply of a pending open starts the
// dialogue itself; the probe gives the call its open session.)
TEST(MaratoryHold, NegativeMaratoryPausesForItsMagnitude) {
  HostConfig c;
  c.pluginPath = host::TestPluginPath();
  c.intParameters = {{11, 60}, {12, 30}, {13, 60}, {14, 60}};
  Host h(c);
  h.SetTrace(true);
  h.Tariff().SetProcessingTime(4000);  // slow: the call waits on hold, released at the next tick
  const std::string params = std::string(kParams) + "Language=-1\r\nMaratory=-3000\r\nAON=4950000000\r\n";
  h.At(0, [&] { h.OpenCall("c", "4950000000", "Default Scenario Probe", params); });
  Bytes open = ProbeOp(102, {1, -1, 0, -1});
  SetI64(open.data(), host::kRunWide, 0x100);
  h.At(500, [&] { h.SendEvent("c", host::kProbeRun, open); });
  h.RunUntil(3000);
  bool blocked = false, pause = false, forever = false;
  for (const auto& l : h.Log()) blocked |= l.text.find(UTF8("Блокировка цифр")) != std::string::npos;
  for (const auto& t : h.Trace()) {
    pause |= t.find("SetTimer interval=3000 once") != std::string::npos;
    forever |= t.find("SetTimer interval=4294964296") != std::string::npos;
  }
  EXPECT_TRUE(blocked);
  EXPECT_TRUE(pause);
  EXPECT_FALSE(forever);
}

// Code -11 ends the PIN dialogue at the first error whatever errors are left;
// MaxPINErrors 0 allows one try and 1 a second one.
TEST(PinLimits, ElevenEndsAtTheFirstErrorAndMaxZeroAllowsOneTry) {
  struct Case {
    std::string pin;
    int maxErrors;
    bool closes;  // the call is closed after the first try
  };
  for (const Case& k : {Case{"7391", 3, true}, Case{"0000", 0, true}, Case{"0000", 1, false}}) {
    HostConfig c;
    c.pluginPath = host::TestPluginPath();
    c.intParameters = {{11, 60}, {12, 30}, {13, 60}, {14, 60}};
    Host h(c);
    h.SetTrace(true);
    Account blocked{"7391", 10000};
    blocked.refusal = -11;
    h.Tariff().AddAccount(blocked);
    const std::string params =
        "DBIndex=0\r\nRepeatCount=2\r\nFirstPINTO=30\r\nEnterPINTO=30\r\nLanguage=1\r\n"
        "MaxPINErrors=" +
        std::to_string(k.maxErrors) + "\r\n";
    h.At(0, [&] { h.OpenCall("c", "4950000000", "Default Scenario", params); });
    h.At(1000, [&, p = k.pin] { h.Press("c", p + "#"); });
    h.RunUntil(3000);
    const std::string what = k.pin + " with MaxPINErrors " + std::to_string(k.maxErrors);
    int closing = 0, asked = 0, authorisations = 0;
    for (const auto& l : h.Log()) {
      closing += l.text.find(UTF8("StateChange(State=\"Закрытие сессии\")")) != std::string::npos;
      asked += l.text.find(UTF8("StateChange(State=\"Ожидание ПИН\")")) != std::string::npos;
    }
    for (const auto& t : h.Trace()) authorisations += t.find("tariff 0x20040014") != std::string::npos;
    EXPECT_EQ(authorisations, 1) << what;
    EXPECT_EQ(closing, k.closes ? 1 : 0) << what;
    EXPECT_EQ(asked, k.closes ? 1 : 2) << what << ": the PIN prompt, and again after an error with tries left";
    h.RunUntil(20000);
    EXPECT_EQ(h.Ended("c"), k.closes) << what << ": the farewell ends the call";
  }
}

// The PIN travels only inside the authorisation request: nothing the host
// collects holds it.
TEST(PinSecrecy, NoTraceOfThePinAnywhere) {
  ScriptOptions o;
  o.pluginDir = platform::ProgramDirectory();
  o.examplesDir = Examples();
  o.trace = true;
  o.collect = true;
  const std::string script =
      "catalog voices.catalog\nparam 11 60\nparam 12 30\nparam 13 60\nparam 14 60\n"
      "account 7391 10.00\nat 0\n"
      "call anna from 4950000000 params \"DBIndex=0|Language=1|RepeatCount=2|MaxPINErrors=3|DefaultTO=30|FirstPINTO=30|"
      "EnterPINTO=30|NumberTO=30\"\n"
      "at 2\npress anna 8642#\nat 6\npress anna 739\nat 6.7\npress anna 1#\nat 9\npress anna 0\nrun 30\n";
  const auto r = RunScript(script, o);
  ASSERT_TRUE(r.failures.empty());
  EXPECT_NE(r.output.find("TarAuthorize()->OK"), std::string::npos) << r.output;
  for (const std::string* where : {&r.output, &r.collected}) {
    EXPECT_EQ(where->find("7391"), std::string::npos);
    EXPECT_EQ(where->find("8642"), std::string::npos);
  }
  EXPECT_NE(r.collected.find("PIN=****"), std::string::npos) << "the debug data was collected, masked";
}

}  // namespace

namespace {

// The keys a recording names, read from its words: digits spoken as words,
// and the hash and star keys.
std::set<char> KeysNamed(const std::string& words) {
  static const std::vector<std::pair<std::string, char>> kNames = {
      {UTF8("ноль"), '0'},   {UTF8("один"), '1'},   {UTF8("два"), '2'},     {UTF8("три"), '3'},
      {UTF8("четыре"), '4'}, {UTF8("пять"), '5'},   {UTF8("шесть"), '6'},   {UTF8("семь"), '7'},
      {UTF8("восемь"), '8'}, {UTF8("девять"), '9'}, {UTF8("решётку"), '#'}, {UTF8("звёздочку"), '*'},
      {"zero", '0'},         {"one", '1'},          {"two", '2'},           {"three", '3'},
      {"four", '4'},         {"five", '5'},         {"six", '6'},           {"seven", '7'},
      {"eight", '8'},        {"nine", '9'},         {"hash", '#'},          {"star", '*'}};
  std::set<char> keys;
  std::string word;
  auto take = [&] {
    for (const auto& [name, key] : kNames)
      if (word == name) keys.insert(key);
    word.clear();
  };
  for (char c : words) {
    // Letters of either alphabet (UTF-8 bytes above 0x7F belong to letters here).
    if (std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80) word += c;
    else take();
  }
  take();
  return keys;
}

struct MenuCase {
  const char* what;
  const char* language;    // the key that chooses the language first; "" for none
  int32_t state;           // the state the recording is played in
  const char* lastNumber;  // set before the state when not empty
  const char* entry;       // a prompt for an entry: what the caller types before the key that ends it
};

class MenuRecordings : public PinCall, public ::testing::WithParamInterface<std::tuple<MenuCase, char>> {};

// What the sample's menu recordings tell the caller to press is what the
// scenario takes in the state they are played in, in every language: in a
// menu a key is named exactly when it changes the state; a prompt for an
// entry names the key that ends it.
TEST_P(MenuRecordings, NameTheKeysTheirStateTakes) {
  const auto& [m, key] = GetParam();
  Start();
  if (m.language[0]) {
    SetState(4);
    Press(m.language);
  }
  if (m.lastNumber[0]) Run(ProbeOp(105, {}, m.lastNumber));
  SetState(m.state);
  const auto all = host->Heard("c");
  ASSERT_FALSE(all.empty()) << m.what;
  // The language menu plays as the dialogue starts; the others as their state is entered.
  const std::string heard = m.state == 4 ? all.front() : all.back();
  const std::set<char> named = KeysNamed(heard);
  if (m.entry[0]) {
    EXPECT_EQ(named, std::set<char>{key}) << m.what << ": \"" << heard << "\"";
    Press(m.entry);
  }
  const int changes = Count("StateChange");
  Press(std::string(1, key));
  EXPECT_EQ(Count("StateChange") > changes, named.count(key) == 1)
      << m.what << ": \"" << heard << "\" " << (named.count(key) ? "names" : "does not name") << " the key " << key;
}

const MenuCase kMenus[] = {
    {"language_menu", "", 4, "", ""}, {"choice_menu_ru", "1", 8, "123", ""}, {"choice_menu_en", "2", 8, "123", ""}};
const MenuCase kEntries[] = {{"pin_prompt_ru", "1", 5, "", "7391"},
                             {"pin_prompt_en", "2", 5, "", "7391"},
                             {"number_prompt_ru", "1", 20, "", "5"},
                             {"number_prompt_en", "2", 20, "", "5"}};

std::string MenuCaseName(const ::testing::TestParamInfo<std::tuple<MenuCase, char>>& info) {
  const char key = std::get<1>(info.param);
  return std::string(std::get<0>(info.param).what) + "_" +
         (key == '#'   ? std::string("hash")
          : key == '*' ? std::string("star")
                       : std::string(1, key));
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuRecordings,
                         ::testing::Combine(::testing::ValuesIn(kMenus),
                                            ::testing::Values('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '*',
                                                              '#')),
                         MenuCaseName);
INSTANTIATE_TEST_SUITE_P(Entries, MenuRecordings,
                         ::testing::Combine(::testing::ValuesIn(kEntries), ::testing::Values('#')), MenuCaseName);

}  // namespace
