// hostsim at scale, in virtual time: a thousand concurrent probe calls, each
// with a periodic timer and prompts, for a virtual minute. Reports calls per
// second of wall time and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "hostWire.h"
#include "hsHost.h"

namespace {

hs::Bytes ProbeOp(int32_t op, std::vector<int32_t> args, const std::string& text = "") {
  hs::Bytes r = hs::Record(host::kRunSize);
  hs::SetI32(r.data(), host::kRunOp, op);
  for (std::size_t i = 0; i < args.size(); ++i) hs::SetI32(r.data(), host::kRunArgs + 4 * i, args[i]);
  hs::PutText(r.data(), host::kRunText1, 256, text);
  return r;
}

void ThousandConcurrentCalls(benchmark::State& state) {
  const int calls = static_cast<int>(state.range(0));
  for (auto _ : state) {
    hs::HostConfig c;
    c.pluginPath = host::TestPluginPath();
    hs::Host h(c);
    if (!h.Ok()) {
      state.SkipWithError("test plug-in not loaded");
      return;
    }
    for (int i = 0; i < calls; ++i) {
      const std::string name = "c" + std::to_string(i);
      const int64_t t = i * 10;  // arrivals spread over ten seconds
      const int32_t node = i + 1;  // the host numbers call legs in arrival order
      h.At(t, [&h, name, node] {
        h.OpenCall(name, "100", "Probe Scenario", "ProbeReport=0");
        h.SendEvent(name, host::kProbeRun, ProbeOp(22, {1000, 1}));
        h.SendEvent(name, host::kProbeRun, ProbeOp(9, {node, 1}, "101,102,103"));
      });
      h.At(t + 60000, [&h, name] { h.CloseSession(name); });
    }
    h.RunUntil(75000);
  }
  state.counters["calls_per_second"] =
      benchmark::Counter(static_cast<double>(calls) * state.iterations(), benchmark::Counter::kIsRate);
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_kib"] = static_cast<double>(ru.ru_maxrss);
}
BENCHMARK(ThousandConcurrentCalls)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
