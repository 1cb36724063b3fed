// Probe scenario of the test build: reports every message it receives and
// which handler took it, runs any command it is told to, and can be told to
// close, fail its start or throw. Never part of the product.
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/scnRecord.h"
#include "core/scnWire.h"
#include "engine/scnExports.h"
#include "engine/scnSessionsList.h"
#include "session/scnScenarioRegistry.h"
#include "session/scnSession.h"

namespace {

// Codes of the probe's own conversation with the test host.
constexpr int32_t kProbeReport = 0x7E000001;      // command: a message arrived
constexpr int32_t kProbeAwake = 0x7E000002;       // command: a sleep has ended
constexpr int32_t kProbeResult = 0x7E000003;      // command: what a run operation answered
constexpr int32_t kProbeDispatched = 0x7E000004;  // command: what the dispatcher did
// Codes from 0x7E010001 up travel from the host to the scenario, those from 0x7E000001 up travel
// back, so the two directions share no value.
constexpr int32_t kProbeClose = 0x7E010001;       // message: raise the close request
constexpr int32_t kProbeThrow = 0x7E010002;       // message: throw from the handler
constexpr int32_t kProbeSleep = 0x7E010003;       // message: busy for record[4] ms
constexpr int32_t kProbeReportNow = 0x7E010004;   // message: report even when quiet
constexpr int32_t kProbeRun = 0x7E010010;         // message: run an operation

// The run record: operation, eight 32-bit arguments, one 64-bit, two texts.
namespace RunRecord {
constexpr uint32_t kSize = 560;
// Offsets follow from the widths: 8 + 8 * 4 = 40 for the 64-bit value, 48 for the first text, 48 +
// 256 = 304 for the second, and 560 at the end. The size check in ProcessMessage relies on this
// sum.
constexpr uint32_t kOp = 4, kArgs = 8, kWide = 40, kText1 = 48, kText2 = 304, kTextWidth = 256;
}  // namespace RunRecord

namespace ResultRecord {
constexpr uint32_t kSize = 48;
// The two tariff ids take 8 bytes each, hence the steps from 20 to 28 and from 28 to 36. The close
// flag is a single byte at 44.
constexpr uint32_t kResult = 4, kError = 8, kOut1 = 12, kOut2 = 16, kTarSession = 20, kTarService = 28,
                   kTarAccount = 36, kDbIndex = 40, kCloseRequested = 44;
}  // namespace ResultRecord

namespace DispatchRecord {
constexpr uint32_t kSize = 64;
// The name field ends the record: 16 + 48 = 64. The longest name written,
// "OnRedirectInit+OnCallRedirected", has 31 characters and fits.
constexpr uint32_t kCodeAfter = 4, kResult = 8, kError = 12, kHandler = 16, kHandlerWidth = 48;
}  // namespace DispatchRecord

constexpr uint32_t kReportSize = 32;

// Finds the value of the first line that begins with the name and an equals sign, matching case
// exactly. CR and LF each end a line, so a CR LF pair yields an empty line that matches nothing.
// In "ProbeReport=0\r\nProbeStart=fail" the search for ProbeStart tries the line at 0, the empty
// one at 14, then the one at 15, and returns "fail".
std::string ParamValue(const std::string& params, const std::string& name) {
  std::size_t pos = 0;
  // The last line sets pos to size + 1, which ends the loop. A pos equal to size is still valid
  // for substr and gives an empty line.
  while (pos <= params.size()) {
    std::size_t end = params.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = params.size();
    std::string line = params.substr(pos, end - pos);
    // Comparing the equals sign too keeps a longer name with the same beginning from matching.
    if (line.compare(0, name.size() + 1, name + "=") == 0) return line.substr(name.size() + 1);
    pos = end + 1;
  }
  // A missing name and an empty value look the same to the caller; for the constructor both mean a
  // normal start with reports on.
  return {};
}

// Overrides a line handler so that it notes its own name and then lets the base class do the work.
// The name becomes a string literal, which lives as long as the module, so fHandler can keep the
// bare pointer.
#define PROBE_LINE(name)                                             \
  int32_t name(void* r, int32_t c, int32_t t, int32_t* e) override { \
    fHandler = #name;                                                \
    return tAutoScenarioSession::name(r, c, t, e);                   \
  }
// The same for handlers that receive only a record and an error pointer.
#define PROBE_RECORD(name)                     \
  int32_t name(void* r, int32_t* e) override { \
    fHandler = #name;                          \
    return tAutoScenarioSession::name(r, e);   \
  }

// Wraps the ordinary session so that a host can see its dispatching from outside. ProcessMessage
// reports the arrival, answers the probe's own codes itself and passes the rest to the base
// dispatcher; the overridden handlers leave their name in fHandler, which goes back with the
// result. Run turns one record into one call of a session method and answers with the outcome and
// the session's fields.
class tProbeScenario : public tAutoScenarioSession {
 public:
  tProbeScenario(int32_t number, const std::string& params, tAutoHostCallback cb)
      : tAutoScenarioSession(number, params, cb),
        fStartMode(ParamValue(params, "ProbeStart")),
        fQuiet(ParamValue(params, "ProbeReport") == "0") {}

