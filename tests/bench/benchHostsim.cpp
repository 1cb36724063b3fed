// hostsim at scale, in virtual time: whole prepaid calls through "Default
// Scenario" (PIN, balance, dial, ringback, a minute of talk with interim
// billing, the called party's hang-up, the caller's), all of them at once.
// Reports whole calls per second of wall time, with the host giving the
// plug-in every event of an instant before it waits (batch) and waiting after
// every action (message by message), both through the plug-in's worker, and
// in batch with the host's own thread delivering (hostsim's default); and
// the heap each concurrent call holds.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <map>

#include "tools/wire/wireRecords.h"
#include "tools/hostsim/hsHost.h"
#include "benchMain.h"

namespace {

constexpr int64_t kSpreadMs = 10000;  // arrivals over ten seconds...
constexpr int64_t kGridMs = 100;      // ...on the instants of a 100 ms grid
constexpr int64_t kCallerHangsUpMs = 90000;

// Calls per second of the message-by-message runs of this process, by the
// number of calls, so each batch run reports how many times faster it is.
std::map<int, double>& MessageByMessageRates() {
  static std::map<int, double> rates;
  return rates;
}

std::size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// `onHostThread`: the host's thread delivers the events (hostsim's default);
// otherwise the plug-in's worker does.
void WholeCalls(benchmark::State& state, bool batch, bool onHostThread) {
  const int calls = static_cast<int>(state.range(0));
  double perCall = 0, hostPerCall = 0, elapsed = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    hs::HostConfig c;
    c.pluginPath = host::TestPluginPath();
    c.batchDelivery = batch;
    c.onHostThread = onHostThread;
    // The worker's batch: host and worker take turns; message by message: they wait for each other.
    c.oneProcessor = batch && !onHostThread;
    c.keepRecords = false;  // nothing of the log or the prompts is reported here
    c.intParameters = {{11, 60}, {12, 30}, {13, 20}, {14, 40}};
    c.queueCapacity = calls;
    c.callees["*"] = hs::Callee{hs::Callee::Answers, 2000, 60000};
    hs::Host h(c);
    if (!h.Ok()) {
      state.SkipWithError("test plug-in not loaded");
      return;
    }
    h.Tariff().AddAccount(hs::Account{"2468", 1000000000000LL});
    h.Tariff().AddRate(hs::Rate{"7", 10000, 30});
    const std::string params =
        "DBIndex=0\r\nLanguage=1\r\nRepeatCount=2\r\nMaxPINErrors=3\r\nDefaultTO=30\r\nFirstPINTO=30\r\n"
        "EnterPINTO=30\r\nNumberTO=30\r\n";
    const int64_t instants = kSpreadMs / kGridMs;
    for (int64_t k = 0; k < instants; ++k) {
      std::vector<std::string> names;
      for (int i = static_cast<int>(k); i < calls; i += static_cast<int>(instants))
        names.push_back("c" + std::to_string(i));
      if (names.empty()) continue;
      // The calls of one instant arrive in one action of the host, and so do their callers' hang-ups.
      h.At(k * kGridMs, [&h, names, &params] {
        for (const auto& name : names) {
          h.OpenCall(name, "4950000000", "Default Scenario", params);
          h.AfterPrompt(name, [] {});
          h.AfterPrompt(name, [&h, name] { h.Press(name, "2468#"); });
          h.AfterPrompt(name, [&h, name] { h.Press(name, "74950000001#"); });
        }
      });
      h.At(k * kGridMs + kCallerHangsUpMs, [&h, names] {
        for (const auto& name : names) h.HangUp(name);
      });
    }
    // Every call is in its talk here.
    const std::size_t heapBefore = HeapInUse();
    h.RunUntil(kSpreadMs + 30000);
    perCall = static_cast<double>(HeapInUse() - heapBefore) / calls;
    hostPerCall = static_cast<double>(h.ApproxBytes()) / calls;
    h.RunUntil(kSpreadMs + kCallerHangsUpMs + 30000);
    h.Finish();
    elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    int talked = 0;
    for (const auto& s : h.Tariff().Services()) talked += s.secondsBilled >= 59;
    if (talked != calls) {
      state.SkipWithError(("only " + std::to_string(talked) + " calls talked their minute").c_str());
      return;
    }
  }
  state.counters["calls_per_second"] =
      benchmark::Counter(static_cast<double>(calls) * state.iterations(), benchmark::Counter::kIsRate);
  // The counter above becomes a rate only after the run: the wall time of
  // this run gives the same figure here.
  const double seconds = state.iterations() > 0 ? elapsed : 0;
  const double rate = seconds > 0 ? calls * static_cast<double>(state.iterations()) / seconds : 0;
  if (!batch && !onHostThread) {
    MessageByMessageRates()[calls] = rate;
  } else if (auto mbm = MessageByMessageRates().find(calls); mbm != MessageByMessageRates().end() && mbm->second > 0) {
    state.counters["times_message_by_message"] = rate / mbm->second;
  }
  state.counters["heap_bytes_per_call"] = perCall;
  state.counters["hostsim_bytes_per_call"] = hostPerCall;
  state.counters["plugin_bytes_per_call"] = perCall - hostPerCall;
}

void Batch(benchmark::State& state) { WholeCalls(state, true, false); }
void MessageByMessage(benchmark::State& state) { WholeCalls(state, false, false); }
void OnHostThread(benchmark::State& state) { WholeCalls(state, true, true); }

BENCHMARK(MessageByMessage)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(Batch)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(OnHostThread)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return bench::Main(argc, argv, "pincall_hostsim_bench", "Whole calls of hostsim at scale, in both delivery modes.");
}
