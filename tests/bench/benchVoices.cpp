// Voice holders at scale: opening the sample file for the first holder and
// for the thousandth, the balance announcement, a seven-digit NUMBER, the
// memory that a thousand holders take beyond their shared copy, and the
// worst phrases a voice file of 1 MiB can hold.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "voices/scnVoices.h"
#include "benchMain.h"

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

// Voice files of about 1 MiB built to make one phrase as costly as they
// can: fan-out of named macros, fan-out through calls, long words fanned
// out, calls nested to the limit over a long text, NUMBER over sections of
// long phrases, and fifty thousand macros looked up by name.
std::string WorstFile(int shape) {
  constexpr std::size_t kMiB = 1u << 20;
  std::string f = "[Service]\n0=@A\n[Macro]\n";
  switch (shape) {
    case 0: f += "A=@A,@A\n"; break;
    case 1: f += "A=ASIS(@A,@A,@A,@A)\n"; break;
    case 2: f += "A=@W,@A,@A\nW=" + std::string(kMiB - 64, 'w') + "\n"; break;
    case 3: {
      f = "[Service]\n0=";
      const std::size_t calls = (kMiB - 64) / 8;
      for (std::size_t i = 0; i < calls / 2; ++i) f += "ASIS(";
      f += "1";
      for (std::size_t i = 0; i < calls / 2; ++i) f += ")";
      f += "\n";
      break;
    }
    case 4: {
      f += "A=NUMBER(AMOUNT,$7FFFFFFE),NUMBER(AMOUNT,$7FFFFFFE),@A,@A\n[Numbers(Amount)]\nm.s=1\nt.s=1\n";
      std::string phrase;
      while (phrase.size() < 20000) phrase += "1,";
      for (const char* key : {"1", "2", "4", "7", "20", "40", "100", "400", "m.*", "m.4", "t.*", "t.4", "m.+", "t.+"})
        f += std::string(key) + "=" + phrase + "\n";
      break;
    }
    case 5: {
      f += "A=@M49999,@A,@A\n";
      for (int i = 0; f.size() < kMiB - 32; ++i) f += "M" + std::to_string(i) + "=" + std::to_string(i) + "\n";
      break;
    }
  }
  return f;
}

void WorstPhraseOfAMebibyteFile(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / ("pincall-bench-" + std::to_string(state.range(0)));
  std::filesystem::create_directories(dir);
  const std::string content = WorstFile(static_cast<int>(state.range(0)));
  std::ofstream(dir / "worst.vcs", std::ios::binary) << content;
  tAutoVoiceHolder h;
  h.LoadVoiceFile(dir.string() + "/", "worst", nullptr);
  int reached = 0;
  h.OnBoundReached([&](const std::string&) { ++reached; });
  const tParamList vars;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string phrase = h.GetKeyedPhrase("Service", vars, 0);
    bytes = phrase.size();
    benchmark::DoNotOptimize(phrase);
  }
  state.counters["file_bytes"] = static_cast<double>(content.size());
  state.counters["result_bytes"] = static_cast<double>(bytes);
  state.counters["bound_reached"] = reached > 0 ? 1 : 0;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(WorstPhraseOfAMebibyteFile)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::Main(argc, argv, "pincall_voice_bench",
                     "The voice holder: loading voice files, phrases and their expansion.");
}
