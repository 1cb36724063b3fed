// What a caller and the billing feel under load, in real time: N calls of
// "Default Scenario", some talking and some in the dialogue pressing keys at
// random moments, through the real plug-in with its worker calling the host
// back. Prints, per N, the time from an event's arrival at the export to the
// plug-in's first command in answer, and how late each one-second talk tick
// was handled.
//
// Also the processor time each thread used per second of the measured
// window, and the worker's while the plug-in idles afterwards.
//
//   pincall_latency_bench [--plugin product|test|PATH] [--calls 1000,5000] [--seconds 20] [--smoke] ...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "latencyHost.h"
#include "tools/testhost/hostCli.h"

namespace {

struct Options {
  lat::LoadConfig load;
  std::vector<int> calls = {1000, 5000};
  int seconds = 20;
  int readyTimeoutMs = 120000;
  int idleSeconds = 2;  // then the plug-in idles, its sessions open, this long
};

double Percentile(std::vector<int64_t>& v, double p) {
  if (v.empty()) return 0;
  const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return static_cast<double>(v[k]);
}

void Row(const char* what, std::vector<int64_t> ns, double unit, const char* unitName) {
  if (ns.empty()) {
    std::printf("  %-34s      n=0\n", what);
    return;
  }
  const double p50 = Percentile(ns, 0.50), p99 = Percentile(ns, 0.99);
  const double max = static_cast<double>(*std::max_element(ns.begin(), ns.end()));
  std::printf("  %-34s p50 %9.3f  p99 %9.3f  max %9.3f %s  n=%zu\n", what, p50 / unit, p99 / unit, max / unit, unitName,
              ns.size());
}

// Processor seconds of the threads at one moment.
struct Clocks {
  int64_t wallNs;
  double worker, host, main;
  uint64_t ticks = 0, callbackTicks = 0;
  double process = 0;  // all the threads
};

int RunOnce(const Options& o, int calls) {
  lat::LoadConfig cfg = o.load;
  cfg.calls = calls;
  lat::Host host(cfg);
  if (!host.Ok()) {
    for (const auto& p : host.Problems()) std::fprintf(stderr, "plug-in: %s\n", p.c_str());
    return 1;
  }
  const auto t0 = std::chrono::steady_clock::now();
  host.Start();
  const bool ready = host.WaitReady(o.readyTimeoutMs);
  const double warm = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  lat::ThreadClock mainClock;
  mainClock.BindToThisThread();
  host.BeginWindow();
  const long commandsAtBegin = host.Commands();
  const Clocks begin{lat::NowNs(),        host.WorkerSeconds(), host.HostThreadSeconds(),
                     mainClock.Seconds(), lat::Host::Ticks(),   host.CallbackTicks()};
  uint32_t queueMax = 0;
  const int64_t end = begin.wallNs + static_cast<int64_t>(o.seconds) * 1000000000;
  while (lat::NowNs() < end) {
    queueMax = std::max(queueMax, host.QueueLength());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  host.EndWindow();
  const Clocks over{lat::NowNs(),        host.WorkerSeconds(), host.HostThreadSeconds(),
                    mainClock.Seconds(), lat::Host::Ticks(),   host.CallbackTicks()};
  const long commandsInWindow = host.Commands();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // answers to the window's last events
  const int talking = host.Talking(), dialogue = host.InDialogue();
  // The sessions stay open and get nothing: what the plug-in costs at rest.
  host.Pause();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const Clocks idleBegin{
      lat::NowNs(), host.WorkerSeconds(), host.HostThreadSeconds(), mainClock.Seconds(), 0, 0, lat::ProcessSeconds()};
  std::this_thread::sleep_for(std::chrono::seconds(o.idleSeconds));
  const Clocks idleEnd{lat::NowNs(),         host.WorkerSeconds(), host.HostThreadSeconds(), mainClock.Seconds(), 0, 0,
                       lat::ProcessSeconds()};
  host.Stop();

  const auto& sent = host.SentLog();
  const auto& answers = host.Answers();
  const int32_t first = host.WindowFirst();
  std::vector<int64_t> all, byKind[static_cast<int>(lat::Kind::Count)], tickLate, tickHost;
  for (const auto& a : answers) {
    const int64_t i = static_cast<int64_t>(a.context) - first;
    if (i < 0 || i >= static_cast<int64_t>(sent.size())) continue;
    const lat::Sent& s = sent[static_cast<std::size_t>(i)];
    if (s.kind != lat::Kind::Marker) all.push_back(a.atNs - s.submitNs);
    byKind[static_cast<int>(s.kind)].push_back(a.atNs - s.submitNs);
  }
  // One worker delivers in the order of submission: a talk tick has been
  // handled at the latest when the worker answers it or any later message.
  std::size_t k = 0;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent[i].kind != lat::Kind::TalkTick) continue;
    const int32_t seq = first + static_cast<int32_t>(i);
    while (k < answers.size() && answers[k].context < seq) ++k;
    if (k == answers.size()) break;
    tickLate.push_back(answers[k].atNs - sent[i].dueNs);
    tickHost.push_back(sent[i].submitNs - sent[i].dueNs);
  }

