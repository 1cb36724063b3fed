// The lint findings of the voice files a call script's sessions will load,
// printed before the script runs.
#pragma once

#include <ostream>
#include <string>

namespace hs {

// The "Default Scenario" sessions of the script load VCSFileName, or the
// scenario's own file, from the directory of hostsim's executable; each file
// is reported once per process.
void PrintVoiceFileLint(const std::string& scriptText, std::ostream& out);

}  // namespace hs
