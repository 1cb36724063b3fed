// The operator's guide against the code: every log text of the scenario's
// table, every state name, every setting with its number, default and
// fallback, every voice event, and the sample call's sequence diagram.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "scenario/scnScenarioStates.h"
#include "scenario/scnSettingNames.h"
#include "session/scnTariffTable.h"
#include "scenario/scnLogTexts.h"
#include "voices/scnMacroTable.h"
#include "tools/testhost/hostText.h"
#include "tools/hostsim/hsScript.h"
#include "tools/hostsim/hsSequence.h"
#include "platform/scnModule.h"
#include "tools/vcstool/vcsEvents.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string kSource = PINCALL_SOURCE_DIR;
const std::string& Guide() {
  static const std::string g = Read(kSource + "/docs/operator-guide.md");
  return g;
}

struct Source {
  std::string name, text;
};
std::vector<Source> ScenarioSources() {
  std::vector<Source> out;
  for (const char* dir : {"/scenario", "/session"})
    for (const auto& e : std::filesystem::directory_iterator(kSource + dir))
      if (e.path().extension() == ".cpp") out.push_back({e.path().filename().string(), Read(e.path().string())});
  std::sort(out.begin(), out.end(), [](const Source& a, const Source& b) { return a.name < b.name; });
  return out;
}

// The code spans of the guide's section on the processing log.
std::vector<std::string> LogSectionSpans() {
  const std::string& g = Guide();
  const auto from = g.find("\n## The processing log\n");
  if (from == std::string::npos) return {};
  const auto to = g.find("\n## ", from + 1);
  const std::string section = g.substr(from, to == std::string::npos ? std::string::npos : to - from);
  std::vector<std::string> spans;
  for (std::size_t open = section.find('`'); open != std::string::npos; open = section.find('`', open + 1)) {
    const auto close = section.find('`', open + 1);
    if (close == std::string::npos) break;
    spans.push_back(section.substr(open + 1, close - open - 1));
    open = close;
  }
  return spans;
}

// Every fixed text the scenario writes to its log is shown in the guide's
// section on the log, inside a line or a part of one.
TEST(OperatorGuide, EveryLogTextOfTheCodeIsExplained) {
  const std::vector<std::string> spans = LogSectionSpans();
  ASSERT_FALSE(spans.empty()) << "the guide has no section on the processing log";
  for (const tLogTextRow& row : kLogTexts) {
    if (row.id == ltNone) continue;
    const std::string text = host::FromCp1251(std::string(row.text));
    const auto shows = [&](const std::string& span) { return span.find(text) != std::string::npos; };
    EXPECT_TRUE(std::any_of(spans.begin(), spans.end(), shows))
        << "log text \"" << text << "\" (" << row.meaning << ") is not in the guide's lines";
  }
  // The lines of a tariff reply begin with its request's name, from the tariff table.
  for (int32_t code = 0x20040000; code <= 0x2004FFFF; ++code) {
    const tTariffRequestRow* row = TariffRequestRow(code);
    if (row == nullptr || row->replyCode == 0) continue;
    const std::string name = row->logName;
    const auto shows = [&](const std::string& span) { return span.find(name) != std::string::npos; };
    EXPECT_TRUE(std::any_of(spans.begin(), spans.end(), shows))
        << "tariff request \"" << name << "\" is not in the guide's lines";
  }
}

// The guide's index of the macros: a row for each macro of the language's
// table with the arguments the table gives it, and no macro the language lacks.
TEST(OperatorGuide, TheMacroIndexIsTheMacroTable) {
  const std::string& g = Guide();
  const auto from = g.find("\n### The macros\n");
  ASSERT_NE(from, std::string::npos);
  std::istringstream section(g.substr(from + 1, g.find("\n### ", from + 1) - from - 1));
  std::map<std::string, std::string> listed;  // name -> arguments as the guide writes them
  for (std::string line; std::getline(section, line);) {
    if (line.rfind("| `", 0) != 0) continue;
    const auto nameEnd = line.find("` |", 3), argsEnd = line.find(" |", line.find("` |", 3) + 3);
    ASSERT_NE(argsEnd, std::string::npos) << line;
    std::string args = line.substr(nameEnd + 4, argsEnd - nameEnd - 4);
    args.erase(std::remove(args.begin(), args.end(), '`'), args.end());
    const std::string name = line.substr(3, nameEnd - 3);
    EXPECT_NE(phrase::FindMacro(name), nullptr) << "the guide lists " << name << ", which is no macro";
    EXPECT_TRUE(listed.emplace(name, args).second) << name << " is listed twice";
  }
  int count = 0;
  const phrase::MacroInfo* macros = phrase::Macros(count);
  for (int i = 0; i < count; ++i) {
    const auto it = listed.find(macros[i].name);
    if (it == listed.end()) {
      ADD_FAILURE() << "the guide's index of the macros lacks " << macros[i].name;
      continue;
    }
    EXPECT_EQ(it->second, macros[i].arguments) << "the arguments of " << macros[i].name;
  }
}

