#include "vcsSay.h"

#include "../../core/scnCommaText.h"
#include "../../core/scnIntText.h"
#include "../../core/scnRecord.h"
#include "../../voices/scnVoices.h"
#include "hostText.h"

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
  int sent = 0;
  for (const auto& item : comma::Split(list)) {
    int32_t v;
    const bool number = inttext::TryParseInt32(item, v) && static_cast<uint16_t>(v) != 0xFFFF;
    if (!number) {
      out += "  (skipped: " + host::FromCp1251(item) + ")\n";
      continue;
    }
    if (sent == kNumberListEntries) {
      out += "  (not sent, beyond 32 numbers: " + item + ")\n";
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
  if (request.language != -1 && holder.SelectLanguage(request.language, nullptr) != arOk) {
    out = "language " + std::to_string(request.language) + " is not in [Languages]\n";
    return false;
  }
  tParamList variables;
  for (const auto& [k, v] : request.variables) variables.SetValue(k, v);
  out.clear();
  switch (request.what) {
    case SayRequest::Event: Report(holder.GetEventPhrase(request.event), catalog, out); break;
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
