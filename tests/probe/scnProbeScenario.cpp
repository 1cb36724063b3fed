// Probe scenario of the test build: reports every message it receives to the
// host callback and can be told to close, fail its start or throw. Never part
// of the product.
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/scnRecord.h"
#include "core/scnWire.h"
#include "engine/scnRegistration.h"
#include "engine/scnSessionsList.h"
#include "session/scnSession.h"

namespace {

// Codes of the probe's own conversation with the test host.
constexpr int32_t kProbeReport = 0x7E000001;   // command: a message arrived
constexpr int32_t kProbeAwake = 0x7E000002;    // command: a sleep has ended
constexpr int32_t kProbeClose = 0x7E010001;    // message: raise the close request
constexpr int32_t kProbeThrow = 0x7E010002;    // message: throw from the handler
constexpr int32_t kProbeSleep = 0x7E010003;    // message: busy for record[4] ms
constexpr int32_t kProbeReportNow = 0x7E010004;  // message: report even when quiet
constexpr uint32_t kReportSize = 32;

std::string ParamValue(const std::string& params, const std::string& name) {
  std::size_t pos = 0;
  while (pos <= params.size()) {
    std::size_t end = params.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = params.size();
    std::string line = params.substr(pos, end - pos);
    if (line.compare(0, name.size() + 1, name + "=") == 0) return line.substr(name.size() + 1);
    pos = end + 1;
  }
  return {};
}

class tProbeScenario : public tAutoScenarioSession {
 public:
  tProbeScenario(tAutoSessionsList* owner, int32_t number, const std::string& params, tAutoHostCallback cb)
      : tAutoScenarioSession(owner, number, params, cb),
        fStartMode(ParamValue(params, "ProbeStart")),
        fQuiet(ParamValue(params, "ProbeReport") == "0") {}

  static std::string GetScenarioName() { return "Probe Scenario"; }
  static std::string GetScenarioDefaults() { return "ProbeStart=ok\r\nProbeReport=1"; }
  static std::string GetScenarioDebugData() { return {}; }

  int32_t Start(int32_t* errOut) override {
    if (fStartMode == "fail") {
      SetError(errOut, aeVoiceFileMissing);
      return arFailed;
    }
    if (fStartMode == "throw") throw std::runtime_error("probe start");
    return tAutoScenarioSession::Start(errOut);
  }

  int32_t ProcessMessage(int32_t& code, void* record, int32_t context, int32_t tag, int32_t* errOut) override {
    ++fReceived;
    if (!fQuiet || code == kProbeReportNow) Report(code, record, context, tag);
    switch (code) {
      case kProbeClose:
        fCloseRequested = true;
        return arOk;
      case kProbeThrow:
        throw std::runtime_error("probe handler");
      case kProbeSleep:
        if (record != nullptr && wire::GetU32(record, 0) >= 8)
          std::this_thread::sleep_for(std::chrono::milliseconds(wire::GetU32(record, 4)));
        SendCommand(kProbeAwake, nullptr, nullptr);
        return arOk;
      default:
        return tAutoScenarioSession::ProcessMessage(code, record, context, tag, errOut);
    }
  }

 private:
  void Report(int32_t code, const void* record, int32_t context, int32_t tag) {
    uint8_t rec[kReportSize];
    InitRecord(rec, kReportSize);
    wire::PutI32(rec, 4, code);
    wire::PutI32(rec, 8, context);
    wire::PutI32(rec, 12, tag);
    wire::PutU32(rec, 16, record != nullptr ? wire::GetU32(record, 0) : 0xFFFFFFFFu);
    wire::PutI32(rec, 20, fMsgContext);
    wire::PutI32(rec, 24, fMsgTag);
    wire::PutU32(rec, 28, fReceived);
    SendCommand(kProbeReport, rec, nullptr);
  }

  std::string fStartMode;
  bool fQuiet;
  uint32_t fReceived = 0;
};

// A second class whose class operations fail, and a third with a name longer
// than a scenario list entry holds.
class tProbeFaultyClass final : public tAutoScenarioClass {
 public:
  std::string GetScenarioName() const override { return "Probe Faulty"; }
  std::string GetScenarioDefaults() const override { throw std::runtime_error("defaults"); }
  std::string GetScenarioDebugData() const override { return "Debug=1"; }
  tAutoScenarioSession* Create(tAutoSessionsList*, int32_t, const std::string&, tAutoHostCallback) const override {
    return nullptr;
  }
};

class tProbeLongNameClass final : public tAutoScenarioClass {
 public:
  std::string GetScenarioName() const override { return "Probe Long " + std::string(290, 'N'); }
  std::string GetScenarioDefaults() const override { return {}; }
  std::string GetScenarioDebugData() const override { return {}; }
  tAutoScenarioSession* Create(tAutoSessionsList*, int32_t, const std::string&, tAutoHostCallback) const override {
    return nullptr;
  }
};

void RegisterProbes() {
  static const tProbeFaultyClass faulty;
  static const tProbeLongNameClass longName;
  tAutoSessionsList* list = CurrentSessionsList();
  list->RegisterScenarioClass(&tScenarioClassOf<tProbeScenario>::Instance());
  list->RegisterScenarioClass(&faulty);
  list->RegisterScenarioClass(&longName);
  // A second registration under a taken name is silently not offered.
  list->RegisterScenarioClass(&tScenarioClassOf<tProbeScenario>::Instance());
}

const bool gRegistered = AddInitializationProc(&RegisterProbes);

}  // namespace
