/*
 * Runs randomized batches of calls and reports which invariants broke. RunSoak derives a seed for
 * each batch, builds its plan, runs it as a script and boils the run down to a SoakOutcome. With
 * several jobs, Parts starts further processes that run the batches and print their outcomes as
 * text, which SoakOutcomeReader turns back into outcomes on one reader thread per process. The
 * first process takes these strictly in batch order, so its report does not depend on which
 * process finished first. The first finding of each kind that is not tolerated is shrunk by
 * rerunning ever smaller plans, then written out as a script for ReplaySoak.
 */
#include "hsSoak.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace hs {

namespace {

// Depends on nothing but the soak's seed and the batch number, so every process makes the same
// plan for a batch whoever runs it. For batch 0 the product is 0 and the soak's seed goes in
// unchanged.
uint64_t BatchSeed(uint64_t seed, int64_t batch) {
  SoakRandom r(seed ^ (static_cast<uint64_t>(batch) * 0xD1B54A32D192ED03ull));
  return r.Next();
}

// A short fingerprint of a run's output, to compare two builds run for run.
uint32_t Digest(const std::string& s) {
  // 32-bit FNV-1a. The bytes are taken as unsigned, so text outside ASCII gives the same digest
  // whether plain char is signed or not.
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

std::string Hex32(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08x", v);
  return b;
}

// Counts matches that do not overlap. `what` must not be empty, as the search would then never
// move on.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}

struct Run {
  ScriptResult result;
  std::vector<SoakFinding> findings;
};

// A script that does not parse gives one finding per error and skips the invariant check, which
// needs a trace to read.
Run RunPlan(const SoakPlan& plan, const ScriptOptions& options, const std::string& title = "") {
  Run run;
  const std::string text = RenderSoakPlan(plan, title);
  run.result = RunScript(text, options);
  if (!run.result.parsed) {
    for (const auto& e : run.result.errors)
      run.findings.push_back({inv::kHostCheck, "script: line " + std::to_string(e.line) + ": " + e.message});
    return run;
  }
  run.findings = CheckSoakRun(text, plan, run.result);
  return run;
}

// The count of " open session " takes in the trace's "redirect: open session" lines too, so a
// batch can show more sessions than calls.
SoakOutcome OutcomeOf(const Run& run, int calls) {
  const std::string& o = run.result.output;
  return SoakOutcome{calls, Count(o, " open session "), run.result.failures.size(), Digest(o), run.findings};
}

// The detail's line ends and backslashes escaped, so that a finding is one line.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// Undoes Escaped. An unknown escape yields its second character, which also covers the doubled
// backslash; a lone backslash at the very end is kept as it is.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

// The other soak processes are started through a POSIX shell: under
// Windows a soak runs in one process.
#ifdef _WIN32
#define popen _popen
#define pclose _pclose
constexpr bool kPartsCanStart = false;
#else
constexpr bool kPartsCanStart = true;
#endif

// Inside single quotes a POSIX shell takes everything literally except the quote itself, so that
// one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& arg) {
  std::string out = "'";
  for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The other processes of a soak; their outcomes are collected as they come,
// and taken in batch order.
class Parts {
 public:
  // Starts one process per job, each told its share as k/jobs: with four jobs they get 0/4 to 3/4.
  // A process that cannot start records a problem, and the others go on.
  Parts(const SoakOptions& options) {
    for (int k = 0; k < options.jobs; ++k) {
      std::string command;
      for (const auto& a : options.partCommand) command += ShellQuoted(a) + " ";
      command += "--soak-part " + std::to_string(k) + "/" + std::to_string(options.jobs);
      FILE* pipe = popen(command.c_str(), "r");
      if (!pipe) {
        Fail("cannot start part " + std::to_string(k));
        continue;
      }
      {
        // Counted before its reader starts: a batch asked for at once must
        // wait for it, not find no process running.
        std::lock_guard<std::mutex> hold(fLock);
        ++fRunning;
      }
      fReaders.emplace_back([this, pipe, k] { Read(pipe, k); });
    }
  }
  // Each reader runs until its process closes its output, so destruction waits for the processes
  // to end, also when RunSoak returns early over a problem.
  ~Parts() {
    for (auto& r : fReaders) r.join();
  }
  // The outcome of that batch, once a process has it; false when none will.
  bool Take(int64_t batch, SoakOutcome& outcome) {
    std::unique_lock<std::mutex> hold(fLock);
    // Waits for this batch alone; outcomes of later batches stay in the map until asked for. A
    // problem or the end of all readers also wakes it, or it would wait forever for a batch nobody
    // will deliver.
    fChanged.wait(hold, [&] { return fOutcomes.count(batch) || !fProblem.empty() || fRunning == 0; });
    // The map is looked at before the problem counts, so an outcome that came in before another
    // part failed is still handed out.
    auto it = fOutcomes.find(batch);
    if (it == fOutcomes.end()) return false;
    outcome = std::move(it->second);
    fOutcomes.erase(it);
    return true;
  }
  std::string Problem() {
    std::lock_guard<std::mutex> hold(fLock);
    return fProblem.empty() ? "a part ended before its batches" : fProblem;
  }

 private:
  // Takes fLock itself, so a caller must not hold it. The first problem is kept, since later ones
  // often follow from it.
  void Fail(const std::string& why) {
    std::lock_guard<std::mutex> hold(fLock);
    if (fProblem.empty()) fProblem = why;
    fChanged.notify_all();
  }
  void Read(FILE* pipe, int k) {
    std::string line;
    SoakOutcomeReader reader;
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
      if (c != '\n') {
        line += static_cast<char>(c);
        continue;
      }
      // An unexpected line is recorded as a problem but reading goes on to the end of the output,
      // so the process is not left blocked on a full pipe.
      if (!reader.Line(line)) Fail("part " + std::to_string(k) + " printed: " + line);
      int64_t batch;
      SoakOutcome outcome;
      if (reader.Take(batch, outcome)) {
        std::lock_guard<std::mutex> hold(fLock);
        fOutcomes[batch] = std::move(outcome);
        fChanged.notify_all();
      }
      line.clear();
    }
    // Waits for the process to exit. Its failure is recorded before fRunning goes down, so that
    // whoever wakes to find nothing running also finds the reason.
    const int status = pclose(pipe);
    if (status != 0) Fail("part " + std::to_string(k) + " failed (status " + std::to_string(status) + ")");
    std::lock_guard<std::mutex> hold(fLock);
    --fRunning;
    fChanged.notify_all();
  }

  // Guards fOutcomes, fProblem and fRunning, which the readers and the taking thread share. Each
  // change that can end a wait in Take is followed by a notify on fChanged.
  std::mutex fLock;
  std::condition_variable fChanged;
  std::map<int64_t, SoakOutcome> fOutcomes;
  std::string fProblem;
  int fRunning = 0;
  std::vector<std::thread> fReaders;
};

bool Has(const std::vector<SoakFinding>& findings, const std::string& invariant) {
  for (const auto& f : findings)
    if (f.invariant == invariant) return true;
  return false;
}

std::size_t ActionCount(const SoakPlan& p) {
  std::size_t n = 0;
  for (const auto& c : p.calls) n += c.actions.size();
  return n;
}

}  // namespace