TEST(OperatorGuide, EveryStateNameIsListed) {
  const std::string header = Read(kSource + "/scenario/scnScenarioStates.h");
  const std::regex row(R"(\b(ss[A-Za-z]+) = ([0-9]+),)");
  int states = 0;
  for (auto it = std::sregex_iterator(header.begin(), header.end(), row); it != std::sregex_iterator(); ++it) {
    if (!IsScenarioState(std::stoi((*it)[2]))) continue;  // ssNone: no state
    ++states;
    const std::string line =
        "| " + std::string((*it)[1]) + " | `" + host::FromCp1251(StateDisplayName(std::stoi((*it)[2]))) + "` |";
    EXPECT_NE(Guide().find(line), std::string::npos) << line;
  }
  EXPECT_EQ(states, 24);
}

// The row of the settings table for a key (or "host parameter") and number.
std::vector<std::string> SettingRow(const std::string& key, int number) {
  std::istringstream in(Guide());
  std::string line;
  // The dash of a row without a number, in the guide's UTF-8 whatever the build's character set.
  const std::string none(reinterpret_cast<const char*>(u8"\u2014"));
  const std::string head = "| " + key + " | " + (number < 0 ? none : std::to_string(number)) + " |";
  while (std::getline(in, line))
    if (line.rfind(head, 0) == 0) {
      std::vector<std::string> cells;
      std::size_t from = 1;
      for (std::size_t bar; (bar = line.find(" |", from)) != std::string::npos; from = bar + 2)
        cells.push_back(line.substr(from + 1, bar - from - 1));
      return cells;
    }
  return {};
}

// The numbers of an enumeration in a header, by name: "hpDefaultTO = 1,".
std::map<std::string, int> Enumerators(const std::string& header, const std::string& prefix) {
  std::map<std::string, int> out;
  const std::regex row("\\b(" + prefix + R"([A-Za-z0-9]+) = (-?[0-9]+),)");
  for (auto it = std::sregex_iterator(header.begin(), header.end(), row); it != std::sregex_iterator(); ++it)
    out[(*it)[1]] = std::stoi((*it)[2]);
  return out;
}

