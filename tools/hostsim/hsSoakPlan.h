// The soak's calls: a batch of randomized calls, faulty hosts and tariff
// services, written as a call script that hostsim's own runner plays.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace hs {

// A repeatable random source, the same on every platform and compiler.
class SoakRandom {
 public:
  explicit SoakRandom(uint64_t seed) : fState(seed) {}
  uint64_t Next();
  int Range(int lo, int hi);  // lo..hi, both included
  bool Chance(int percent) { return Range(0, 99) < percent; }
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(Range(0, static_cast<int>(v.size()) - 1))];
  }
  std::string Digits(int n, const char* alphabet);

 private:
  uint64_t fState;
};

// Fault families the generator may use; `--faults` names them.
struct SoakFaults {
  std::set<std::string> on;
  bool Has(const std::string& f) const { return on.count(f) != 0; }
  // "default", "all" or a comma list; an unknown name gives a problem text.
  static SoakFaults Parse(const std::string& list, std::string* problem);
  static const std::vector<std::string>& Known();
  static std::string DefaultList();
};

struct SoakAction {
  int64_t ms;
  std::string line;
};

struct SoakCall {
  std::string name;
  std::vector<std::string> setup;   // its called parties
  std::vector<SoakAction> actions;  // in the order they were made
};

struct SoakPlan {
  std::vector<std::string> header;  // parameters, accounts, rates, tariff mode
  std::vector<std::string> faults;  // the batch's host and tariff faults
  std::vector<SoakCall> calls;
  std::vector<std::string> secrets;  // digit strings typed as PINs: they must stay hidden
  int64_t runMs = 0;
  bool shutdownMidCall = false;  // the run stops while calls are still going on
  bool traceIds = false;         // the trace names the services (replies come out of turn)
};

// What a batch leaves after its last action for its sessions to end on
// their own: the longest end of a call is a service close and then a
// tariff session close, each waiting up to 120 s for a silent tariff
// service, after the farewell and the rest of a dial wait.
constexpr int64_t kSoakEndRoomMs = 2 * 120000 + 60000;

// A batch of `calls` calls, named from `firstCall` on, drawn from `seed`.
SoakPlan GenerateSoakPlan(uint64_t seed, int firstCall, int calls, const SoakFaults& faults);
// The plan as a call script; `title` goes into its first comment.
std::string RenderSoakPlan(const SoakPlan& plan, const std::string& title = "");
// Reads back what the soak needs of a rendered plan (secrets, run end, the
// shutdown mark) from the script's "#soak" comments and lines.
SoakPlan SoakPlanOfScript(const std::string& script);

}  // namespace hs
