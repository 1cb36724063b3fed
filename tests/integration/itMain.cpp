/*
 * Loads one plug-in before the tests run, shares it through Probe and Api, and releases it when
 * they are done. Each fixture test initialises the exports and finalises them again. The helpers
 * queue messages that a worker handles later and read the answers from the recorder: Send returns
 * once the message is queued, while Stall and RunOp wait for the probe's reply.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "itCommon.h"

namespace it {

namespace {
// Null until main has loaded the plug-in, so Probe and Api must not be called from static
// initialisers.
std::unique_ptr<host::Plugin> gProbe;
}

const host::Plugin& Probe() { return *gProbe; }
const host::Exports& Api() { return **gProbe; }

void PluginTest::SetUp() {
  // On failure this returns before the flag is set, and TearDown then skips the finalise call.
  ASSERT_TRUE(gProbe && gProbe->Ok());
  rec.Clear();
  Api().autoInitialize();
  fInitialized = true;
}

void PluginTest::TearDown() {
  if (fInitialized) Api().autoFinalize();
  // Cleared after finalising, so commands sent during shutdown do not reach the next test.
  rec.Clear();
}

// The checks are non-fatal, so a failed open still returns, possibly with a handle of 0.
uint32_t PluginTest::OpenProbe(int32_t number, const std::string& params) {
  uint32_t handle = 0;
  int32_t err = -1;
  EXPECT_EQ(Api().autoOpenSession(&handle, number, "Probe Scenario", params.c_str(), &host::Recorder::Callback, &err),
            hs::kOk);
  EXPECT_EQ(err, hs::kErrNone);
  EXPECT_NE(handle, 0u);
  return handle;
}

// Pending means queued, not handled; what the handler made of the message has to be read from the
// recorder.
void PluginTest::Send(int32_t number, int32_t code, void* record, int32_t context, int32_t tag) {
  int32_t err = -1;
  EXPECT_EQ(Api().autoProcessMessage(number, code, record, context, tag, &err), hs::kPending);
  EXPECT_EQ(err, hs::kErrNone);
}

uint32_t PluginTest::QueueLength() {
  uint8_t perf[8] = {8};
  int32_t err = -1;
  EXPECT_EQ(Api().autoGetPerformanceInfo(perf, &err), hs::kOk);
  return hs::U32(perf, hs::kPerfQueueLength);
}

std::vector<host::Command> PluginTest::Reports(int32_t number) { return rec.CommandsOf(number, host::kProbeReport); }

void PluginTest::Stall(int32_t number, uint32_t ms) {
  // Counted first, so that reports from earlier messages cannot satisfy the wait.
  const std::size_t before = Reports(number).size();
  uint8_t r[8] = {8};
  hs::SetU32(r, 4, ms);
  Send(number, host::kProbeSleep, r);
  // The probe reports before it sleeps: once the report is in, the worker is
  // busy and everything sent now stays queued.
  ASSERT_TRUE(rec.WaitReports(number, before + 1));
}

// Sends one operation and returns the record of its result, or an empty vector if none arrives in
// time. Other commands of the session sent before the result go to the optional list, without the
// probe's reports. Arguments beyond eight are dropped and texts are cut at 255 bytes.
std::vector<uint8_t> PluginTest::RunOp(int32_t number, const ProbeRun& run, std::vector<host::Command>* sent) {
  std::vector<uint8_t> r(host::kRunSize, 0);
  hs::SetU32(r.data(), 0, host::kRunSize);
  hs::SetI32(r.data(), host::kRunOp, run.op);
  for (std::size_t i = 0; i < run.args.size() && i < 8; ++i) hs::SetI32(r.data(), host::kRunArgs + 4 * i, run.args[i]);
  hs::SetI64(r.data(), host::kRunWide, run.wide);
  std::memcpy(&r[host::kRunText1], run.text1.data(), std::min<std::size_t>(run.text1.size(), 255));
  std::memcpy(&r[host::kRunText2], run.text2.data(), std::min<std::size_t>(run.text2.size(), 255));
  const std::size_t before = rec.Commands().size();
  const std::size_t results = rec.CommandsOf(number, host::kProbeResult).size();
  Send(number, host::kProbeRun, r.data(), 1234, 5678);
  EXPECT_TRUE(rec.WaitFor([&](const std::vector<host::Command>& cs) {
    std::size_t k = 0;
    for (const auto& c : cs) k += c.session == number && c.code == host::kProbeResult;
    return k > results;
  }));
  const auto all = rec.Commands();
  std::vector<uint8_t> result;
  // Starts at the commands recorded since the call and stops at the first result, so later
  // commands are not credited to this operation.
  for (std::size_t i = before; i < all.size(); ++i) {
    const auto& c = all[i];
    if (c.session != number) continue;
    if (c.code == host::kProbeResult) {
      result = c.record;
      break;
    }
    if (c.code != host::kProbeReport && sent) sent->push_back(c);
  }
  return result;
}

}  // namespace it

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has already removed its own flags, so a remaining first argument is the plug-in
  // path.
  std::string path = argc > 1 ? argv[1] : host::TestPluginPath();
  it::gProbe = std::make_unique<host::Plugin>(path);
  for (const auto& p : it::gProbe->Problems()) std::fprintf(stderr, "%s\n", p.c_str());
  int rc = RUN_ALL_TESTS();
  // Releases the plug-in while main is still running, not during static destruction.
  it::gProbe.reset();
  return rc;
}