TEST(OperatorGuide, TheSettingsTableIsTheCodes) {
  const std::string src = Read(kSource + "/scenario/scnDefaultScenario.cpp");
  const auto numbers = Enumerators(Read(kSource + "/scenario/scnSettings.h"), "hp");
  ASSERT_GE(numbers.size(), 20u);
  // One row per setting: number, key, rule, blank line, defaults line, default value, fallback, field.
  // The key of a row is its setting's name (scenario/scnSettingNames.h), unless only the host sets it.
  const std::regex row(
      R"re(\{(hp\w+), SettingKey\(hp\w+\), Rule::\w+, SettingAsksHost\(hp\w+\), (\d+), (?:nullptr|"(-?\d+)"), (-?\d+), (\w+)\()re");
  std::map<int, std::string> keys;
  int rows = 0, defaults = 0, fallbacks = 0;
  for (auto it = std::sregex_iterator(src.begin(), src.end(), row); it != std::sregex_iterator(); ++it, ++rows) {
    ASSERT_TRUE(numbers.count((*it)[1])) << (*it)[1];
    const int number = numbers.at((*it)[1]);
    const char* settingKey = SettingKey(static_cast<tHostParameter>(number));
    const std::string key = settingKey != nullptr ? settingKey : "";
    if (!key.empty()) {
      keys[number] = key;
      EXPECT_FALSE(SettingRow("`" + key + "`", number).empty()) << key;
    }
    const auto cells = SettingRow(key.empty() ? "host parameter" : "`" + key + "`", number);
    if (std::stoi((*it)[2]) > 0) {  // a line of the defaults text
      ++defaults;
      ASSERT_GE(cells.size(), 4u) << key;
      EXPECT_EQ(cells[2], "`" + std::string((*it)[3]) + "`") << "defaults text of " << key;
    }
    if ((*it)[5] != "NoField") {  // read by Start, with this fallback
      ++fallbacks;
      ASSERT_GE(cells.size(), 4u) << "parameter " << number;
      EXPECT_EQ(cells[3], "`" + std::string((*it)[4]) + "`") << "fallback of parameter " << number;
    }
  }
  EXPECT_EQ(rows, static_cast<int>(numbers.size()));
  EXPECT_GE(keys.size(), 16u);
  EXPECT_EQ(defaults, 13);
  EXPECT_GE(fallbacks, 18);
  // Keys read by name.
  for (const auto& s : ScenarioSources()) {
    const std::regex byName(R"re(fParams\.Value\("(\w+)"\))re");
    for (auto it = std::sregex_iterator(s.text.begin(), s.text.end(), byName); it != std::sregex_iterator(); ++it) {
      if (std::none_of(keys.begin(), keys.end(), [&](const auto& kv) { return kv.second == (*it)[1]; })) {
        EXPECT_FALSE(SettingRow("`" + std::string((*it)[1]) + "`", -1).empty()) << (*it)[1];
      }
    }
  }
}

// Every voice event the scenario plays is in vcstool's table and the guide's.
TEST(OperatorGuide, EveryVoiceEventIsKnown) {
  const auto events = Enumerators(Read(kSource + "/scenario/scnVoiceEvents.h"), "ve");
  const std::string reasons = Read(kSource + "/scenario/scnEndReasons.h");
  std::set<int> played;
  auto use = [&](const std::string& text, const std::regex& named) {
    for (auto it = std::sregex_iterator(text.begin(), text.end(), named); it != std::sregex_iterator(); ++it) {
      EXPECT_TRUE(events.count((*it)[1])) << (*it)[1] << " is no voice event";
      if (events.count((*it)[1]) && events.at((*it)[1]) >= 0) played.insert(events.at((*it)[1]));
    }
  };
  for (const auto& s : ScenarioSources()) use(s.text, std::regex(R"((?:PlayEvent|GetEventPhrase)\((ve\w+))"));
  use(reasons, std::regex(R"(\{er\w+, (ve\w+),)"));  // the prompts of the end reasons
  EXPECT_GE(played.size(), 20u);
  for (int e : played) {
    EXPECT_NE(vcs::FindVoiceEvent(e), nullptr) << "event " << e << " is not in vcstool's table";
    EXPECT_NE(Guide().find("| " + std::to_string(e) + " | "), std::string::npos) << "event " << e;
  }
  int count = 0;
  const vcs::VoiceEvent* all = vcs::VoiceEvents(count);
  for (int i = 0; i < count; ++i)
    EXPECT_TRUE(played.count(all[i].number)) << "vcstool knows event " << all[i].number << " the scenario never plays";
}

TEST(OperatorGuide, TheSampleCallIsDrawnAsHostsimDrawsIt) {
  hs::ScriptOptions options;
  options.pluginDir = platform::ProgramDirectory();
  options.examplesDir = kSource + "/examples/";
  options.trace = true;
  const hs::ScriptResult run = hs::RunScript(Read(kSource + "/examples/sample-call.call"), options);
  ASSERT_TRUE(run.failures.empty()) << run.failures.front();
  const std::string begin = "<!-- sample-call sequence: begin -->\n", end = "<!-- sample-call sequence: end -->";
  const auto from = Guide().find(begin), to = Guide().find(end);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(Guide().substr(from + begin.size(), to - from - begin.size()), hs::SequenceDiagram(run.output))
      << "write it again with: hostsim --examples examples/ --sequence FILE.md examples/sample-call.call";
}

}  // namespace