  static std::string GetScenarioName() { return "Probe Scenario"; }
  // Only "fail" and "throw" change the start, so "ok" stands for any other value; likewise only
  // "0" silences the reports.
  static std::string GetScenarioDefaults() { return "ProbeStart=ok\r\nProbeReport=1"; }
  static std::string GetScenarioDebugData() { return {}; }

  // Both failing modes leave before the base start runs: one with an error code and arFailed, the
  // other with an exception for the caller to handle.
  int32_t Start(int32_t* errOut) override {
    if (fStartMode == "fail") {
      SetError(errOut, aeVoiceFileMissing);
      return arFailed;
    }
    if (fStartMode == "throw") throw std::runtime_error("probe start");
    return tAutoScenarioSession::Start(errOut);
  }

  // Answers parameter 7 itself when its settings say so, as a scenario may.
  int32_t GetHostParameter(int32_t parameter, void* dest, int32_t& size, int32_t* errOut) override {
    const std::string own = fParams.Value("ProbeDbIndex");
    if (parameter == 7 && !own.empty()) {
      // The setting has to begin with a decimal number, since stoi throws on other text.
      const int32_t value = std::stoi(own);
      return CopyToBuffer(dest, &size, &value, errOut, 4);
    }
    return tAutoScenarioSession::GetHostParameter(parameter, dest, size, errOut);
  }

  int32_t ProcessMessage(int32_t& code, void* record, int32_t context, int32_t tag, int32_t* errOut) override {
    // Counted before the report and also when quiet, so the first message is number 1 and gaps in
    // the reported numbers show how many went unreported.
    ++fReceived;
    // Reporting comes before the switch, so a message that sleeps or throws has already been
    // announced.
    if (!fQuiet || code == kProbeReportNow) Report(code, record, context, tag);
    switch (code) {
      case kProbeClose:
        tAutoScenarioSession::Terminate();  // the close request alone, not the probe's handler name
        return arOk;
      case kProbeThrow: throw std::runtime_error("probe handler");
      case kProbeSleep:
        // Eight bytes cover the size field and the duration at offset 4. Without them there is no
        // sleep, but the awake command is still sent. The sleep holds up the thread that delivers
        // messages, which is its purpose.
        if (record != nullptr && wire::GetU32(record, 0) >= 8)
          std::this_thread::sleep_for(std::chrono::milliseconds(wire::GetU32(record, 4)));
        SendCommand(kProbeAwake, nullptr, nullptr);
        return arOk;
      case kProbeRun:
        // A short or null record runs nothing and sends no result command, although the message
        // itself is answered with arOk.
        if (record != nullptr && wire::GetU32(record, 0) >= RunRecord::kSize) Run(record);
        return arOk;
      default: break;
    }
    // Cleared for each dispatch, so a message that reaches no overridden handler reports an empty
    // name instead of the previous one.
    fHandler = "";
    const int32_t result = tAutoScenarioSession::ProcessMessage(code, record, context, tag, errOut);
    // Reached by messages passed to the base class, kProbeReportNow included; the other probe
    // codes have returned above. If the dispatcher throws, this record is not sent.
    if (!fQuiet) {
      uint8_t rec[DispatchRecord::kSize];
      InitRecord(rec, sizeof rec);
      // The dispatcher takes the code by reference, so this shows the value it left there, which
      // the host can compare with the one in the arrival report.
      wire::PutI32(rec, DispatchRecord::kCodeAfter, code);
      wire::PutI32(rec, DispatchRecord::kResult, result);
      wire::PutI32(rec, DispatchRecord::kError, errOut ? *errOut : 0);
      wire::PutText(rec, DispatchRecord::kHandler, DispatchRecord::kHandlerWidth - 1, fHandler);
      SendCommand(kProbeDispatched, rec, nullptr);
    }
    return result;
  }

