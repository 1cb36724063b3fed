// Cost of handing a message from autoProcessMessage to the session's
// handler, with one open session and with ten thousand, against the bare
// hand-off (mutex, deque, semaphore) that no plug-in code can beat.
//
// Each iteration queues a batch while the worker is held, then lets it
// drain: the time counted is submitting plus delivering, without the
// wake-up races of a free-running producer and consumer.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <semaphore>
#include <thread>

#include "tools/testhost/hostPlugin.h"
#include "tools/testhost/hostRecorder.h"
#include "tools/testhost/hostProbe.h"
#include "tools/wire/wireRecords.h"
#include "benchMain.h"

using namespace host;
using namespace hs;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBatch = 20000;

Plugin& TestPlugin() {
  static Plugin p(TestPluginPath());
  return p;
}

void PluginHandOff(benchmark::State& state) {
  Plugin& plugin = TestPlugin();
  if (!plugin.Ok()) {
    state.SkipWithError("test plug-in not loaded");
    return;
  }
  const int sessions = static_cast<int>(state.range(0));
  Recorder& rec = Recorder::Instance();
  rec.Clear();
  plugin->autoInitialize();
  for (int n = 1; n <= sessions; ++n) {
    uint32_t h = 0;
    plugin->autoOpenSession(&h, n, "Probe Scenario", "ProbeReport=0", &Recorder::Callback, nullptr);
  }
  uint8_t record[12] = {12, 0, 0, 0, 1, 0, 0, 0};
  uint8_t sleep[8] = {8, 0, 0, 0, 30, 0, 0, 0};  // long enough to queue a batch
  std::size_t seen = rec.Commands().size();      // opening asked the host for parameter 7
  int next = 0;
  for (auto _ : state) {
    plugin->autoProcessMessage(1, kProbeSleep, sleep, 0, -1, nullptr);
    const auto t0 = Clock::now();
    int last = 1;
    for (int i = 0; i < kBatch; ++i) {
      last = next + 1;
      next = (next + 7919) % sessions;  // spread over the table
      plugin->autoProcessMessage(last, 0x10030002, record, 0, i, nullptr);
    }
    const auto submitted = Clock::now();
    plugin->autoProcessMessage(last, kProbeReportNow, nullptr, 0, -1, nullptr);
    seen += 2;  // the awakening and the report
    rec.WaitFor([&](const std::vector<Command>& cs) { return cs.size() >= seen; });
    const auto cs = rec.Commands();
    const auto awake = cs[seen - 2].at, done = cs[seen - 1].at;
    if (cs[seen - 2].code != kProbeAwake || awake < submitted) {
      state.SkipWithError("the worker woke before the batch was queued");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>((submitted - t0) + (done - awake)).count());
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  plugin->autoFinalize();
  rec.Clear();
}
BENCHMARK(PluginHandOff)->Arg(1)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// A host that loads the plug-in for a short job starts and stops it: the
// stop must not wait for the worker's next wake-up.
void InitializeFinalize(benchmark::State& state) {
  Plugin& plugin = TestPlugin();
  if (!plugin.Ok()) {
    state.SkipWithError("test plug-in not loaded");
    return;
  }
  Recorder& rec = Recorder::Instance();
  for (auto _ : state) {
    rec.Clear();
    plugin->autoInitialize();
    uint32_t h = 0;
    plugin->autoOpenSession(&h, 1, "Probe Scenario", "ProbeReport=0", &Recorder::Callback, nullptr);
    // Once the report is in, the worker has gone back to sleep on its queue.
    const std::size_t seen = rec.Commands().size() + 1;
    plugin->autoProcessMessage(1, kProbeReportNow, nullptr, 0, -1, nullptr);
    rec.WaitFor([&](const std::vector<Command>& cs) { return cs.size() >= seen; });
    plugin->autoFinalize();
  }
  rec.Clear();
}
BENCHMARK(InitializeFinalize)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same producer/consumer shape with nothing else in it.
void BareHandOff(benchmark::State& state) {
  struct Msg {
    int32_t code;
    void* record;
  };
  std::mutex m;
  std::deque<Msg> queue;
  std::counting_semaphore<0x7FFFFFFF> signal(0);
  std::atomic<bool> stop{false}, gate{false};
  std::atomic<long> delivered{0};
  Clock::time_point opened, done;
  std::thread worker([&] {
    while (!stop) {
      if (!signal.try_acquire_for(std::chrono::milliseconds(20))) continue;
      Msg msg{};
      {
        std::lock_guard<std::mutex> g(m);
        msg = queue.front();
        queue.pop_front();
      }
      if (msg.code == 0) {  // hold until the batch is queued
        while (!gate.load(std::memory_order_acquire)) std::this_thread::yield();
        opened = Clock::now();
        continue;
      }
      benchmark::DoNotOptimize(msg.code);
      std::free(msg.record);
      if (msg.code == 2) done = Clock::now();
      delivered.fetch_add(1, std::memory_order_release);
    }
  });
  uint8_t record[12] = {12, 0, 0, 0, 1, 0, 0, 0};
  long sent = 0;
  auto push = [&](int32_t code, void* copy) {
    {
      std::lock_guard<std::mutex> g(m);
      queue.push_back({code, copy});
    }
    signal.release();
  };
  for (auto _ : state) {
    gate = false;
    push(0, nullptr);
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      void* copy = std::malloc(sizeof record);
      std::memcpy(copy, record, sizeof record);
      push(i + 1 == kBatch ? 2 : 1, copy);
    }
    const auto submitted = Clock::now();
    gate = true;
    sent += kBatch;
    while (delivered.load(std::memory_order_acquire) < sent) std::this_thread::yield();
    state.SetIterationTime(std::chrono::duration<double>((submitted - t0) + (done - opened)).count());
  }
  stop = true;
  worker.join();
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BareHandOff)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::Main(argc, argv, "pincall_bench", "The hand-off of messages to the plug-in's worker.");
}
