// The virtual-time agenda at a crowded instant: one window's actions there,
// then as many of an earlier window's, as when the worker answers an
// earlier window while the host goes on; then the instant taken whole.
// Reports the time per action, which should not grow with the crowd.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "tools/hostsim/hsAgenda.h"
#include "benchMain.h"

namespace {

void CrowdedInstant(benchmark::State& state) {
  const int64_t crowd = state.range(0);
  for (auto _ : state) {
    hs::Agenda<int> a;
    const int earlier = a.Open();
    const int later = a.Open();
    a.Enter(later);
    for (int64_t i = 0; i < crowd; ++i) a.Put(hs::Agenda<int>::Entry{1000, 0, 0, static_cast<int>(i)});
    a.Enter(earlier);
    for (int64_t i = 0; i < crowd; ++i) a.Put(hs::Agenda<int>::Entry{1000, 0, 0, static_cast<int>(i)});
    a.Enter(-1);
    int64_t sum = 0;
    while (a.Ready()) sum += a.Take().what;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 2 * crowd);
}

}  // namespace

BENCHMARK(CrowdedInstant)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) {
  return bench::Main(argc, argv, "pincall_agenda_bench", "hostsim's agenda at a crowded instant: the time per action.");
}
