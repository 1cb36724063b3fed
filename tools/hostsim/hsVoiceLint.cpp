/*
 * Scans a call script line by line, collects the voice files its "call " lines name, and writes
 * the lint findings of those that exist to the given stream. Names are completed first and held in
 * a set, so several calls sharing one file lead to one check, and the files come out in name order
 * rather than script order.
 */
#include "hsVoiceLint.h"

#include <set>

#include "platform/scnPlatform.h"
#include "tools/vcstool/vcsLint.h"

namespace hs {

namespace {
// The file name as the scenario completes it: trimmed, ".vcs" when it has no extension.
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

void PrintVoiceFileLint(const std::string& script, std::ostream& out) {
  static std::set<std::string> done;
  std::set<std::string> files;
  std::size_t from = 0;
  while (from < script.size()) {
    std::size_t to = script.find('\n', from);
    if (to == std::string::npos) to = script.size();
    const std::string line = script.substr(from, to - from);
    from = to + 1;
    // A line of blanks only is compared from position 0, because compare throws when given npos as
    // its start.
    if (line.compare(line.find_first_not_of(" \t") == std::string::npos ? 0 : line.find_first_not_of(" \t"), 5,
                     "call ") != 0)
      continue;
    // The 12 is the length of "VCSFileName="; the value runs to the next bar, quote or carriage
    // return, and substr cuts the count at the line's end when none follows.
    const auto at = line.find("VCSFileName=");
    files.insert(at == std::string::npos
                     ? std::string("Default Scenario.vcs")
                     : VoiceFile(line.substr(at + 12, line.find_first_of("|\"\r", at + 12) - at - 12)));
  }
  for (const auto& name : files) {
    const std::string path = platform::ExecutableDirectory() + name;
    // The path is marked as done before the file is looked for, so one that is missing now is not
    // looked for again by later calls.
    if (!done.insert(path).second || !platform::FileExists(path)) continue;  // a missing file is the plug-in's to log
    for (const auto& d : vcs::LintVoiceFile(path, nullptr)) out << vcs::FormatDiagnostic(path, d) << "\n";
  }
}

}  // namespace hs
