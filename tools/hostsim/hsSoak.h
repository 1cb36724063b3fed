// The soak: randomized faulty calls through the real plug-in, batch after
// batch, each batch one call script in one virtual timeline; every run is
// checked against the invariants and a failing batch is shrunk to a minimal
// call script.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#include "hsScript.h"
#include "hsSoakCheck.h"
#include "hsSoakPlan.h"

namespace hs {

struct SoakOptions {
  int64_t calls = 0;
  uint64_t seed = 0;
  std::string faults = "default";
  int batchCalls = 100;
  std::string outDir;              // where minimal scripts go ("" = the working folder)
  std::set<std::string> tolerated;  // invariants reported without failing the run
  int shrinkRuns = 200;            // at most so many runs to shrink one finding
  ScriptOptions script;
};

int RunSoak(const SoakOptions& options, std::ostream& out);
// Runs a call script written by the soak and checks it the same way.
int ReplaySoak(const std::string& scriptText, const ScriptOptions& options, std::ostream& out);

// Drops calls, actions and faults of `plan` while `stillFails` holds; at
// most `maxRuns` tries. Returns the smallest plan that still fails.
SoakPlan ShrinkSoakPlan(SoakPlan plan, const std::function<bool(const SoakPlan&)>& stillFails, int maxRuns);

}  // namespace hs
