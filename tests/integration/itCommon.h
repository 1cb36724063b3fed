// Shared fixture of the integration tests: the test build of the plug-in,
// loaded once, initialised for each test and finalised after it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/testhost/hostPlugin.h"
#include "tools/testhost/hostRecorder.h"
#include "tools/testhost/hostProbe.h"
#include "tools/wire/wireRecords.h"

namespace it {

// The test build offers the system's scenario and four probes.
constexpr uint32_t kTestScenarios = 5;

const host::Exports& Api();   // the test build
const host::Plugin& Probe();  // the same, for its load problems

// One operation for the probe to run: its number, arguments and texts.
struct ProbeRun {
  int32_t op;
  std::vector<int32_t> args = {};
  std::string text1 = {};
  std::string text2 = {};
  int64_t wide = 0;
};

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens a probe session; fails the test when it does not open.
  uint32_t OpenProbe(int32_t number, const std::string& params = "");
  // Sends a message; expects it to be queued.
  void Send(int32_t number, int32_t code, void* record = nullptr, int32_t context = 0, int32_t tag = -1);
  uint32_t QueueLength();
  // The probe reports a session received, in order.
  std::vector<host::Command> Reports(int32_t number);
  // Blocks the worker for ms milliseconds inside the given session's handler.
  void Stall(int32_t number, uint32_t ms);

  // Makes the probe run one operation; returns its result record and puts
  // the commands it sent on the way into `sent`.
  std::vector<uint8_t> RunOp(int32_t number, const ProbeRun& run, std::vector<host::Command>* sent = nullptr);

  host::Recorder& rec = host::Recorder::Instance();
  bool fInitialized = false;
};

}  // namespace it
