// "Default Scenario Probe": the PIN scenario of the product, registered a
// second time in the test build with a door for tests: it runs state
// operations and sets fields on request. Never part of the product.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/scnRecord.h"
#include "core/scnWire.h"
#include "scenario/scnDefaultScenario.h"
#include "session/scnScenarioRegistry.h"
#include "session/scnTariffTable.h"

namespace {

// The tariff request a log name stands for, from the tariff table.
int32_t RequestOf(const std::string& name) {
  // Walks the 65536 codes of the tariff family in ascending order, so the first row carrying the
  // name wins. Codes without a row give null and are passed over.
  for (int32_t code = 0x20040000; code <= 0x2004FFFF; ++code)
    if (const tTariffRequestRow* row = TariffRequestRow(code); row != nullptr && name == row->logName) return code;
  // A name no row carries becomes request 0, which operations 107 and 108 then pass on as it is.
  return 0;
}

// Both codes have the same values as in the other probe, and the run record has the same layout,
// so a host can drive either scenario with one record builder.
constexpr int32_t kProbeResult = 0x7E000003;
constexpr int32_t kProbeRun = 0x7E010010;

namespace RunRecord {
constexpr uint32_t kSize = 560;
// Eight arguments of 4 bytes fill 8 to 39, the 64-bit value 40 to 47, and the two texts of 256
// bytes start at 48 and 304; 304 + 256 gives the 560 of kSize.
constexpr uint32_t kOp = 4, kArgs = 8, kWide = 40, kText1 = 48, kText2 = 304, kTextWidth = 256;
}  // namespace RunRecord

// Result: result | error | state | state timer | tariff session | tariff service | type-ahead (64) | number (64)
namespace PinResult {
constexpr uint32_t kSize = 164;
constexpr uint32_t kResult = 4, kError = 8, kState = 12, kStateTimer = 16, kTarSession = 20, kTarService = 28,
                   kTypeAhead = 36, kTaken = 100, kTextChars = 63;
}  // namespace PinResult

class tProbeDefaultScenario : public tAutoDefaultScenario {
 public:
  using tAutoDefaultScenario::tAutoDefaultScenario;
  // The name must differ from that of the product's scenario, because a second class under a taken
  // name is not offered.
  static std::string GetScenarioName() { return "Default Scenario Probe"; }

  // Takes only a run message whose record claims at least 560 bytes, since Run reads up to that
  // offset. A shorter or null record goes to the base class like any other message. The code is a
  // reference, so the caller sees 0 after a run.
  int32_t ProcessMessage(int32_t& code, void* record, int32_t context, int32_t tag, int32_t* errOut) override {
    if (code == kProbeRun && record != nullptr && wire::GetU32(record, 0) >= RunRecord::kSize) {
      code = 0;
      Run(record);
      return arOk;
    }
    return tAutoDefaultScenario::ProcessMessage(code, record, context, tag, errOut);
  }

 private:
  void Run(const void* run) {
    using namespace RunRecord;
    const int32_t op = wire::GetI32(run, kOp);
    int32_t a[8];
    for (int i = 0; i < 8; ++i) a[i] = wire::GetI32(run, kArgs + 4u * i);
    const std::string t1(wire::GetText(run, kText1, kTextWidth)), t2(wire::GetText(run, kText2, kTextWidth));
    int32_t result = arOk, err = aeNone;
    switch (op) {
      case 100: SetState(static_cast<tScenarioState>(a[0])); break;
      case 101: GotoState(static_cast<tScenarioState>(a[0]), a[1]); break;
      case 102:
        SetCallNode(a[0]);
        SetOutNode(a[1]);
        SetServiceOpen(a[2] != 0);
        fTarSessionId = wire::GetI64(run, kWide);
        fTarServiceId = a[3];
        break;
      case 103:
        SetPin(t1);
        SetNumber(t2);
        break;
      case 104: SetTypedAhead(t1); break;
      case 105: SetLastNumber(t1); break;
      case 106: WriteLogLine(t1, t2, a[0] ? "OK" : "", a[1] ? "A=1" : "", a[2] ? "note" : ""); break;
      case 107: LogReplyFail(static_cast<uint32_t>(a[0]), RequestOf(t1), a[1], t2); break;
      case 108: LogReplyOk(static_cast<uint32_t>(a[0]), RequestOf(t1), t2, std::string_view("Amount=5")); break;
      case 109: ReenterState(static_cast<tScenarioState>(a[0])); break;
      case 110: PushTypeAhead(t1.empty() ? '?' : t1[0]); break;
      case 111:
        result = PlayEvent(static_cast<tVoiceEvent>(a[0]), static_cast<tPlayMode>(a[1])) ? arOk : arFailed;
        break;
      case 112: {
        int32_t size = a[1];
        uint8_t buf[128] = {};
        result = GetHostParameter(a[0], buf, size, &err);
        // Report the answered bytes through the type-ahead field of the result.
        fAnswer.assign(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(size > 0 && size <= 64 ? size : 0));
        fAnswerSize = size;
        break;
      }
      default: result = arFailed; break;
    }
    uint8_t rec[PinResult::kSize];
    InitRecord(rec, sizeof rec);
    wire::PutI32(rec, PinResult::kResult, result);
    wire::PutI32(rec, PinResult::kError, op == 112 ? fAnswerSize : err);
    wire::PutI32(rec, PinResult::kState, CurrentState());
    wire::PutI32(rec, PinResult::kStateTimer, StateTimerId());
    wire::PutI64(rec, PinResult::kTarSession, fTarSessionId);
    wire::PutI64(rec, PinResult::kTarService, fTarServiceId);
    const std::string ahead = op == 112 ? fAnswer : TypedAhead();
    std::memcpy(rec + PinResult::kTypeAhead, ahead.data(), std::min<std::size_t>(ahead.size(), PinResult::kTextChars));
    wire::PutText(rec, PinResult::kTaken, PinResult::kTextChars, CurrentNumber());
    SendCommand(kProbeResult, rec, nullptr);
  }

  std::string fAnswer;
  int32_t fAnswerSize = 0;
};

// Registration runs while the static objects of the module are initialised; the constant only
// gives the call a place to stand.
const bool gRegistered = AddScenarioClass(tScenarioClassOf<tProbeDefaultScenario>::Instance());

}  // namespace
