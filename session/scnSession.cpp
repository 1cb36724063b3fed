// Construction, destruction, dispatch, debug text and host parameters.
#include "session/scnSession.h"

#include <cstdio>
#include <cstring>

#include "core/scnIntText.h"
#include "core/scnRecord.h"
#include "core/scnWire.h"
#include "session/scnTariffTable.h"
#include "tariff/scnTariffRecords.h"
#include "session/scnCommandRecords.h"
#include "session/scnEventRecords.h"

namespace {
constexpr int32_t kDbIndexParameter = 7;
}  // namespace

// Only stores and sorts settings. Nothing is sent to the host here, because virtual calls made
// during base construction would not reach a derived class; Initialize does the part that needs
// the host.
tAutoScenarioSession::tAutoScenarioSession(int32_t sessionNumber, const std::string& params, tAutoHostCallback callback)
    : fParams(params), fSessionNumber(sessionNumber), fCallback(callback) {
  // Container lines leave the settings. The walk runs backwards and a later
  // store replaces an earlier one, so of two lines for one variable the one
  // nearer the top wins.
  for (std::size_t i = fParams.Count(); i-- > 0;) {
    const std::string& line = fParams.Line(i);
    std::string container, key;
    tVariableContainer::SplitName(tParamList::NameOf(line), container, key);
    // A line whose container is not found stays in fParams as an ordinary setting.
    if (tContainer* c = fVariables.FindContainer(container, true)) {
      c->SetValue(key, tParamList::ValueOf(line));
      // The value is taken before this, since line is bound by reference to the entry being
      // deleted. Deleting at i moves only later entries, which the backward walk has already
      // visited, so no line is skipped.
      fParams.Delete(i);
    }
  }
}

// The manager has taken the session out of its table before it frees it.
tAutoScenarioSession::~tAutoScenarioSession() { Close(); }

// Must run before anything relies on fDbIndex or on the class's cached name; until then fClass is
// null and the index is 0.
void tAutoScenarioSession::Initialize(const tAutoScenarioClass* cls) {
  fClass = cls;
  int32_t value = 0, size = 4;
  // The host writes straight into value, so a failed query may leave something there; it is set
  // back to 0.
  if (GetHostParameter(kDbIndexParameter, &value, size, nullptr) != arOk) value = 0;
  fDbIndex = value;
}

// Runs once: the manager calls it before destruction and the destructor calls it again, when
// virtual calls would reach only the base versions. After SetFinished(true) the tariff session is
// left open, but the closing notice is still sent.
void tAutoScenarioSession::Close() {
  if (fClosed) return;
  // Set before anything is sent, so a nested call arriving while the host is being called returns
  // at once.
  fClosed = true;
  // A close already under way is not sent again; a pending open has no id to close.
  if (TarSessionOpen() && !fKeepTarSession && !fTarClosePending) {
    uint8_t record[tar::CloseSessionRecord::kSize];
    PrepareTarCloseSession(record, nullptr);
    TarCloseSession(record, 1, nullptr);
  }
  NotifyClosed();
}

// Without a class this yields the base's own static name, "Abstract scenario", even for a derived
// session, because static functions are not virtual.
std::string tAutoScenarioSession::ScenarioName() const {
  return fClass != nullptr ? fClass->GetScenarioName() : GetScenarioName();
}

double tAutoScenarioSession::Now() const { return platform::LocalDateTime(); }

// Only raises a flag, so a handler may call it and go on using the session; DeliverMessage reports
// the flag to its caller once the handler has returned.
void tAutoScenarioSession::Terminate() { fCloseRequested = true; }

bool tAutoScenarioSession::DeliverMessage(int32_t messageCode, void* record, int32_t context, int32_t tag) {
  fMsgContext = context;
  fMsgTag = tag;
  // ProcessMessage zeroes the code it is given by reference, so it gets a local copy.
  int32_t code = messageCode;
  int32_t scratch = aeNone;
  ProcessMessage(code, record, context, tag, &scratch);
  // Returns before the reset so that NotifyClosed still finds this message's context.
  if (fCloseRequested) return true;
  fMsgContext = 0;
  fMsgTag = -1;
  return false;
}