  void Terminate() override {
    fHandler = "Terminate";
    tAutoScenarioSession::Terminate();
  }
  // Written out because its first parameter is a timer id, which fits neither macro.
  int32_t OnTimer(int32_t id, int32_t* e) override {
    fHandler = "OnTimer";
    return tAutoScenarioSession::OnTimer(id, e);
  }
  // Each entry must match a virtual method of the base class in name and signature, or override
  // stops the build. A handler not listed here would still run but report an empty name.
  PROBE_RECORD(OnRedirectInit)
  PROBE_LINE(OnCallDetected)
  PROBE_LINE(OnAon)
  PROBE_LINE(OnDtmf)
  PROBE_LINE(OnHolded)
  PROBE_LINE(OnLineEvent04)
  PROBE_LINE(OnOffLine)
  PROBE_LINE(OnNodeError)
  PROBE_LINE(OnMakeCallResult)
  PROBE_LINE(OnDialing)
  PROBE_LINE(OnLineEvent11)
  PROBE_LINE(OnBusy)
  PROBE_LINE(OnLineEvent09)
  PROBE_LINE(OnAnswer)
  PROBE_LINE(OnConnection)
  PROBE_LINE(OnNoTransitToConnect)
  PROBE_LINE(OnLineEvent0F)
  PROBE_LINE(OnLineEvent10)
  PROBE_LINE(OnLineEvent13)
  PROBE_LINE(OnLineEvent14)
  PROBE_LINE(OnLineEvent12)
  PROBE_RECORD(OnTarOpenSession)
  PROBE_RECORD(OnTarConvertNumber)
  PROBE_RECORD(OnTarReply1A)
  PROBE_RECORD(OnTarGetAccountInfo)
  PROBE_RECORD(OnTarAuthorize)
  PROBE_RECORD(OnTarCreateMTRService)
  PROBE_RECORD(OnTarStartService)
  PROBE_RECORD(OnTarFixService)
  PROBE_RECORD(OnTarCloseService)
  PROBE_RECORD(OnTarCloseSession)
  PROBE_RECORD(OnTarReply64)
  PROBE_RECORD(OnTarReply1B)
  PROBE_RECORD(OnAuxEvent1)
  PROBE_RECORD(OnAuxEvent2)
  PROBE_RECORD(OnAuxEvent3)
  PROBE_RECORD(OnAuxEvent4)
  PROBE_RECORD(OnRedirectList)
  PROBE_RECORD(OnRedirectConfirm)
  PROBE_RECORD(OnSystemEvent05)
  PROBE_RECORD(OnSystemEvent06)
  PROBE_RECORD(OnSessionInfoRequest)
  PROBE_RECORD(OnSystemEvent09)
  PROBE_RECORD(OnSystemEvent0A)
  PROBE_RECORD(OnSystemEvent07)
  PROBE_RECORD(OnSystemEvent0B)

