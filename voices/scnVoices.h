// Voice prompts: the voice definition file, the phrase macro language and
// the spoken values. A session's tAutoVoiceHolder turns prompt requests into
// voice item lists for PlayVoice.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/scnParamList.h"
#include "core/scnResult.h"
#include "voices/scnCommaList.h"
#include "voices/scnExpansionBudget.h"
#include "voices/scnIniFile.h"
#include "voices/scnMacroTable.h"
#include "voices/scnNumberTexts.h"
#include "voices/scnPhraseItems.h"

class tAutoVoiceHolder {
 public:
  // How deep named macros and macro arguments may nest before expansion
  // gives up with an empty value: the file is operator input, evaluated in
  // the host's process.
  static constexpr int kMaxNesting = 32;

  tAutoVoiceHolder() = default;

  int32_t LoadVoiceFile(std::string_view directory, std::string_view fileName, int32_t* errOut);
  int32_t SelectLanguage(int32_t language, int32_t* errOut);
  bool LanguageExists(int32_t language) const;
  int32_t RebuildSections(int32_t* errOut);
  void ClearSections();

  // The section's normalised list, or null; *base gets its "Base" when found.
  const tVoiceSection* FindSection(std::string_view name, int32_t* base = nullptr) const;

  std::string GetEventPhrase(int32_t event) const;
  std::string GetKeyedPhrase(std::string_view section, const tParamList& variables, int32_t index) const;

  // Both stop where the phrase's work reaches phrase::kExpansionBound and
  // keep what was expanded before it.
  std::string ExpandPhrase(int32_t base, std::string_view phrase, const tParamList& variables) const;
  std::string ApplyMacro(std::string_view name, const std::string& args) const;

  // Told the phrase's name, once per phrase that reached the bound (the
  // scenario writes it to its processing log).
  using BoundReached = std::function<void(const std::string& phraseName)>;
  void OnBoundReached(BoundReached handler) { fBoundReached = std::move(handler); }

  const std::string& Directory() const { return fDirectory; }
  const std::string& FileName() const { return fFileName; }
  int32_t Language() const { return fLanguage; }

 private:
  // The macros of the table speak through the holder's spoken values.
  friend struct phrase::MacroWorks;

  // One phrase's expansion with its own budget; name() names it when the
  // bound is reached.
  std::string ExpandNamed(int32_t base, std::string_view phrase, const tParamList& variables,
                          const std::function<std::string()>& name) const;
  template <class Work>
  std::string WithBudget(const Work& work, const std::function<std::string()>& name) const;
  std::string Expand(int32_t base, std::string_view phrase, const tParamList& variables, int depth) const;
  std::string Apply(std::string_view name, const std::string& args, int depth) const;

  // The spoken values.
  std::string Number(const std::string& args, int depth) const;
  std::string Currency(const std::string& args, int depth) const;
  std::string Date(const std::string& args, int depth) const;
  std::string Duration(const std::string& args, int depth) const;
  std::string Phone(const std::string& args) const;
  // The value under key in a section, as written.
  std::string ValueUnder(const tVoiceSection* section, std::string_view key) const;
  // The phrase under key in a section, rebased with the section's base.
  std::string PhraseUnder(const tVoiceSection* section, int32_t base, std::string_view key) const;

  std::string fDirectory;
  std::string fFileName;
  int32_t fLanguage = -1;
  std::shared_ptr<const tVoiceIniFile> fFile;
  std::shared_ptr<const tVoiceIniFile::Table> fTable;
  BoundReached fBoundReached;
  // The budget of the expansion under way; a holder serves one session on
  // one thread at a time.
  mutable phrase::tExpansionBudget* fBudget = nullptr;
};

// The grammatical-number class of a count: "1", "4" or "*".
const char* PluralFormOf(int64_t n);
