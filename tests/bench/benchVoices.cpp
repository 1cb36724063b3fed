// Voice holders at scale: opening the sample file for the first holder and
// for the thousandth, the balance announcement, a seven-digit NUMBER, and
// the memory that a thousand holders take beyond their shared copy.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <vector>

#include "voices/scnVoices.h"

namespace {

std::string Examples() { return std::string(PINCALL_SOURCE_DIR) + "/examples/"; }

void LoadFirstHolder(benchmark::State& state) {
  for (auto _ : state) {
    tAutoVoiceHolder h;  // nobody else holds the file: parsed afresh
    benchmark::DoNotOptimize(h.LoadVoiceFile(Examples(), "Default Scenario", nullptr));
  }
}
BENCHMARK(LoadFirstHolder)->Unit(benchmark::kMicrosecond);

void LoadThousandthHolder(benchmark::State& state) {
  std::vector<std::unique_ptr<tAutoVoiceHolder>> others(999);
  for (auto& o : others) {
    o = std::make_unique<tAutoVoiceHolder>();
    o->LoadVoiceFile(Examples(), "Default Scenario", nullptr);
  }
  for (auto _ : state) {
    tAutoVoiceHolder h;
    benchmark::DoNotOptimize(h.LoadVoiceFile(Examples(), "Default Scenario", nullptr));
  }
  // Memory of a thousand holders beyond the one shared copy.
  const auto before = mallinfo2().uordblks;
  std::vector<std::unique_ptr<tAutoVoiceHolder>> more(1000);
  for (auto& o : more) {
    o = std::make_unique<tAutoVoiceHolder>();
    o->LoadVoiceFile(Examples(), "Default Scenario", nullptr);
    o->SelectLanguage(1, nullptr);
  }
  const auto after = mallinfo2().uordblks;
  state.counters["bytes_per_holder"] = static_cast<double>(after - before) / 1000.0;
}
BENCHMARK(LoadThousandthHolder)->Unit(benchmark::kMicrosecond);

tParamList AccountVariables() {
  tParamList vars;
  vars.SetValue("ACCOUNT.KIND", "1");
  vars.SetValue("ACCOUNT.CURR", "643");
  vars.SetValue("ACCOUNT.SUMM", "1234567.89");
  return vars;
}

void BalanceAnnouncement(benchmark::State& state) {
  tAutoVoiceHolder h;
  h.LoadVoiceFile(Examples(), "Default Scenario", nullptr);
  h.SelectLanguage(1, nullptr);
  const tParamList vars = AccountVariables();
  for (auto _ : state) benchmark::DoNotOptimize(h.GetKeyedPhrase("Service", vars, 0));
}
BENCHMARK(BalanceAnnouncement)->Unit(benchmark::kMicrosecond);

void SevenDigitNumber(benchmark::State& state) {
  tAutoVoiceHolder h;
  h.LoadVoiceFile(Examples(), "Default Scenario", nullptr);
  h.SelectLanguage(1, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(h.ApplyMacro("NUMBER", "AMOUNT,1234567,"));
}
BENCHMARK(SevenDigitNumber)->Unit(benchmark::kMicrosecond);

}  // namespace