// Greedy: a part is left out for good as soon as the plan without it still fails. The plan given
// must fail already, and it is replaced only by candidates that failed too, so the result fails
// even when the runs are used up halfway.
SoakPlan ShrinkSoakPlan(SoakPlan plan, const std::function<bool(const SoakPlan&)>& stillFails, int maxRuns) {
  int runs = 0;
  auto tryPlan = [&](const SoakPlan& candidate) {
    // Once the runs are used up every try counts as not failing, so the remaining loops step to
    // their ends without another run.
    if (runs >= maxRuns) return false;
    ++runs;
    return stillFails(candidate);
  };
  // Calls: drop ever smaller slices while the failure stays, then single
  // calls until none can go.
  auto dropCalls = [&](std::size_t chunk) {
    bool dropped = false;
    // After a drop `start` stays, because the calls behind the slice have moved into its place;
    // otherwise it steps past the slice. The last call is never dropped.
    for (std::size_t start = 0; start < plan.calls.size() && plan.calls.size() > 1 && runs < maxRuns;) {
      SoakPlan candidate = plan;
      const std::size_t end = std::min(plan.calls.size(), start + chunk);
      candidate.calls.erase(candidate.calls.begin() + static_cast<std::ptrdiff_t>(start),
                            candidate.calls.begin() + static_cast<std::ptrdiff_t>(end));
      if (!candidate.calls.empty() && tryPlan(candidate)) {
        plan = std::move(candidate);
        dropped = true;
      } else {
        start = end;
      }
    }
    return dropped;
  };
  // Eight calls are tried in slices of 4, then 2; three calls go straight to single ones. Each
  // further pass over single calls needs a drop in the pass before, so the passes end.
  for (std::size_t chunk = plan.calls.size() / 2; chunk > 1; chunk /= 2) dropCalls(chunk);
  while (dropCalls(1)) {
  }
  // Actions of the calls that are left, except the arrival itself and the
  // caller's last hang-up, after which nobody stays on the line: without it
  // a call that never ends would pass for the failure being shrunk.
  auto lastHangUp = [](const SoakCall& call) {
    // Searches from the back and stops before action 0. The 0 returned when there is no hang-up
    // matches no index of the loop below, which starts at 1.
    for (std::size_t a = call.actions.size(); a-- > 1;)
      if (call.actions[a].line == "hangup " + call.name) return a;
    return std::size_t{0};
  };
  for (std::size_t c = 0; c < plan.calls.size(); ++c)
    for (std::size_t a = 1; a < plan.calls[c].actions.size();) {
      // Looked up afresh each time, as removing an earlier action shifts the hang-up's index.
      if (a == lastHangUp(plan.calls[c])) {
        ++a;
        continue;
      }
      SoakPlan candidate = plan;
      candidate.calls[c].actions.erase(candidate.calls[c].actions.begin() + static_cast<std::ptrdiff_t>(a));
      if (tryPlan(candidate)) plan = std::move(candidate);
      else ++a;
    }
  // Faults, then called parties nobody dials any more.
  for (std::size_t f = 0; f < plan.faults.size();) {
    SoakPlan candidate = plan;
    candidate.faults.erase(candidate.faults.begin() + static_cast<std::ptrdiff_t>(f));
    if (tryPlan(candidate)) plan = std::move(candidate);
    else ++f;
  }
  for (std::size_t c = 0; c < plan.calls.size(); ++c)
    for (std::size_t s = 0; s < plan.calls[c].setup.size();) {
      SoakPlan candidate = plan;
      candidate.calls[c].setup.erase(candidate.calls[c].setup.begin() + static_cast<std::ptrdiff_t>(s));
      if (tryPlan(candidate)) plan = std::move(candidate);
      else ++s;
    }
  return plan;
}

