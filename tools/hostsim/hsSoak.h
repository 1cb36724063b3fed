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
#include <vector>

#include "hsScript.h"
#include "hsSoakCheck.h"
#include "hsSoakPlan.h"

namespace hs {

struct SoakOptions {
  int64_t calls = 0;
  uint64_t seed = 0;
  std::string faults = "default";
  int batchCalls = 100;
  std::string outDir;               // where minimal scripts go ("" = the working folder)
  std::set<std::string> tolerated;  // invariants reported without failing the run
  int shrinkRuns = 200;             // at most so many runs to shrink one finding
  ScriptOptions script;
  // Batches run in so many processes at once, each its own host and plug-in;
  // what is printed is the same for any number.
  int jobs = 1;
  std::vector<std::string> partCommand;  // the program and its arguments, to start one more soak process
  int part = -1, parts = 0;              // this process runs batches part, part + parts, ... of them
};

// The processes a soak may use by default on this machine.
int DefaultSoakJobs();

// What the summary needs of one batch's run; each process of a soak run in
// several prints these, the process that started it reads them.
struct SoakOutcome {
  int calls = 0;
  int sessions = 0;
  std::size_t failures = 0;
  uint32_t digest = 0;  // of the run's output
  std::vector<SoakFinding> findings;
};
void WriteSoakOutcome(std::ostream& out, int64_t batch, const SoakOutcome& outcome);
// Takes the lines WriteSoakOutcome wrote, one at a time.
class SoakOutcomeReader {
 public:
  bool Line(const std::string& line);               // false: not a line of an outcome
  bool Take(int64_t& batch, SoakOutcome& outcome);  // once an outcome's last line is in

 private:
  SoakOutcome fOutcome;
  int64_t fBatch = -1;
  std::size_t fFindings = 0;
  bool fComplete = false;
};

int RunSoak(const SoakOptions& options, std::ostream& out);
// Runs a call script written by the soak and checks it the same way.
int ReplaySoak(const std::string& scriptText, const ScriptOptions& options, std::ostream& out);

// Drops calls, actions and faults of `plan` while `stillFails` holds; at
// most `maxRuns` tries. Returns the smallest plan that still fails.
SoakPlan ShrinkSoakPlan(SoakPlan plan, const std::function<bool(const SoakPlan&)>& stillFails, int maxRuns);

}  // namespace hs
