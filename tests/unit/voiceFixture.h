// What the caller hears: voice item lists turned into the words of the
// sample file's recordings, through examples/voices.catalog.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/scnIntText.h"
#include "core/scnCommaText.h"
#include "voices/scnVoices.h"
#include "tests/common/testPaths.h"

// Russian test texts stay UTF-8, like the catalogue, whatever the execution
// character set of the build.
#define UTF8(s) std::string(reinterpret_cast<const char*>(u8##s))

namespace voicetest {

using ::ExamplesDir;

inline const std::map<int, std::string>& Catalog() {
  static const std::map<int, std::string> catalog = [] {
    std::map<int, std::string> c;
    std::ifstream in(ExamplesDir() + "voices.catalog", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      const auto tab = line.find('\t');
      c[std::stoi(line.substr(0, tab))] = line.substr(tab + 1);
    }
    return c;
  }();
  return catalog;
}

// The words of a voice item list; an item that is no recording shows as <item>.
inline std::string Heard(const std::string& items) {
  std::string out;
  for (const auto& item : comma::Split(items)) {
    int32_t n;
    std::string words;
    if (inttext::TryParseInt32(item, n) && Catalog().count(n)) words = Catalog().at(n);
    else if (!item.empty()) words = "<" + item + ">";
    if (words.empty()) continue;
    if (!out.empty()) out += ' ';
    out += words;
  }
  return out;
}

// A holder of the sample file in a chosen language.
class SampleVoices : public ::testing::Test {
 protected:
  void Use(int32_t language) {
    ASSERT_EQ(holder.LoadVoiceFile(ExamplesDir(), "Default Scenario", nullptr), arOk);
    if (language != -1) {
      ASSERT_EQ(holder.SelectLanguage(language, nullptr), arOk);
    }
  }
  std::string Say(const std::string& phrase, const tParamList& vars = tParamList()) {
    return Heard(holder.ExpandPhrase(0, phrase, vars));
  }
  tAutoVoiceHolder holder;
};

// A voice file written for one test.
class VoiceFile {
 public:
  explicit VoiceFile(const std::string& content, const std::string& name = "fixture.vcs") {
    fDir = std::filesystem::temp_directory_path() /
           ("pincall-voices-" + std::to_string(++Counter()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(fDir);
    std::ofstream(fDir / name, std::ios::binary) << content;
  }
  ~VoiceFile() {
    std::error_code ec;
    std::filesystem::remove_all(fDir, ec);
  }
  std::string Dir() const { return fDir.string() + "/"; }
  void Rewrite(const std::string& content, const std::string& name = "fixture.vcs") const {
    std::ofstream(fDir / name, std::ios::binary | std::ios::trunc) << content;
  }

 private:
  static int& Counter() {
    static int c = 0;
    return c;
  }
  std::filesystem::path fDir;
};

}  // namespace voicetest
