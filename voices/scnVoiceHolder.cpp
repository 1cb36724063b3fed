// Opening the voice definition file, language variants of its sections,
// event and keyed phrases.
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <iterator>
#include <sstream>

#include "core/scnCommaText.h"
#include "core/scnIntText.h"
#include "core/scnRecord.h"
#include "core/scnText1251.h"
#include "core/scnTrim.h"
#include "voices/scnVoices.h"

namespace {
// The strict comparison refuses a name that is nothing but the suffix, so cutting the suffix off
// never leaves an empty section name.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

tParamList Normalized(const std::vector<std::string>& lines) {
  tParamList list;
  list.SetLines(lines);
  phrase::NormalizeNameValueList(list);
  return list;
}

// The section table of one language: built from the file alone, so one copy
// serves every holder of the same file and language.
std::shared_ptr<const tVoiceIniFile::Table> BuildTable(const tVoiceIniFile& file, int language) {
  auto table = std::make_shared<tVoiceIniFile::Table>();
  try {
    // Filled before any early return, so LanguageExists can still check other languages when the
    // chosen one has no name.
    table->languages = Normalized(file.SectionLines("Languages"));
    std::string suffixA, suffixB;
    if (language != -1) {
      const std::string name = Trimmed(table->languages.Value(std::to_string(language)));
      if (name.empty()) return table;  // the language has gone from the list: nothing is visible
      // A section may carry the language's number or its name: with language 1 named "Eng", both
      // "EVENTS.1" and "EVENTS.ENG" become "EVENTS".
      suffixA = "." + std::to_string(language);
      suffixB = "." + text1251::UpperCase(name);
    }
    for (const auto& section : file.Sections()) {
      std::string name = text1251::UpperCase(section.name);
      // With no language chosen both suffixes are empty and only names without a dot are taken,
      // since a dot marks a language variant.
      if (language == -1) {
        if (name.find('.') != std::string::npos) continue;
      } else if (EndsWith(name, suffixA)) {
        name.resize(name.size() - suffixA.size());
      } else if (EndsWith(name, suffixB)) {
        name.resize(name.size() - suffixB.size());
      } else {
        continue;
      }
      // Looked up by name instead of taken from this section, so the numbered variant wins
      // wherever it stands; the named one serves only when the numbered one has no lines.
      const auto* lines = &file.SectionLines(name + suffixA);
      if (lines->empty()) lines = &file.SectionLines(name + suffixB);
      // The index is the size before the section is added, so these two lines must keep their
      // order.
      table->first.emplace(name, table->sections.size());  // keeps the first
      table->sections.emplace_back(name, tVoiceSection(Normalized(*lines)));
    }
  } catch (...) {
    // The failure is kept in the table instead of thrown, and RebuildSections turns it into
    // aeException.
    table->failed = true;
  }
  return table;
}
}  // namespace

int32_t tAutoVoiceHolder::LoadVoiceFile(std::string_view directory, std::string_view fileName, int32_t* errOut) {
  try {
    fDirectory = Trimmed(directory);
    if (fDirectory.empty()) fDirectory = platform::ExecutableDirectory();
    if (fDirectory.empty() || (fDirectory.back() != '\\' && fDirectory.back() != '/')) fDirectory += '\\';
    fFileName = Trimmed(fileName);
    const auto slash = fFileName.find_last_of("\\/");
    const auto dot = fFileName.rfind('.');
    // A dot counts as an extension only after the last slash: "a.b\voice" still gets ".vcs".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) fFileName += ".vcs";
    // Dropped before the new file is looked for, so a missing one leads RebuildSections to report
    // aeVoiceFileMissing instead of serving the earlier file.
    fFile.reset();
    const std::string path = platform::NativePath(fDirectory + fFileName);
    if (platform::FileExists(path)) {
      // Read at every session's start: through the C library's stream,
      // whose opening costs a fraction of a file stream's, unbuffered and
      // straight into the text, so that a voice file of usual size takes one
      // read and one more that finds its end, and the stream never asks the
      // system for a buffer size. A file that cannot be opened reads as
      // empty, as before.
      std::string content;
      struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
      };
      // Closes the stream even when growing the text throws; for a null stream the closer is not
      // called.
      const std::unique_ptr<std::FILE, Closer> in(std::fopen(path.c_str(), "rb"));
      if (in) {
        // Must come before the first read, as the C library requires.
        std::setvbuf(in.get(), nullptr, _IONBF, 0);
        constexpr std::size_t kReadBlock = 16384;
        std::size_t got;
        do {
          // Each pass grows the text by a block and cuts it back to what arrived: 20000 bytes come
          // as 16384 and 3616, and the short count ends the loop.
          const std::size_t had = content.size();
          content.resize(had + kReadBlock);
          got = std::fread(content.data() + had, 1, kReadBlock, in.get());
          content.resize(had + got);
        } while (got == kReadBlock);
        // A short count means either the end or an error, and only ferror tells them apart; a
        // partly read file must not pass for a whole one.
        if (std::ferror(in.get()) != 0) throw std::runtime_error("read");
      }
      fFile = tVoiceIniFile::Share(path, std::move(content));
    }
    return RebuildSections(errOut);
  } catch (...) {
    SetError(errOut, aeException);
    return arException;
  }
}