// Exceptions are swallowed because this is reached from the destructor, and one leaving a
// destructor would end the program.
void tAutoScenarioSession::NotifyClosed() {
  if (fCallback == nullptr) return;
  try {
    fCallback(SessionHandle(), fSessionNumber, cmd::kSessionClosed, nullptr, fMsgContext, 0, nullptr);
  } catch (...) {
  }
}

// When the host call returns normally, its result is passed on and errOut is left as the host set
// it; only a missing callback or an exception is reported from here.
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

// A code of 0 on return means the message was handled. An unknown code keeps its value and still
// gives arOk, so a derived override must look at the code, not the result, to see whether the base
// took it.
int32_t tAutoScenarioSession::ProcessMessage(int32_t& code, void* r, int32_t ctx, int32_t tag, int32_t* errOut) {
  SetError(errOut, aeNone);
  const int32_t c = code;
  // Every code of the table is marked handled before its handler runs.
  auto handled = [&] { code = 0; };
  switch (c) {
    case evt::kClose:
      handled();
      Terminate();
      return arOk;
    case evt::kRedirectList: handled(); return OnRedirectList(r, errOut);
    case evt::kRedirectConfirm:
      handled();
      // The handler's result is dropped, though what it writes to errOut remains.
      OnRedirectConfirm(r, errOut);
      return arOk;
    case evt::kRedirectInit: handled(); return OnRedirectInit(r, errOut);
    case evt::kSystem05: handled(); return OnSystemEvent05(r, errOut);
    case evt::kSystem06: handled(); return OnSystemEvent06(r, errOut);
    case evt::kSystem07: handled(); return OnSystemEvent07(r, errOut);
    case evt::kSessionInfoRequest: handled(); return OnSessionInfoRequest(r, errOut);
    case evt::kSystem09: handled(); return OnSystemEvent09(r, errOut);
    case evt::kSystem0A: handled(); return OnSystemEvent0A(r, errOut);
    case evt::kSystem0B: handled(); return OnSystemEvent0B(r, errOut);
    case evt::kShutdown:
      handled();
      Terminate();
      return arOk;
    case evt::kTimer: {
      handled();
      // The size is checked before the timer id is read. A record that fails still counts as
      // handled, and OnTimer is not called.
      const int32_t check = CheckRecordSize(r, evt::TimerEvent::kMinSize, errOut);
      if (check != arOk) return check;
      return OnTimer(wire::GetI32(r, evt::TimerEvent::kTimerId), errOut);
    }
    case evt::kCallDetected: handled(); return OnCallDetected(r, ctx, tag, errOut);
    case evt::kDigit: handled(); return OnDtmf(r, ctx, tag, errOut);
    case evt::kHolded: handled(); return OnHolded(r, ctx, tag, errOut);
    case evt::kLine04: handled(); return OnLineEvent04(r, ctx, tag, errOut);
    case evt::kOffLine: handled(); return OnOffLine(r, ctx, tag, errOut);
    case evt::kAon: handled(); return OnAon(r, ctx, tag, errOut);
    case evt::kDialing: handled(); return OnDialing(r, ctx, tag, errOut);
    case evt::kBusy: handled(); return OnBusy(r, ctx, tag, errOut);
    case evt::kLine09: handled(); return OnLineEvent09(r, ctx, tag, errOut);
    case evt::kAnswer: handled(); return OnAnswer(r, ctx, tag, errOut);
    case evt::kConnection: handled(); return OnConnection(r, ctx, tag, errOut);
    case evt::kNodeError: handled(); return OnNodeError(r, ctx, tag, errOut);
    case evt::kMakeCallResult: handled(); return OnMakeCallResult(r, ctx, tag, errOut);
    case evt::kNoTransitToConnect: handled(); return OnNoTransitToConnect(r, ctx, tag, errOut);
    case evt::kLine0F: handled(); return OnLineEvent0F(r, ctx, tag, errOut);
    case evt::kLine10: handled(); return OnLineEvent10(r, ctx, tag, errOut);
    case evt::kLine11: handled(); return OnLineEvent11(r, ctx, tag, errOut);
    case evt::kLine12: handled(); return OnLineEvent12(r, ctx, tag, errOut);
    case evt::kLine13: handled(); return OnLineEvent13(r, ctx, tag, errOut);
    case evt::kLine14: handled(); return OnLineEvent14(r, ctx, tag, errOut);
    case evt::kAux1: handled(); return OnAuxEvent1(r, errOut);
    case evt::kAux2: handled(); return OnAuxEvent2(r, errOut);
    case evt::kAux3: handled(); return OnAuxEvent3(r, errOut);
    case evt::kAux4: handled(); return OnAuxEvent4(r, errOut);
    default:
      if (const tTariffRequestRow* row = TariffReplyRow(c)) {
        handled();
        // Calling through a member pointer still dispatches virtually, so a scenario's override is
        // reached.
        return (this->*row->reply)(r, errOut);
      }
      return arOk;
  }
}