  // OnRedirectInit reaches this once the variables are merged.
  int32_t OnCallRedirected(void* r, int32_t* e) override {
    const int32_t result = tAutoScenarioSession::OnCallRedirected(r, e);
    // Joins the names only when the call came through OnRedirectInit, whose override has set
    // fHandler by then. The conversion to std::string makes this a comparison of characters, not
    // of pointers.
    fHandler = std::string(fHandler) == "OnRedirectInit" ? "OnRedirectInit+OnCallRedirected" : fHandler;
    return result;
  }

 private:
  void Report(int32_t code, const void* record, int32_t context, int32_t tag) {
    uint8_t rec[kReportSize];
    InitRecord(rec, kReportSize);
    wire::PutI32(rec, 4, code);
    wire::PutI32(rec, 8, context);
    wire::PutI32(rec, 12, tag);
    // All bits set marks a missing record, so the host can tell it from a record whose size field
    // is 0.
    wire::PutU32(rec, 16, record != nullptr ? wire::GetU32(record, 0) : 0xFFFFFFFFu);
    // The session's own view of context and tag goes next to the arguments at 8 and 12, so the
    // host can check that they agree.
    wire::PutI32(rec, 20, MsgContext());
    wire::PutI32(rec, 24, MsgTag());
    wire::PutU32(rec, 28, fReceived);
    SendCommand(kProbeReport, rec, nullptr);
  }

  void Run(const void* run);
  int32_t RunTariff(int32_t op, const int32_t* a, int32_t* err);

