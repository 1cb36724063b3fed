// Call scripts: callers and called parties as behaviour, plus assertions.
// The format is described in the README.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "hsHost.h"

namespace hs {

struct ScriptResult {
  bool parsed = true;
  std::vector<std::string> failures;  // broken assertions and parse errors
  std::string output;                 // what a person reads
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
};

ScriptResult RunScript(const std::string& text, const ScriptOptions& options);
// The script's keywords as the README's table, and the host parameter names.
void PrintScriptReference(std::ostream& out);

}  // namespace hs