// Neither name nor value may point into text, since the resize can move its storage. A break goes
// in front only if something was already written after start.
void tAutoScenarioSession::AppendDebugLine(std::string& text, std::size_t start, std::string_view name,
                                           std::string_view value) {
  if (value.empty()) return;
  // One growth of the text for the whole line.
  constexpr std::string_view kBreak = "\r\n";
  const std::string_view lineBreak = text.size() != start ? kBreak : std::string_view();
  std::size_t at = text.size();
  // The 1 is for the equals sign: "SessionACT" with "12" after an earlier line grows the text by 2
  // + 10 + 1 + 2 = 15.
  text.resize(at + lineBreak.size() + name.size() + 1 + value.size());
  auto put = [&](std::string_view piece) {
    // A default string_view has a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!piece.empty()) std::memcpy(&text[at], piece.data(), piece.size());
    at += piece.size();
  };
  put(lineBreak);
  put(name);
  text[at++] = '=';
  put(value);
}

void tAutoScenarioSession::AppendBaseDebugLines(std::string& text, std::size_t start) const {
  // A session made without its class (in tests) asks for the name itself.
  const std::string own = fClass != nullptr ? std::string() : ScenarioName();
  // The view refers either to the class's cached string or to own, so own must outlive its use
  // below.
  const std::string_view name = fClass != nullptr ? std::string_view(fClass->CachedScenarioName()) : own;
  static const char kHex[] = "0123456789ABCDEF";
  constexpr int kHandleDigits = 8;
  constexpr uint32_t kDigitMask = 0xF;
  char handle[2 + kHandleDigits] = {'0', 'x'};
  const uint32_t h = SessionHandle();
  // Highest digit first: i = 0 shifts by 28, i = 7 by 0. The array has no closing zero, hence the
  // explicit length when it is appended.
  for (int i = 0; i < kHandleDigits; ++i) handle[2 + i] = kHex[(h >> (4 * (kHandleDigits - 1 - i))) & kDigitMask];
  char number[inttext::kDecimalRoom];
  const char* numberEnd = inttext::WriteDecimal(number, fSessionNumber);
  AppendDebugLine(text, start, "Scenario", name);
  AppendDebugLine(text, start, "Handle", std::string_view(handle, sizeof handle));
  AppendDebugLine(text, start, "SessionACT", std::string_view(number, static_cast<std::size_t>(numberEnd - number)));
}

std::string tAutoScenarioSession::BaseDebugLines() const {
  std::string text;
  AppendBaseDebugLines(text, 0);
  return text;
}

// Trailing breaks are not counted: "Scenario=A" plus a break is 12 characters, trimmed to 10, and
// needs 11 with the zero. With a size of 10 the buffer stays untouched, size becomes 11 and the
// call fails.
int32_t tAutoScenarioSession::WriteDebugText(const std::string& text, char* buffer, int32_t& size, int32_t* errOut) {
  std::size_t n = text.size();
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
  const int32_t needed = static_cast<int32_t>(n) + 1;
  // The size needed is reported whatever the outcome, as by every text export.
  const int32_t have = size;
  size = needed;
  if (needed > have) {
    SetError(errOut, aeBadSize);
    return arFailed;
  }
  // The trimmed copy puts the zero right after the last kept character, so needed bytes can be
  // copied in one go.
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
  // Fields not set below reach the host as zero instead of leftover stack bytes.
  ZeroOwnRecord(record, sizeof record);
  wire::PutI32(record, cmd::ParameterQueryRecord::kParameter, parameter);
  // The record carries the address of dest, not a copy, so dest must offer size bytes for the host
  // to write into.
  wire::PutU32(record, cmd::ParameterQueryRecord::kBuffer, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(dest)));
  wire::PutU32(record, cmd::ParameterQueryRecord::kBufferSize, static_cast<uint32_t>(size));
  return SendCommand(cmd::kGetParameter, record, errOut);
}
