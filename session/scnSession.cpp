// Construction, destruction, dispatch, debug text and host parameters.
#include "scnSession.h"

#include <cstdio>

#include "../core/scnRecord.h"
#include "../core/scnWire.h"
#include "../engine/scnSessionsList.h"
#include "../tariff/scnTariffRecords.h"
#include "scnCommandRecords.h"
#include "scnEventRecords.h"

namespace {
constexpr int32_t kDbIndexParameter = 7;
}  // namespace

tAutoScenarioSession::tAutoScenarioSession(tAutoSessionsList* owner, int32_t sessionNumber,
                                           const std::string& params, tAutoHostCallback callback)
    : fOwner(owner), fSessionNumber(sessionNumber), fParams(params), fCallback(callback) {
  // Container lines leave the settings. The walk runs backwards and a later
  // store replaces an earlier one, so of two lines for one variable the one
  // nearer the top wins.
  for (std::size_t i = fParams.Count(); i-- > 0;) {
    const std::string& line = fParams.Line(i);
    std::string container, key;
    tVariableContainer::SplitName(tParamList::NameOf(line), container, key);
    if (tContainer* c = fVariables.FindContainer(container, true)) {
      c->SetValue(key, tParamList::ValueOf(line));
      fParams.Delete(i);
    }
  }
}

tAutoScenarioSession::~tAutoScenarioSession() {
  Close();
  if (fOwner != nullptr) fOwner->RemoveSession(this);
}

void tAutoScenarioSession::Initialize(const tAutoScenarioClass* cls) {
  fClass = cls;
  int32_t value = 0, size = 4;
  if (GetHostParameter(kDbIndexParameter, &value, size, nullptr) != arOk) value = 0;
  fDbIndex = value;
}

void tAutoScenarioSession::Close() {
  if (fClosed) return;
  fClosed = true;
  // A close already under way is not sent again; a pending open has no id to close.
  if (TarSessionOpen() && !fKeepTarSession && !fTarClosePending) {
    uint8_t record[tar::CloseSessionRecord::kSize];
    PrepareTarCloseSession(record, nullptr);
    TarCloseSession(record, 1, nullptr);
  }
  NotifyClosed();
}

std::string tAutoScenarioSession::ScenarioName() const {
  return fClass != nullptr ? fClass->GetScenarioName() : GetScenarioName();
}

double tAutoScenarioSession::Now() const { return platform::LocalDateTime(); }

void tAutoScenarioSession::Terminate() { fCloseRequested = true; }

void tAutoScenarioSession::NotifyClosed() {
  if (fCallback == nullptr) return;
  try {
    fCallback(SessionHandle(), fSessionNumber, cmd::kSessionClosed, nullptr, fMsgContext, 0, nullptr);
  } catch (...) {
  }
}

int32_t tAutoScenarioSession::SendCommand(int32_t commandCode, void* record, int32_t* errOut) {
  if (fCallback == nullptr) {
    SetError(errOut, aeNoCallback);
    return arFailed;
  }
  try {
    return fCallback(SessionHandle(), fSessionNumber, commandCode, record, fMsgContext, fMsgTag, errOut);
  } catch (...) {
    SetError(errOut, aeException);
    return arException;
  }
}

int32_t tAutoScenarioSession::ReservedHook(int32_t, int32_t, const char*, int32_t) { return 0; }

int32_t tAutoScenarioSession::Start(int32_t* errOut) {
  SetError(errOut, aeNone);
  return arOk;
}

