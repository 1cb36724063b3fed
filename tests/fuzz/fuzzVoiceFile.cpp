// Fuzz target "voice file": the input is a voice definition file, loaded the
// way a session loads it and expanded everywhere a call could reach: for the
// language-less sections and every listed language, every event phrase, the
// keyed phrases of every section and every value as a phrase, each with
// realistic, extreme and empty variable sets (and the lines of a section
// "Variables" of the file itself, so the variables are fuzzed too).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/scnIntText.h"
#include "core/scnParamList.h"
#include "core/scnText1251.h"
#include "core/scnTrim.h"
#include "voices/scnVoices.h"

namespace {

constexpr int kMaxLanguages = 4;
constexpr int kMaxKeyedIndex = 16;
constexpr std::size_t kMaxValuesPerSection = 64;

std::string gDir;

const std::vector<tParamList>& FixedVariableSets() {
  static const std::vector<tParamList> sets = {
      tParamList("ACCOUNT.KIND=1\nACCOUNT.CURR=643\nACCOUNT.SUMM=1234.56\nACCOUNT.LASTSERVTIME=45123.75\n"
                 "ACCOUNT.LASTSERVCURR=840\nACCOUNT.LASTSERVPAY=0.05"),
      // The edges of the calendar and of the money a tariff reply can carry;
      // values beyond them come from the file's own variables.
      tParamList(
          "ACCOUNT.KIND=-2147483648\nACCOUNT.CURR=2147483647\nACCOUNT.SUMM=922337203685477.5807\n"
          "ACCOUNT.LASTSERVTIME=2958465.99999\nACCOUNT.LASTSERVCURR=-1\nACCOUNT.LASTSERVPAY=-922337203685477.5808"),
      tParamList("ACCOUNT.KIND=0\nACCOUNT.CURR=0\nACCOUNT.SUMM=-0.00005\nACCOUNT.LASTSERVTIME=-657434\n"
                 "ACCOUNT.LASTSERVCURR=0\nACCOUNT.LASTSERVPAY=nan"),
      tParamList(),
  };
  return sets;
}

// A section name as the holder shows it once a language is chosen.
std::string VisibleName(const std::string& name, int language, const std::string& languageName) {
  const std::string upper = text1251::UpperCase(name);
  if (language == -1) return upper.find('.') == std::string::npos ? upper : std::string();
  for (const std::string& suffix : {"." + std::to_string(language), "." + text1251::UpperCase(languageName)}) {
    if (upper.size() > suffix.size() && upper.compare(upper.size() - suffix.size(), suffix.size(), suffix) == 0)
      return upper.substr(0, upper.size() - suffix.size());
  }
  return {};
}

void ExpandAll(tAutoVoiceHolder& holder, const tVoiceIniFile& file, int language, const std::string& languageName,
               const std::vector<tParamList>& sets) {
  std::set<std::string> seen;
  for (const auto& section : file.Sections()) {
    const std::string name = VisibleName(section.name, language, languageName);
    if (name.empty() || !seen.insert(name).second) continue;
    int32_t base = 0;
    const tVoiceSection* found = holder.FindSection(name, &base);
    if (found == nullptr) continue;
    const tParamList* list = &found->Lines();
    const bool events = name == "EVENTS";
    for (std::size_t i = 0; i < list->Count() && i < kMaxValuesPerSection; ++i) {
      const std::string key = Trimmed(tParamList::NameOf(list->Line(i)));
      const std::string value(tParamList::ValueOf(list->Line(i)));
      int32_t n;
      if (events && inttext::TryParseInt32(key, n)) (void)holder.GetEventPhrase(n);
      for (const auto& vars : sets) (void)holder.ExpandPhrase(base, value, vars);
    }
    for (const auto& vars : sets)
      for (int index = 0; index < kMaxKeyedIndex; ++index) (void)holder.GetKeyedPhrase(name, vars, index);
  }
  for (int event = -1; event <= 60; ++event) (void)holder.GetEventPhrase(event);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char templ[] = "/tmp/pincall-fuzz-voice-XXXXXX";
  if (mkdtemp(templ) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  gDir = std::string(templ) + "/";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gDir.empty()) LLVMFuzzerInitialize(nullptr, nullptr);
  const std::string content(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(gDir + "fuzz.vcs", std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  tAutoVoiceHolder holder;
  if (holder.LoadVoiceFile(gDir, "fuzz", nullptr) != arOk) return 0;

  const tVoiceIniFile file(content);
  std::vector<tParamList> sets = FixedVariableSets();
  tParamList own;
  own.SetLines(file.SectionLines("Variables"));
  sets.push_back(own);

  ExpandAll(holder, file, -1, "", sets);
  tParamList languages;
  languages.SetLines(file.SectionLines("Languages"));
  int tried = 0;
  for (std::size_t i = 0; i < languages.Count() && tried < kMaxLanguages; ++i) {
    int32_t language;
    if (!inttext::TryParseInt32(Trimmed(tParamList::NameOf(languages.Line(i))), language)) continue;
    ++tried;
    if (holder.SelectLanguage(language, nullptr) != arOk) continue;
    ExpandAll(holder, file, language, Trimmed(tParamList::ValueOf(languages.Line(i))), sets);
  }
  // Back to no language, as a redirected call may find it.
  holder.SelectLanguage(-1, nullptr);
  return 0;
}
