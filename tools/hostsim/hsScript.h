// Call scripts: callers and called parties as behaviour, plus assertions.
// The format is described in docs/hostsim.md.
#pragma once

#include <cstdio>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hsHost.h"

namespace hs {

// A line of the script that is wrong, or that the run goes on without.
struct ScriptDiagnostic {
  int line = 0;
  std::string message;  // what was expected there
};
// "FILE:LINE: error: message" (or "warning:"), as a compiler says it.
std::string FormatDiagnostic(const std::string& file, const ScriptDiagnostic& d, bool error);

// What a script's sessions will load, known once it is read: the voice files
// by the name each session gives its plug-in (relative to the program's
// folder, as VCSFileName or the scenario's name), and the catalogue.
struct ScriptPlan {
  std::vector<std::string> voiceFiles;
  std::string catalogPath;  // empty: none, or one that cannot be read
};

struct ScriptResult {
  bool parsed = true;
  std::vector<ScriptDiagnostic> errors;    // lines that cannot be read: nothing ran (also in failures)
  std::vector<ScriptDiagnostic> warnings;  // what the run went on without
  std::vector<std::string> failures;       // broken assertions, what the run's checks found, "line N: error"
  std::vector<CallRecord> records;         // with ScriptOptions::callRecords
  std::string output;                      // what a person reads
  std::string collected;  // with ScriptOptions::collect: every text the host collected (log, trace, debug data)
};

struct ScriptOptions {
  std::string pluginDir;    // where the plug-in builds lie
  std::string examplesDir;  // where the catalogue and parameter files lie
  bool trace = false;
  bool progress = false;
  bool messageByMessage = false;  // wait for the plug-in after every action
  // The host's thread delivers the events (HostConfig::onHostThread): the
  // fastest, and the same output. Off, the plug-in's worker does, the two
  // threads free or on one processor (HostConfig::oneProcessor).
  bool onHostThread = true;
  bool oneProcessor = false;
  bool collect = false;  // fill ScriptResult::collected
  int processor = -1;
  // The output written here as it is made, not kept in ScriptResult::output:
  // a large script's output is hundreds of megabytes. The trace is left in
  // only with `trace` asked (a script's own "trace on" does not show it),
  // and a zero byte ends the output, as printing it as a C string would.
  std::FILE* stream = nullptr;
  // For every call of the run (the rollout bench): a voice file, or a folder
  // whose file of the session's name it loads instead; session parameters
  // NAME=VALUE that take the place of the script's (UTF-8, as the script).
  std::string voiceFile;
  std::vector<std::pair<std::string, std::string>> params;
  bool callRecords = false;  // fill ScriptResult::records
  // Called once the script is read without errors, before it runs.
  std::function<void(const ScriptPlan&)> beforeRun;
};

ScriptResult RunScript(const std::string& text, const ScriptOptions& options);
// A call's session parameters for the run: the script's (`params`, lines
// "k=v" ended by CR LF) with ScriptOptions::params and voiceFile in their
// place. The name of the voice file the session will load is added to `voiceFiles`.
std::string RunParams(const std::string& params, const std::string& scenario, const ScriptOptions& options,
                      std::set<std::string>& voiceFiles);
// The script's keywords as docs/hostsim.md's table, and the host parameter names.
void PrintScriptReference(std::ostream& out);

}  // namespace hs