// Releases this holder's reference only; a table shared with other holders lives on. Until the
// next rebuild FindSection returns null.
void tAutoVoiceHolder::ClearSections() { fTable.reset(); }

int32_t tAutoVoiceHolder::RebuildSections(int32_t* errOut) {
  ClearSections();
  if (!fFile) {
    fFileName.clear();
    SetError(errOut, aeVoiceFileMissing);
    return arFailed;
  }
  try {
    fTable = fFile->TableFor(fLanguage, &BuildTable);
  } catch (...) {
    SetError(errOut, aeException);
    return arException;
  }
  if (fTable->failed) {
    SetError(errOut, aeException);
    return arException;
  }
  SetError(errOut, aeNone);
  return arOk;
}

bool tAutoVoiceHolder::LanguageExists(int32_t language) const {
  return fTable && !Trimmed(fTable->languages.Value(std::to_string(language))).empty();
}

int32_t tAutoVoiceHolder::SelectLanguage(int32_t language, int32_t* errOut) {
  // -1 does take effect, going back to the sections without a suffix, yet the caller is still told
  // aeUnknownLanguage.
  if (language == -1) {
    fLanguage = -1;
    RebuildSections(nullptr);
    SetError(errOut, aeUnknownLanguage);
    return arFailed;
  }
  // A refused language leaves the current one and its sections in place.
  if (!LanguageExists(language)) {
    SetError(errOut, aeUnknownLanguage);
    return arFailed;
  }
  // Set before the rebuild, which reads it to choose the table.
  fLanguage = language;
  return RebuildSections(errOut);
}

// The pointer belongs to the current table, so it must not be kept across a rebuild. *base is
// untouched when the section is missing, and 0 when "Base" is absent or no number.
const tVoiceSection* tAutoVoiceHolder::FindSection(std::string_view name, int32_t* base) const {
  if (!fTable) return nullptr;
  const auto it = fTable->first.find(text1251::UpperCase(name));
  if (it == fTable->first.end()) return nullptr;
  const tVoiceSection& section = fTable->sections[it->second].second;
  if (base != nullptr) *base = inttext::ToInt32Def(Trimmed(section.Value("Base")), 0);
  return &section;
}

std::string tAutoVoiceHolder::GetEventPhrase(int32_t event) const {
  int32_t base = 0;
  const tVoiceSection* events = FindSection("Events", &base);
  if (events == nullptr) return {};
  const std::string phrase = Trimmed(events->Value(std::to_string(event)));
  // Variables and macros are not expanded here. With a base of 0 the text is returned as written.
  return base == 0 ? phrase : phrase::RebasePhrase(base, phrase);
}

std::string tAutoVoiceHolder::GetKeyedPhrase(std::string_view section, const tParamList& variables,
                                             int32_t index) const {
  int32_t base = 0;
  const tVoiceSection* list = FindSection(section, &base);
  if (list == nullptr) return {};
  const std::string pattern = Trimmed(list->Value("Key"));
  std::string key;
  if (!pattern.empty()) {
    // Builds the key from the pattern: "%City,day" with City set to "North" and index 2 gives
    // "North.day.2". Empty parts are skipped with their dot.
    for (const auto& item : comma::Split(pattern)) {
      std::string part = item.size() > 1 && item[0] == '%' ? Trimmed(variables.Value(item.substr(1))) : item;
      if (part.empty()) continue;
      if (!key.empty()) key += '.';
      key += part;
    }
    // A pattern whose parts are all empty finds nothing, rather than falling back to the bare
    // index.
    if (key.empty()) return {};
    key += "." + std::to_string(index);
  } else {
    key = std::to_string(index);
  }
  const std::string phrase = Trimmed(list->Value(key));
  if (phrase.empty()) return {};
  return ExpandNamed(base, phrase, variables, [&] { return "Section=" + std::string(section) + ",Key=" + key; });
}

// Outside an expansion there is no budget and lookups are not counted. Within one, a refused
// lookup looks to the caller like a missing key.
std::string tAutoVoiceHolder::ValueUnder(const tVoiceSection* section, std::string_view key) const {
  if (section == nullptr) return {};
  std::string value = section->Value(key);
  // What the macros look up counts against the phrase's bound too.
  if (fBudget != nullptr && !fBudget->Bytes(key.size() + value.size())) return {};
  return value;
}

std::string tAutoVoiceHolder::PhraseUnder(const tVoiceSection* section, int32_t base, std::string_view key) const {
  const std::string value = ValueUnder(section, key);
  if (value.empty()) return {};
  // Rebasing reads every item of the phrase.
  if (fBudget != nullptr) {
    // An upper estimate from the separators, "5 6,7" counting as 3, charged before the rebasing so
    // that a spent budget skips that work.
    uint32_t items = 1;
    for (char c : value) items += c == ',' || c == ' ';
    if (!fBudget->Items(items, 0)) return {};
  }
  return phrase::RebasePhrase(base, value);
}