  std::printf("%d calls: %d talking, %d in the dialogue%s; ready after %.1f s, measured %d s\n", calls, talking,
              dialogue, ready ? "" : " (NOT ALL READY)", warm, o.seconds);
  std::printf(
      "  messages to the export %zu (%.0f/s), %zu answered with a command, %ld commands in all; "
      "queue length max %u\n",
      sent.size(), static_cast<double>(sent.size()) / o.seconds, all.size(), host.Commands(), queueMax);
  Row("event -> command, all events", all, 1e3, "us");
  for (int kind = 0; kind < static_cast<int>(lat::Kind::Count); ++kind) {
    if (byKind[kind].empty()) continue;
    const std::string label = std::string("event -> command, ") + lat::KindName(static_cast<lat::Kind>(kind));
    Row(label.c_str(), byKind[kind], 1e3, "us");
  }
  Row("autoOpenSession (manager locked)", host.OpenTimes(), 1e6, "ms");
  Row("talk tick handled late (at most)", tickLate, 1e6, "ms");
  Row("talk tick delivered late by host", tickHost, 1e6, "ms");
  // Processor seconds per second of the window (queue polling included in the main thread's).
  const double window = static_cast<double>(over.wallNs - begin.wallNs) * 1e-9;
  const double workerSeconds = over.worker - begin.worker;
  // The counter's rate from the window itself; the callback's ticks as seconds.
  const double ticksPerSecond = static_cast<double>(over.ticks - begin.ticks) / window;
  const double callbackSeconds = static_cast<double>(over.callbackTicks - begin.callbackTicks) / ticksPerSecond;
  std::printf("  worker processor time per second  %.3f\n", workerSeconds / window);
  std::printf("  of it in this host's callback per second  %.3f\n", callbackSeconds / window);
  if (!sent.empty())
    std::printf("  worker per message %.2f us (%.1f commands each), the host's callback %.2f us per command\n",
                workerSeconds * 1e6 / static_cast<double>(sent.size()),
                static_cast<double>(commandsInWindow - commandsAtBegin) / static_cast<double>(sent.size()),
                callbackSeconds * 1e6 / static_cast<double>(std::max(1L, commandsInWindow - commandsAtBegin)));
  std::printf("  host thread processor time per second  %.3f\n", (over.host - begin.host) / window);
  std::printf("  main thread processor time per second  %.3f\n", (over.main - begin.main) / window);
  if (o.idleSeconds > 0) {
    const double idle = static_cast<double>(idleEnd.wallNs - idleBegin.wallNs) * 1e-9;
    std::printf("  idle worker processor time per second  %.3f  (sessions open, no messages, %d s)\n",
                (idleEnd.worker - idleBegin.worker) / idle, o.idleSeconds);
    std::printf("  idle host thread %.3f, main thread %.3f, whole process %.3f processor time per second\n",
                (idleEnd.host - idleBegin.host) / idle, (idleEnd.main - idleBegin.main) / idle,
                (idleEnd.process - idleBegin.process) / idle);
  }
  std::fflush(stdout);
  return all.empty() ? 1 : 0;
}