  std::string fStartMode;
  bool fQuiet;
  uint32_t fReceived = 0;
  // Points only at string literals and owns nothing. It is shared between ProcessMessage, which
  // clears and reads it, and the handler overrides, which set it.
  const char* fHandler = "";
};

// Builds a tariff request in a zeroed buffer and sends it, with a[0] as the option of the send.
// Most operations prepare the record first and pass null for the error there, so err tells of the
// send alone. Operations 53 and 63 have no prepare step and take the record size from a[1].
int32_t tProbeScenario::RunTariff(int32_t op, const int32_t* a, int32_t* err) {
  std::vector<uint8_t> rec(2048, 0);
  void* r = rec.data();
  const int32_t option = a[0];
  switch (op) {
    case 50: PrepareTarOpenSession(r, nullptr); return TarOpenSession(r, option, err);
    case 51: PrepareTarGetAccountInfo(r, nullptr); return TarGetAccountInfo(r, option, err);
    case 52: PrepareTarConvertNumber(r, nullptr); return TarConvertNumber(r, option, err);
    case 53: InitRecord(r, static_cast<uint32_t>(a[1])); return TarRequest1A(r, option, err);
    case 54: PrepareTarAuthorize(r, nullptr); return TarAuthorize(r, option, err);
    case 55: PrepareTarCreateMTRService(r, nullptr); return TarCreateMTRService(r, option, err);
    case 56: PrepareTarStartService(r, nullptr); return TarStartService(r, option, err);
    case 57: PrepareTarFixService(r, nullptr); return TarFixService(r, option, err);
    case 58: PrepareTarCloseService(r, nullptr); return TarCloseService(r, option, err);
    case 59: PrepareTarCloseSession(r, nullptr); return TarCloseSession(r, option, err);
    case 60:
      // The caller's value is in the record before the prepare step runs, whereas the prepares of
      // 50 to 59 start from zeros. Operation 61 does the same at offset 53.
      wire::PutU32(r, 52, static_cast<uint32_t>(a[1]));
      PrepareTarRequest04(r, nullptr);
      return TarRequest04(r, option, err);
    case 61:
      wire::PutU32(r, 53, static_cast<uint32_t>(a[1]));
      PrepareTarRequest64(r, nullptr);
      return TarRequest64(r, option, err);
    case 62: PrepareTarRequest03(r, nullptr); return TarRequest03(r, option, err);
    case 63: InitRecord(r, static_cast<uint32_t>(a[1])); return TarRequest1B(r, option, err);
    case 64: return PrepareTarOpenSession(r, err);  // the prepare alone, for its queries
    // Reached by 65 to 69, which Run also hands over; they answer like an unknown operation.
    default: return -1;
  }
}

// Decodes the record, makes the one call its operation selects and sends a result record.
// ProcessMessage has checked the size, so the fixed offsets can be read here without further
// tests. An exception from the call leaves before the result is sent.
void tProbeScenario::Run(const void* run) {
  using namespace RunRecord;
  const int32_t op = wire::GetI32(run, kOp);
  int32_t a[8];
  for (int i = 0; i < 8; ++i) a[i] = wire::GetI32(run, kArgs + 4u * i);
  const int64_t wide = wire::GetI64(run, kWide);
  const std::string t1(wire::GetText(run, kText1, kTextWidth)), t2(wire::GetText(run, kText2, kTextWidth));
  // The odd start value of err lets the host see when a call wrote no error code at all. out1
  // starts from a[7], so the host chooses what an operation finds in its output argument.
  int32_t err = -12345, out1 = a[7], out2 = 0;
  // Stays -1 when no operation has the number.
  int32_t result = -1;
  switch (op) {
    case 1: result = WriteLog(t1 + t2); break;  // two texts make one long line
    case 2: result = Release(a[0], &err); break;
    case 3: result = Answer(a[0], &err); break;
    case 4: result = Hold(a[0], &err); break;
    case 5: result = Disconnect(a[0], &err); break;
    case 6: result = Disconnect(a[0], a[1], &err); break;
    case 7: result = LineCommand08(a[0], &err); break;
    case 8: result = LineCommand08(a[0], a[1], &err); break;
    // A nonzero a[2] passes a null pointer instead of the text, which an empty text could not
    // stand for.
    case 9: result = PlayVoice(a[0], a[2] ? nullptr : t1.c_str(), static_cast<uint8_t>(a[1]), &err); break;
    case 10: result = LineCommand20(a[0], t1, a[1] != 0, &err); break;
    case 11: result = LineCommand14(out1, a[0], a[1], static_cast<uint8_t>(a[2]), &err); break;
    case 12:
      // MakeCall takes this argument by name so that the value after the call can be reported; it
      // starts as the host's a[1]. Operation 13 does the same with the overload that takes a
      // second text.
      out2 = a[1];
      result = MakeCall(a[0], out2, a[2], a[3], t1, static_cast<uint8_t>(a[4]), static_cast<uint8_t>(a[5]), a[6], &err);
      break;
    case 13:
      out2 = a[1];
      result =
          MakeCall(a[0], out2, a[2], a[3], t1, static_cast<uint8_t>(a[4]), static_cast<uint8_t>(a[5]), a[6], t2, &err);
      break;
    case 14: result = Connect(a[0], a[1], &err); break;
    case 15: result = LineCommand0A(a[0], a[1], a[2], t1, &err); break;
    case 16: result = LineCommand0E(a[0], t1, &err); break;
    case 17: result = LineCommand0D(a[0], a[1], t1, &err); break;
    case 18: result = LineCommand1E(out1, a[0], a[1], a[2], &err); break;
    case 19: result = LineCommand1F(a[0], &err); break;
    case 20: {
      out1 = a[0];
      // Only a[3] to a[7] are left for values, so the count is held between 0 and 5: a[2] = 9
      // gives five values, a[2] = -1 gives none.
      std::vector<int32_t> values(a + 3, a + 3 + (a[2] < 0 ? 0 : a[2] > 5 ? 5 : a[2]));
      result = LineCommand0C(out1, static_cast<uint8_t>(a[1]), values, &err);
      break;
    }
    case 21: result = LineCommand13(a[0], a[1], a[2], t1, static_cast<uint8_t>(a[3]), t2, &err); break;
    case 22: result = SetTimer(out1, static_cast<uint32_t>(a[0]), a[1] != 0, &err); break;
    case 23: result = KillTimer(a[0], &err); break;
    case 24: result = Transit(a[0], a[1], &err); break;
    // With a[1] zero the place is not asked for and a null pointer goes in, so both forms of the
    // call can be tried; operation 27 works alike.
    case 25: result = QueueEnter(a[0], a[1] ? &out1 : nullptr, &err); break;
    case 26: result = QueueGetPlace(a[0], out1, &err); break;
    case 27: result = QueueLeave(a[0], a[1] ? &out1 : nullptr, &err); break;
    case 28: result = AuxCommand1(a[0], t1, a[1], &err); break;
    case 29: result = AuxCommand2(a[0], a[1], &err); break;
    case 30: result = AuxCommand3(a[0], t1, a[1], &err); break;
    case 31: result = AuxCommand4(a[0], a[1], &err); break;
    case 32: result = RequestRedirectList(&err); break;
    case 33: result = Redirect(a[0], a[1], a[2], wide, a[3], a[4] != 0, a[5] != 0, &err); break;
    case 34: result = ConfirmRedirect(a[0] != 0, static_cast<uint32_t>(a[1]), &err); break;
    case 35: {
      // At least 4 bytes are allocated so that the size field fits, while the field itself gets
      // a[0] unchanged: a[0] = 2 makes a 4-byte buffer that claims 2. The filler byte lets the
      // host recognise the contents.
      std::vector<uint8_t> rec(a[0] < 4 ? 4 : a[0], 0x5C);
      wire::PutU32(rec.data(), 0, static_cast<uint32_t>(a[0]));
      result = SystemCommand08(rec.data(), &err);
      break;
    }
    case 36: result = SendNamedData(t1, t2, &err); break;
    case 37: result = SendNamedData(t1, static_cast<uint32_t>(a[0]), t2.data(), &err); break;
    case 38: {
      // The buffer has at least 4 bytes because the copy into out1 reads 4 whatever size was
      // asked. The call still gets the host's own a[1], so sizes too small for the parameter can
      // be tried.
      std::vector<uint8_t> buf(static_cast<std::size_t>(a[1] < 4 ? 4 : a[1]), 0);
      int32_t size = a[1];
      result = GetHostParameter(a[0], buf.data(), size, &err);
      std::memcpy(&out1, buf.data(), 4);
      out2 = size;
      break;
    }
    case 39:
      out1 = a[0];
      result = TarGetProcessingTime(out1, &err);
      break;
    case 70:
      fTarSessionId = wide;
      // Joins two halves, a[0] low and a[1] high. Going through uint32_t keeps a negative low half
      // from spreading its sign over the high one: a[0] = -1 with a[1] = 1 gives 0x1FFFFFFFF.
      fTarServiceId = static_cast<int64_t>(uint64_t(uint32_t(a[0])) | uint64_t(uint32_t(a[1])) << 32);
      fTarAccountId = a[2];
      result = arOk;
      break;
    case 71:
      SetFinished(a[0] != 0);
      result = arOk;
      break;
    case 72:
      fVariables.SetVariable(t1, t2);
      result = arOk;
      break;
    // Does nothing, so the host can read the session's fields from the result record without
    // changing them.
    case 73: result = arOk; break;
    default:
      if (op >= 50 && op < 70) result = RunTariff(op, a, &err);
      break;
  }
  uint8_t rec[ResultRecord::kSize];
  InitRecord(rec, sizeof rec);
  wire::PutI32(rec, ResultRecord::kResult, result);
  wire::PutI32(rec, ResultRecord::kError, err);
  wire::PutI32(rec, ResultRecord::kOut1, out1);
  wire::PutI32(rec, ResultRecord::kOut2, out2);
  // Taken from the session after the operation, so changes made by the call or by operation 70
  // show up here.
  wire::PutI64(rec, ResultRecord::kTarSession, fTarSessionId);
  wire::PutI64(rec, ResultRecord::kTarService, fTarServiceId);
  wire::PutI32(rec, ResultRecord::kTarAccount, fTarAccountId);
  wire::PutI32(rec, ResultRecord::kDbIndex, fDbIndex);
  wire::PutU8(rec, ResultRecord::kCloseRequested, CloseRequested() ? 1 : 0);
  SendCommand(kProbeResult, rec, nullptr);
}

// A second class whose class operations fail, and a third with a name longer
// than a scenario list entry holds.
class tProbeFaultyClass final : public tAutoScenarioClass {
 public:
  std::string GetScenarioName() const override { return "Probe Faulty"; }
  std::string GetScenarioDefaults() const override { throw std::runtime_error("defaults"); }
  std::string GetScenarioDebugData() const override { return "Debug=1"; }
  // Gives no session, so every open of this class has to be refused; the long-named class does the
  // same.
  tAutoScenarioSession* Create(int32_t, const std::string&, tAutoHostCallback) const override { return nullptr; }
};

class tProbeLongNameClass final : public tAutoScenarioClass {
 public:
  // 11 + 290 = 301 characters.
  std::string GetScenarioName() const override { return "Probe Long " + std::string(290, 'N'); }
  std::string GetScenarioDefaults() const override { return {}; }
  std::string GetScenarioDebugData() const override { return {}; }
  tAutoScenarioSession* Create(int32_t, const std::string&, tAutoHostCallback) const override { return nullptr; }
};

// Objects of one source file are initialised in the order they are written, so both classes must
// stand above gRegistered, which hands them to the registry.
const tProbeFaultyClass gFaulty;
const tProbeLongNameClass gLongName;
// The chain runs from left to right and stops at the first call that returns false, so the
// repeated name has to come last.
const bool gRegistered = AddScenarioClass(tScenarioClassOf<tProbeScenario>::Instance()) && AddScenarioClass(gFaulty) &&
                         AddScenarioClass(gLongName) &&
                         // A second registration under a taken name is silently not offered.
                         AddScenarioClass(tScenarioClassOf<tProbeScenario>::Instance());

}  // namespace

