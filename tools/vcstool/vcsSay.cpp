#include "vcsSay.h"

#include "core/scnCommaText.h"
#include "core/scnIntText.h"
#include "core/scnRecord.h"
#include "core/scnText1251.h"
#include "core/scnTrim.h"
#include "voices/scnVoices.h"
#include "tools/testhost/hostText.h"

#include <cmath>
#include <cstdlib>

namespace vcs {

namespace {

// One play command: the list as the plug-in hands it to PlayVoice, then the
// numbers PlayVoice sends (at most 32) and the items it skips.
void Report(const std::string& list, const Catalog* catalog, std::string& out) {
  out += "items: " + host::FromCp1251(list) + "\n";
  if (list.empty()) {
    out += "  (nothing: an empty list is not played)\n";
    return;
  }
  uint16_t values[kNumberListEntries];
  int32_t err = 0;
  ParseNumberList(list.c_str(), values, &err);
  int sent = 0, cut = 0;
  for (const auto& item : comma::Split(list)) {
    int32_t v;
    const bool number = inttext::TryParseInt32(item, v) && static_cast<uint16_t>(v) != 0xFFFF;
    if (sent == kNumberListEntries) {
      // PlayVoice stops at 32 numbers: nothing after them reaches the host.
      cut += number;
      continue;
    }
    if (!number) {
      out += "  (skipped: " + host::FromCp1251(item) + ")\n";
      continue;
    }
    const uint16_t n = values[sent++];
    out += "  " + std::to_string(n);
    if (catalog) {
      auto it = catalog->find(std::to_string(n));
      out += "\t" + (it == catalog->end() ? std::string("<no words in the catalogue>") : it->second);
    }
    out += "\n";
  }
  if (cut > 0)
    out += "  (cut: " + std::to_string(cut) + " more voice number" + (cut == 1 ? "" : "s") +
           " not sent; a play command carries at most " + std::to_string(kNumberListEntries) + ")\n";
}

// A balance as the scenario hands it to the phrases: two decimals, a point,
// no grouping (the log shows it shorter, SUMM=5.5).
std::string AsTheScenarioSetsIt(const std::string& name, const std::string& value) {
  if (!text1251::SameText(name, "ACCOUNT.SUMM") && !text1251::SameText(name, "ACCOUNT.LASTSERVPAY")) return value;
  char* end = nullptr;
  const double v = std::strtod(value.c_str(), &end);
  if (value.empty() || end == nullptr || *end != 0 || !std::isfinite(v)) return value;
  return numtext::CurrencyToText(v, numtext::kFormatNumber, 2);
}

// The number of a language named in [Languages] (letter case ignored); -1
// when none is. Read before a language is chosen, when [Languages] is one of
// the visible sections.
int LanguageByName(const tAutoVoiceHolder& holder, const std::string& name) {
  const tVoiceSection* languages = holder.FindSection("Languages");
  if (languages == nullptr) return -1;
  constexpr int32_t kLastLanguage = 9999;
  for (int32_t n = 0; n <= kLastLanguage; ++n) {
    const std::string value = languages->Lines().Value(std::to_string(n));
    if (!Trimmed(value).empty() && text1251::SameText(Trimmed(value), Trimmed(name))) return n;
  }
  return -1;
}

}  // namespace

bool Say(const SayRequest& request, const Catalog* catalog, std::string& out) {
  const auto slash = request.path.find_last_of("\\/");
  const std::string dir = slash == std::string::npos ? "./" : request.path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? request.path : request.path.substr(slash + 1);
  tAutoVoiceHolder holder;
  if (holder.LoadVoiceFile(dir, name, nullptr) != arOk) {
    out = "cannot read " + request.path + "\n";
    return false;
  }
  int language = request.language;
  if (!request.languageName.empty()) {
    language = LanguageByName(holder, request.languageName);
    if (language < 0) {
      out = "language " + request.languageName + " is not in [Languages]\n";
      return false;
    }
  }
  if (language != -1 && holder.SelectLanguage(language, nullptr) != arOk) {
    out = "language " + std::to_string(language) + " is not in [Languages]\n";
    return false;
  }
  tParamList variables;
  for (const auto& [k, v] : request.variables) variables.SetValue(k, AsTheScenarioSetsIt(k, v));
  out.clear();
  switch (request.what) {
    case SayRequest::Event: {
      const std::string phrase = holder.GetEventPhrase(request.event);
      if (phrase.empty()) {
        out =
            "items: \n  (missing: no event " + std::to_string(request.event) + " in [Events] of " +
            (language == -1 ? std::string("the sections without a language") : "language " + std::to_string(language)) +
            "; the caller hears nothing there)\n";
        break;
      }
      Report(phrase, catalog, out);
      break;
    }
    case SayRequest::Phrase: {
      int32_t base = 0;
      holder.FindSection(request.section, &base);
      Report(holder.ExpandPhrase(base, request.phrase, variables), catalog, out);
      break;
    }
    case SayRequest::Service:
      // As the account announcement asks: index 0, 1, 2... until nothing comes back.
      for (int32_t i = 0;; ++i) {
        const std::string p = holder.GetKeyedPhrase("Service", variables, i);
        if (p.empty()) break;
        Report(p, catalog, out);
      }
      if (out.empty()) out = "items: \n  (nothing: no phrase of [Service] answers these variables)\n";
      break;
  }
  return true;
}

}  // namespace vcs