int32_t tAutoScenarioSession::ProcessMessage(int32_t& code, void* r, int32_t ctx, int32_t tag, int32_t* errOut) {
  SetError(errOut, aeNone);
  const int32_t c = code;
  // Every code of the table is marked handled before its handler runs.
  auto handled = [&] { code = 0; };
  switch (c) {
    case 0x10010001: handled(); Terminate(); return arOk;
    case 0x10010002: handled(); return OnRedirectList(r, errOut);
    case 0x10010003: handled(); OnRedirectConfirm(r, errOut); return arOk;
    case 0x10010004: handled(); return OnRedirectInit(r, errOut);
    case 0x10010005: handled(); return OnSystemEvent05(r, errOut);
    case 0x10010006: handled(); return OnSystemEvent06(r, errOut);
    case 0x10010007: handled(); return OnSystemEvent07(r, errOut);
    case 0x10010008: handled(); return OnSessionInfoRequest(r, errOut);
    case 0x10010009: handled(); return OnSystemEvent09(r, errOut);
    case 0x1001000A: handled(); return OnSystemEvent0A(r, errOut);
    case 0x1001000B: handled(); return OnSystemEvent0B(r, errOut);
    case 0x1001000C: handled(); Terminate(); return arOk;
    case 0x10020001: {
      handled();
      const int32_t check = CheckRecordSize(r, evt::TimerEvent::kMinSize, errOut);
      if (check != arOk) return check;
      return OnTimer(wire::GetI32(r, evt::TimerEvent::kTimerId), errOut);
    }
    case 0x10030001: handled(); return OnCallDetected(r, ctx, tag, errOut);
    case 0x10030002: handled(); return OnDtmf(r, ctx, tag, errOut);
    case 0x10030003: handled(); return OnHolded(r, ctx, tag, errOut);
    case 0x10030004: handled(); return OnLineEvent04(r, ctx, tag, errOut);
    case 0x10030005: handled(); return OnOffLine(r, ctx, tag, errOut);
    case 0x10030006: handled(); return OnAon(r, ctx, tag, errOut);
    case 0x10030007: handled(); return OnDialing(r, ctx, tag, errOut);
    case 0x10030008: handled(); return OnBusy(r, ctx, tag, errOut);
    case 0x10030009: handled(); return OnLineEvent09(r, ctx, tag, errOut);
    case 0x1003000A: handled(); return OnAnswer(r, ctx, tag, errOut);
    case 0x1003000B: handled(); return OnConnection(r, ctx, tag, errOut);
    case 0x1003000C: handled(); return OnNodeError(r, ctx, tag, errOut);
    case 0x1003000D: handled(); return OnMakeCallResult(r, ctx, tag, errOut);
    case 0x1003000E: handled(); return OnNoTransitToConnect(r, ctx, tag, errOut);
    case 0x1003000F: handled(); return OnLineEvent0F(r, ctx, tag, errOut);
    case 0x10030010: handled(); return OnLineEvent10(r, ctx, tag, errOut);
    case 0x10030011: handled(); return OnLineEvent11(r, ctx, tag, errOut);
    case 0x10030012: handled(); return OnLineEvent12(r, ctx, tag, errOut);
    case 0x10030013: handled(); return OnLineEvent13(r, ctx, tag, errOut);
    case 0x10030014: handled(); return OnLineEvent14(r, ctx, tag, errOut);
    case 0x10040002: handled(); return OnTarOpenSession(r, errOut);
    case 0x10040014: handled(); return OnTarAuthorize(r, errOut);
    case 0x10040015: handled(); return OnTarGetAccountInfo(r, errOut);
    case 0x10040019: handled(); return OnTarConvertNumber(r, errOut);
    case 0x1004001A: handled(); return OnTarReply1A(r, errOut);
    case 0x1004001B: handled(); return OnTarReply1B(r, errOut);
    case 0x1004001E: handled(); return OnTarCreateMTRService(r, errOut);
    case 0x10040028: handled(); return OnTarStartService(r, errOut);
    case 0x10040032: handled(); return OnTarFixService(r, errOut);
    case 0x1004003C: handled(); return OnTarCloseService(r, errOut);
    case 0x10040063: handled(); return OnTarCloseSession(r, errOut);
    case 0x10040064: handled(); return OnTarReply64(r, errOut);
    case 0x10060001: handled(); return OnAuxEvent1(r, errOut);
    case 0x10060002: handled(); return OnAuxEvent2(r, errOut);
    case 0x10060003: handled(); return OnAuxEvent3(r, errOut);
    case 0x10060004: handled(); return OnAuxEvent4(r, errOut);
    default: return arOk;
  }
}

std::string tAutoScenarioSession::BaseDebugLines() const {
  char handle[16];
  std::snprintf(handle, sizeof handle, "0x%08X", static_cast<unsigned>(SessionHandle()));
  std::string text;
  auto add = [&](const char* name, const std::string& value) {
    if (value.empty()) return;
    if (!text.empty()) text += "\r\n";
    text += name;
    text += '=';
    text += value;
  };
  add("Scenario", ScenarioName());
  add("Handle", handle);
  add("SessionACT", std::to_string(fSessionNumber));
  return text;
}

int32_t tAutoScenarioSession::WriteDebugText(const std::string& text, char* buffer, int32_t& size,
                                              int32_t* errOut) {
  std::size_t n = text.size();
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
  const int32_t needed = static_cast<int32_t>(n) + 1;
  if (needed > size) {
    size = needed;
    SetError(errOut, aeBadSize);
    return arFailed;
  }
  std::string t = text.substr(0, n);
  if (!platform::GuardedCopy(buffer, t.c_str(), static_cast<std::size_t>(needed))) {
    SetError(errOut, aeException);
    return arException;
  }
  SetError(errOut, aeNone);
  return arOk;
}

int32_t tAutoScenarioSession::GetDebugText(char* buffer, int32_t& size, int32_t* errOut) {
  platform::LockGuard hold(fDebugLock);
  return WriteDebugText(BaseDebugLines(), buffer, size, errOut);
}

int32_t tAutoScenarioSession::GetHostParameter(int32_t parameter, void* dest, int32_t& size, int32_t* errOut) {
  uint8_t record[cmd::ParameterQueryRecord::kSize];
  InitRecord(record, sizeof record);
  wire::PutI32(record, cmd::ParameterQueryRecord::kParameter, parameter);
  wire::PutU32(record, cmd::ParameterQueryRecord::kBuffer,
               static_cast<uint32_t>(reinterpret_cast<uintptr_t>(dest)));
  wire::PutU32(record, cmd::ParameterQueryRecord::kBufferSize, static_cast<uint32_t>(size));
  return SendCommand(cmd::kGetParameter, record, errOut);
}