// ---- Test-only exports: virtual time for the host emulator.
extern "C" {
// Sets the plug-in's clock to `milliseconds` (two halves) since the local
// day `baseDay` (days since 1899-12-30) began; a negative count gives the
// system's clock back.
SCN_EXPORT void SCN_STDCALL pincallTestSetClock(int32_t baseDay, int32_t millisecondsHigh, uint32_t millisecondsLow) {
  // The high half is made unsigned before it is widened and shifted, so the two halves join bit by
  // bit. High 1 and low 0 give 4294967296 ms; high -1 and low 0xFFFFFFFF give -1, a negative
  // count.
  const uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(millisecondsHigh)) << 32) | millisecondsLow;
  platform::SetVirtualClock(baseDay, static_cast<int64_t>(bits));
}

// From now on the calling thread delivers the queued messages, within
// pincallTestWaitIdle, and the worker never starts; 0 when it already has.
SCN_EXPORT int32_t SCN_STDCALL pincallTestDeliverOnCaller() {
  // Without a sessions list there is nothing to switch over and the answer is 0.
  tAutoSessionsList* list = CurrentSessionsList();
  return list != nullptr && list->DeliverOnCaller() ? 1 : 0;
}

// Waits until the worker has delivered everything queued (or, after
// pincallTestDeliverOnCaller, delivers it); 1 when it has, 0 when the time
// ran out first.
SCN_EXPORT int32_t SCN_STDCALL pincallTestWaitIdle(uint32_t timeoutMs) {
  // No sessions list means no queue, which counts as idle, so the answer is 1 at once.
  tAutoSessionsList* list = CurrentSessionsList();
  if (list == nullptr) return 1;
  // hostsim asks without waiting many times a millisecond: no clock for that.
  if (timeoutMs == 0 && !list->CallerDelivers()) return list->Idle() ? 1 : 0;
  // Asleep until the worker has nothing left: on a busy machine the worker
  // then runs as soon as it is woken, not when a yield happens to let it.
  return list->WaitIdle(timeoutMs) ? 1 : 0;
}
}
