#include "hsVoiceLint.h"

#include <filesystem>
#include <set>
#include <string>

#include "platform/scnPlatform.h"
#include "tools/vcstool/vcsLint.h"

namespace hs {

namespace {
// The file name as the voice holder completes it: trimmed, ".vcs" when it has no extension.
std::string VoiceFile(std::string name) {
  while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ') name.pop_back();
  while (!name.empty() && static_cast<unsigned char>(name.front()) <= ' ') name.erase(0, 1);
  const auto slash = name.find_last_of("\\/");
  const auto dot = name.rfind('.');
  // A dot before the last slash belongs to a directory: "v1.2/menu" becomes "v1.2/menu.vcs", while
  // "menu.txt" stays as it is.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) name += ".vcs";
  return name;
}
}  // namespace

void PrintVoiceFileLint(const ScriptPlan& plan, std::ostream& out) {
  static std::set<std::string> done;
  vcs::Catalog catalog;
  const bool words = !plan.catalogPath.empty() && vcs::LoadCatalog(plan.catalogPath, catalog);
  for (const auto& name : plan.voiceFiles) {
    // Named as it is found, without the way there (a --voice-file elsewhere is "../" from the program).
    const std::string path =
        std::filesystem::path(platform::NativePath(platform::ExecutableDirectory() + VoiceFile(name)))
            .lexically_normal()
            .string();
    if (!done.insert(path).second || !platform::FileExists(path)) continue;
    for (const auto& d : vcs::LintVoiceFile(path, words ? &catalog : nullptr))
      out << vcs::FormatDiagnostic(path, d) << "\n";
  }
}

}  // namespace hs
