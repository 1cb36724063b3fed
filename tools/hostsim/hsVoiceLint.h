// The lint findings of the voice files a call script's sessions will load,
// printed before the script runs.
#pragma once

#include <ostream>

#include "hsScript.h"

namespace hs {

// The sessions of the script load their voice files from the directory of
// hostsim's executable, by the names the plan gives; each is linted with the
// script's catalogue, as vcstool lint --catalog does, and reported once per
// process. A file that is not there is the plug-in's to log.
void PrintVoiceFileLint(const ScriptPlan& plan, std::ostream& out);

}  // namespace hs