// A header line, then one line per finding: "batch 3 100 104 0 2166136261 2" announces two
// findings. The name ends at the first tab, so tabs within the detail survive. The flush lets the
// reading process have the outcome at once, not when a buffer fills.
void WriteSoakOutcome(std::ostream& out, int64_t batch, const SoakOutcome& o) {
  out << "batch " << batch << " " << o.calls << " " << o.sessions << " " << o.failures << " " << o.digest << " "
      << o.findings.size() << "\n";
  for (const auto& f : o.findings) out << f.invariant << "\t" << Escaped(f.detail) << "\n";
  out.flush();
}

bool SoakOutcomeReader::Line(const std::string& line) {
  // fFindings counts the finding lines still to come; while it is above 0 a line is a finding,
  // otherwise it must be a header. Take has to be called after each line, since the next header
  // overwrites a finished outcome.
  if (fFindings > 0) {
    const auto tab = line.find('\t');
    fOutcome.findings.push_back({line.substr(0, tab), tab == std::string::npos ? "" : Unescaped(line.substr(tab + 1))});
    fComplete = --fFindings == 0;
    return tab != std::string::npos;
  }
  std::istringstream in(line);
  std::string word;
  fOutcome = SoakOutcome{};
  in >> word >> fBatch >> fOutcome.calls >> fOutcome.sessions >> fOutcome.failures >> fOutcome.digest >> fFindings;
  if (word != "batch" || in.fail()) {
    // The count may have been read even though the first word was wrong; left standing, it would
    // make the next lines pass for findings.
    fFindings = 0;
    return false;
  }
  fComplete = fFindings == 0;
  return true;
}