// A few calls through every step, quickly: the bench runs and measures.
void Smoke(Options& o) {
  o.calls = {40};
  o.seconds = 1;
  o.readyTimeoutMs = 30000;
  o.idleSeconds = 1;
  o.load.itemMs = 40;
  o.load.ringMs = 200;
  o.load.digitGapMs = 20;
  o.load.arrivalMs = 200;
  o.load.thinkMinMs = 20;
  o.load.thinkMaxMs = 100;
  o.load.pressMinMs = 100;
  o.load.pressMaxMs = 300;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app("", "pincall_latency_bench");
  host::SetUpCommandLine(
      app,
      "usage: pincall_latency_bench [--plugin product|test|PATH] [--calls N,N...] [--seconds S] [--talk-share F]\n"
      "          [--item-ms MS] [--ring-ms MS] [--digit-gap-ms MS] [--arrival-ms MS]\n"
      "          [--think-ms MIN MAX] [--press-ms MIN MAX] [--seed N] [--no-tick-markers]\n"
      "          [--idle-seconds S] [--smoke]\n"
      "       pincall_latency_bench --help",
      "Real-time latency under load: the time from an event's arrival to the plug-in's first command in answer,\n"
      "and how late each talk tick was handled, for each number of calls. --smoke runs a few calls quickly; the\n"
      "options given beside it take their place in it. Exit status: 0 measured, 1 no answer measured, 2 wrong usage.");
  std::string plugin = "product";
  std::vector<int> calls;
  int seconds = 0, idleSeconds = 0, itemMs = 0, ringMs = 0, digitGapMs = 0, arrivalMs = 0;
  std::vector<int> thinkMs, pressMs;
  double talkShare = 0;
  unsigned seed = 0;
  bool noTickMarkers = false, smoke = false;
  app.add_option("--plugin", plugin, "product, test or the path of a plug-in (default product)");
  app.add_option("--calls", calls, "the numbers of calls, one run each (default 1000,5000)")->delimiter(',');
  app.add_option("--seconds", seconds, "the measured window of each run (default 20)");
  app.add_option("--idle-seconds", idleSeconds, "the plug-in idles this long after it (default 2)");
  app.add_option("--talk-share", talkShare, "the share of calls that talk (default 0.5)");
  app.add_option("--item-ms", itemMs, "the length of one voice item (default 500)");
  app.add_option("--ring-ms", ringMs, "the called party answers after this (default 2000)");
  app.add_option("--digit-gap-ms", digitGapMs, "between the keys of one entry (default 200)");
  app.add_option("--arrival-ms", arrivalMs, "the calls arrive spread over this (default 5000)");
  app.add_option("--think-ms", thinkMs, "a caller's pause after a prompt (default 200 1500)")->expected(2);
  app.add_option("--press-ms", pressMs, "between keys of a caller in the dialogue (default 1000 5000)")->expected(2);
  app.add_option("--seed", seed, "the callers' random moments (default 1)");
  app.add_flag("--no-tick-markers", noTickMarkers, "no marker after each talk tick");
  app.add_flag("--smoke", smoke, "a few calls through every step, quickly");
  if (const int status = host::ParseCommandLine(app, argc, argv); status >= 0) return status;
  if (smoke) Smoke(o);
  auto given = [&](const char* name) { return app.count(name) > 0; };
  o.load.pluginPath = plugin == "product" ? host::ProductPluginPath()
                      : plugin == "test"  ? host::TestPluginPath()
                                          : plugin;
  if (given("--calls")) o.calls = calls;
  if (given("--seconds")) o.seconds = seconds;
  if (given("--idle-seconds")) o.idleSeconds = idleSeconds;
  if (given("--talk-share")) o.load.talkShare = talkShare;
  if (given("--item-ms")) o.load.itemMs = itemMs;
  if (given("--ring-ms")) o.load.ringMs = ringMs;
  if (given("--digit-gap-ms")) o.load.digitGapMs = digitGapMs;
  if (given("--arrival-ms")) o.load.arrivalMs = arrivalMs;
  if (given("--think-ms")) o.load.thinkMinMs = thinkMs[0], o.load.thinkMaxMs = thinkMs[1];
  if (given("--press-ms")) o.load.pressMinMs = pressMs[0], o.load.pressMaxMs = pressMs[1];
  if (given("--seed")) o.load.seed = seed;
  if (noTickMarkers) o.load.tickMarkers = false;
  std::printf("pincall latency, real time: %s, %u hardware threads; voice item %d ms, keys every %d-%d ms%s\n",
              o.load.pluginPath.c_str(), std::thread::hardware_concurrency(), o.load.itemMs, o.load.pressMinMs,
              o.load.pressMaxMs, o.load.tickMarkers ? ", a marker after each talk tick" : "");
  int status = 0;
  for (int n : o.calls) status |= RunOnce(o, n);
  return status;
}