bool SoakOutcomeReader::Take(int64_t& batch, SoakOutcome& outcome) {
  if (!fComplete) return false;
  fComplete = false;
  batch = fBatch;
  outcome = std::move(fOutcome);
  fOutcome = SoakOutcome{};
  return true;
}

int DefaultSoakJobs() {
  if (!kPartsCanStart) return 1;
  // Each keeps to one processor; one is left to the first process and the
  // rest of the machine.
  const unsigned n = std::thread::hardware_concurrency();
  // Eight processors give 7 jobs, 64 give 16. An unknown count is reported as 0 and gives 1.
  return static_cast<int>(std::clamp(n > 1 ? n - 1 : 1u, 1u, 16u));
}

// Returns 0 when no finding outside the tolerated kinds came up, 1 when one did, and 2 when the
// fault list is wrong or a part failed.
int RunSoak(const SoakOptions& options, std::ostream& out) {
  std::string problem;
  const SoakFaults faults = SoakFaults::Parse(options.faults, &problem);
  if (!problem.empty()) {
    out << "soak: " << problem << "\n";
    return 2;
  }
  // At least one call a batch, or the loops below would never get to the end.
  const int per = std::max(1, options.batchCalls);
  // Each process of a soak in several keeps its host and worker on a
  // processor of its own: no message crosses between processors, and the
  // processes do not crowd each other. A single process runs free, on two.
  ScriptOptions script = options.script;
  script.oneProcessor = options.parts > 0;
  script.processor = options.parts > 0 ? options.part : -1;
  if (options.parts > 0) {
    // One process of a soak run in several: its batches' outcomes only.
    int64_t done = 0;
    // Every part walks through all batches and runs only its own: part 1 of 4 runs 1, 5, 9 and so
    // on. Counting the others keeps `done`, which goes into the plan, the same as in the first
    // process.
    for (int64_t batch = 0; done < options.calls; ++batch) {
      // The last batch takes what is left: 250 calls at 100 a batch make 100, 100 and 50.
      const int n = static_cast<int>(std::min<int64_t>(per, options.calls - done));
      if (batch % options.parts == options.part) {
        const SoakPlan plan = GenerateSoakPlan(BatchSeed(options.seed, batch), static_cast<int>(done), n, faults);
        WriteSoakOutcome(out, batch, OutcomeOf(RunPlan(plan, script), n));
      }
      done += n;
    }
    // Findings do not change the exit status here: they travel in the outcomes, and Parts takes
    // any other status for a failed process.
    return 0;
  }
  std::string faultList;
  for (const auto& f : SoakFaults::Known())
    if (faults.Has(f)) faultList += (faultList.empty() ? "" : ",") + f;
  out << "soak: seed " << options.seed << ", " << options.calls << " calls, faults "
      << (faultList.empty() ? "none" : faultList) << ", " << options.batchCalls << " calls a batch\n";
  out.flush();
  const auto started = std::chrono::steady_clock::now();
  struct First {
    int64_t calls;
    int64_t batch;
    std::string detail;
    int count = 0;
  };
  std::map<std::string, First> first;
  std::vector<std::string> written;
  int64_t done = 0;
  std::unique_ptr<Parts> parts;
  if (kPartsCanStart && options.jobs > 1 && !options.partCommand.empty()) parts = std::make_unique<Parts>(options);
  for (int64_t batch = 0; done < options.calls; ++batch) {
    const int n = static_cast<int>(std::min<int64_t>(per, options.calls - done));
    const uint64_t seed = BatchSeed(options.seed, batch);
    // Made even when a part ran the batch, because shrinking starts from the plan and the outcome
    // does not carry it.
    const SoakPlan plan = GenerateSoakPlan(seed, static_cast<int>(done), n, faults);
    SoakOutcome outcome;
    if (!parts) {
      outcome = OutcomeOf(RunPlan(plan, script), n);
    } else if (!parts->Take(batch, outcome)) {
      out << "soak: " << parts->Problem() << "\n";
      return 2;
    }
    done += n;
    out << "batch " << batch << ": " << n << " calls, " << outcome.sessions << " sessions, " << outcome.failures
        << " host failures, " << outcome.findings.size() << " findings, output " << Hex32(outcome.digest) << "\n";
    std::set<std::string> newHere;
    for (const auto& f : outcome.findings) {
      auto it = first.find(f.invariant);
      if (it == first.end()) {
        // `done` already includes this batch, so the count of calls is that at the batch's end,
        // not at the failing call.
        first[f.invariant] = First{done, batch, f.detail, 1};
        newHere.insert(f.invariant);
        out << "FINDING " << f.invariant << " after " << done << " calls (batch " << batch << "): " << f.detail << "\n";
      } else {
        ++it->second.count;
      }
    }
    // Each kind of finding once: shrunk to the fewest calls that still show it.
    for (const auto& invariant : newHere) {
      if (options.tolerated.count(invariant)) continue;
      // A candidate counts as failing only if it breaks this same invariant, so shrinking cannot
      // drift to another kind of finding. These runs take place in this process, also when parts
      // run the batches.
      const SoakPlan small = ShrinkSoakPlan(
          plan, [&](const SoakPlan& p) { return Has(RunPlan(p, script).findings, invariant); }, options.shrinkRuns);
      const std::string title = "soak finding " + invariant + ": seed " + std::to_string(options.seed) + ", batch " +
                                std::to_string(batch) + "\n# replay: hostsim --soak-replay THIS.call";
      // One file per kind and seed; a repeat with the same seed replaces it. outDir is put in
      // front as it stands, so it must end in a separator.
      const std::string path = options.outDir + "soak-" + invariant + "-" + std::to_string(options.seed) + ".call";
      std::ofstream(path, std::ios::binary) << RenderSoakPlan(small, title);
      written.push_back(path);
      out << "  minimal script: " << path << " (" << small.calls.size() << " call(s), " << ActionCount(small)
          << " actions, " << small.faults.size() << " fault(s))\n";
    }
    out.flush();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The speed differs from run to run, so it goes to stderr and `out` stays comparable between
  // runs.
  std::fprintf(stderr, "soak: %lld calls in %.1f s, %.0f calls per second\n", static_cast<long long>(done), seconds,
               seconds > 0 ? static_cast<double>(done) / seconds : 0.0);
  int failing = 0;
  out << "soak: " << done << " calls, " << first.size() << " kind(s) of finding\n";
  for (const auto& [invariant, f] : first) {
    const bool tolerated = options.tolerated.count(invariant) != 0;
    out << "  " << invariant << ": " << f.count << " finding(s), first after " << f.calls << " calls"
        << (tolerated ? " (tolerated)" : "") << "\n";
    if (!tolerated) ++failing;
  }
  if (failing) {
    out << "FAILED: soak invariant(s):";
    for (const auto& [invariant, f] : first)
      if (!options.tolerated.count(invariant)) out << " " << invariant;
    out << "; replay with --soak " << options.calls << " --seed " << options.seed << "\n";
  }
  return failing ? 1 : 0;
}

// The plan is read back from the script because the check needs more than the trace, such as its
// faults, secrets and run length. No kind is tolerated here: any finding, a parse error included,
// returns 1.
int ReplaySoak(const std::string& scriptText, const ScriptOptions& options, std::ostream& out) {
  const SoakPlan plan = SoakPlanOfScript(scriptText);
  ScriptResult result = RunScript(scriptText, options);
  std::vector<SoakFinding> findings;
  if (!result.parsed)
    for (const auto& e : result.errors)
      findings.push_back({inv::kHostCheck, "script: line " + std::to_string(e.line) + ": " + e.message});
  else findings = CheckSoakRun(scriptText, plan, result);
  std::set<std::string> kinds;
  for (const auto& f : findings) {
    out << "FINDING " << f.invariant << ": " << f.detail << "\n";
    kinds.insert(f.invariant);
  }
  if (kinds.empty()) {
    out << "soak replay: every invariant held\n";
    return 0;
  }
  out << "FAILED: soak invariant(s):";
  for (const auto& k : kinds) out << " " << k;
  out << "\n";
  return 1;
}

}  // namespace hs
