// The scenario's side of the tariff dialogue: what it adds to the requests,
// and what it makes of the replies.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/scnCivilDate.h"
#include "core/scnRecord.h"
#include "core/scnTextBuilder.h"
#include "core/scnTrim.h"
#include "core/scnWire.h"
#include "tariff/scnTariffRecords.h"
#include "scenario/scnDefaultScenario.h"
#include "scenario/scnWaits.h"

using namespace tar;

namespace {
int32_t Code(const void* r) { return wire::GetI32(r, Header::kResult); }
uint32_t ProcTime(const void* r) { return wire::GetU32(r, Header::kProcTime); }
bool Failed(const void* r) { return wire::GetI32(r, Header::kFailed) != 0; }

// The TarAuthorize result codes the dialogue tells apart; any other refusal
// is a wrong PIN.
enum tAuthorizeCode : int32_t {
  acCardNotValid31 = -31,  // the card is not valid
  acCardNotValid8 = -8,
  acCardNotValid4 = -4,
  acEmptyAccount = -3,  // its announcement, then the farewell
  acBlocked = -13,      // the account is blocked
  acNoRetry = -11,      // a wrong PIN that allows no further attempt
};

// Money in the replies is a 64-bit count of ten-thousandths.
constexpr double kMoneyScale = 10000.0;
// A last service older than this many days (a century) is no date at all.
constexpr double kLastServiceDays = 36500;
// The account's texts for the voices: an empty sum with three decimals, the
// last service's day count with six.
constexpr int kEmptySumPrecision = 15, kEmptySumDigits = 3, kLastTimePrecision = 12, kLastTimeDigits = 6;
// A request's time stamp, compared as its 64 bits.
constexpr uint32_t kStampWidth = 8;
// The most lines one account announcement has: the voice file's word is not trusted forever.
constexpr int32_t kMaxServiceLines = 1000;
// The section of the voice file whose phrases announce the account.
constexpr const char* kServiceSection = "Service";
// The most digits of the call the TarCloseSession record carries.
constexpr uint32_t kDigitsChars = 300;
// The service kind of the scenario's billed call.
constexpr int32_t kMtrServiceKind = 11;
// The blocks the scenario zeroes after the fields it fills in, and their length.
constexpr uint32_t kMtrZeroBlock = 133, kStartZeroBlock = 149, kFixZeroBlock = 73, kZeroBlockBytes = 1024;

// The platform's general floating-point text form, normalised.
std::string GeneralNumberText(double v) {
  constexpr std::size_t kNumberRoom = 64;
  char b[kNumberRoom];
  std::snprintf(b, sizeof b, "%.15g", v);
  return numtext::NormalizeNumberText(b);
}
}  // namespace

int32_t tAutoDefaultScenario::SendTariffRequest(int32_t code, void* record, std::optional<tScenarioState> waitState,
                                                int32_t waitMs, int32_t* errOut, bool send, bool finished) {
  const tTariffRequestRow* row = TariffRequestRow(code);
  if (row == nullptr || row->reply == nullptr) {
    SetError(errOut, aeNotSupported);
    return arFailed;
  }
  // The service's requests belong to the attempt under way; the others to the session.
  const uint32_t attempt = IsAttemptRequest(code) ? fAttempt.serial : 0;
  int32_t error = aeNone, r = arFailed;
  if (send) r = (this->*row->send)(record, kTariffOption, &error);
  if (r == arPending) {
    fPendingReplies.Add(row->replyCode, ReplyId(*row, record).value_or(0), ReplyStamp(*row, record).value_or(0),
                        attempt, finished);
    if (waitMs != 0 && waitState) GotoState(*waitState, waitMs);
    else if (waitMs != 0) RestartStateTimer(waitMs);
    SetError(errOut, error);
    return r;
  }
  // A close the host refused is sent again later: its seconds are the call's
  // money. The close before a redirect is not: its refusal gives the redirect up.
  const bool refused = send && r != arOk;
  const bool retried = refused && (code == kCloseService || (code == kCloseSession && waitState == ssCloseTarSession));
  if (retried) ScheduleCloseRetry(code, record, attempt);
  // The host must mark a refusal in the record; one that it did not is no success.
  if (r != arOk && !Failed(record)) {
    wire::PutI32(record, Header::kFailed, 1);
    wire::PutI32(record, Header::kResult, error);
  }
  if (waitState) SetState(*waitState);
  if (retried && code == kCloseSession) {
    // The tariff session stays open until a later try closes it.
    LogReplyFail(ProcTime(record), tar::kCloseSession, Code(record), {});
    RunDueRetries();
    return r;
  }
  if (finished) tDialAttempt::ReplyAfterItsEnd(*this, *row, record);
  else (this->*row->reply)(record, errOut);
  // A retry that cannot pause (a shutdown, a timer refused) goes after the refusal's line.
  if (retried) RunDueRetries();
  return r;
}

bool tAutoDefaultScenario::IsAttemptRequest(int32_t code) {
  return code == kCreateMTRService || code == kStartService || code == kFixService || code == kCloseService;
}

bool tAutoDefaultScenario::AnswersFinishedAttempt(const tTariffRequestRow& row,
                                                  const tPendingReplies::Entry& entry) const {
  return entry.finished || (IsAttemptRequest(row.code) && !fAttempt.Awaits(row.code, entry.attempt));
}

std::optional<int64_t> tAutoDefaultScenario::ReplyStamp(const tTariffRequestRow& row, const void* record) {
  // Compared as it travels, bit for bit.
  if (row.timeOffset == 0 || CheckRecordSize(record, row.timeOffset + kStampWidth, nullptr) != arOk)
    return std::nullopt;
  return wire::GetI64(record, row.timeOffset);
}

std::optional<int64_t> tAutoDefaultScenario::ReplyId(const tTariffRequestRow& row, const void* record) {
  switch (row.match) {
    case tReplyMatch::Code: return std::nullopt;
    case tReplyMatch::TarSession:
      if (CheckRecordSize(record, Header::kTarSessionId + Header::kTarSessionIdWidth, nullptr) != arOk)
        return std::nullopt;
      return wire::GetI64(record, Header::kTarSessionId);
    case tReplyMatch::Service:
      if (CheckRecordSize(record, CloseServiceRecord::kServiceId + 4, nullptr) != arOk) return std::nullopt;
      return static_cast<int64_t>(wire::GetU32(record, CloseServiceRecord::kServiceId));
  }
  return std::nullopt;
}

bool tAutoDefaultScenario::TakeTariffReply(const tTariffRequestRow& row, void* record) {
  const std::optional<int64_t> id = ReplyId(row, record);
  // A record shorter than its handler reads answers nothing, but for the
  // close of the tariff session: awaited, it ends the session as a failed close.
  const bool whole = CheckRecordSize(record, row.replyMinSize, nullptr) == arOk;
  if (!whole && fPendingReplies.Waits(row.replyCode)) {
    constexpr std::size_t kArgsRoom = 32;
    char args[kArgsRoom];
    tTextBuilder t(args);
    t << "Size=" << static_cast<int64_t>(record != nullptr ? wire::GetU32(record, 0) : 0U);
    WriteLogLine(row.logName, {}, LogText(ltTooShort), t.View(), {});
    if (row.code != kCloseSession) return false;
    fPendingReplies.Take(row.replyCode, std::nullopt, std::nullopt);
    return true;
  }
  if (const auto entry = whole ? fPendingReplies.Take(row.replyCode, id, ReplyStamp(row, record)) : std::nullopt) {
    if (!AnswersFinishedAttempt(row, *entry)) return true;
    tDialAttempt::ReplyAfterItsEnd(*this, row, record);
    return false;
  }
  // The tariff service may end the session's tariff session on its own.
  if (row.code == kCloseSession && whole && id && *id == fTarSessionId && TarSessionOpen()) return true;
  constexpr std::size_t kArgsRoom = 64;
  char args[kArgsRoom];
  tTextBuilder t(args);
  if (row.match == tReplyMatch::Service && id) t << "svcID=" << *id;
  else if (CheckRecordSize(record, Header::kTarSessionId + Header::kTarSessionIdWidth, nullptr) == arOk)
    t << "tarID=" << wire::GetI64(record, Header::kTarSessionId);
  WriteLogLine(row.logName, {}, LogText(ltUnexpected), t.View(), {});
  return false;
}

int32_t tAutoDefaultScenario::PrepareTarOpenSession(void* record, int32_t* errOut) {
  const int32_t r = tAutoScenarioSession::PrepareTarOpenSession(record, errOut);
  if (r != arOk) return r;
  wire::PutI32(record, OpenSessionRecord::kNode, fCallNode);
  wire::PutText(record, OpenSessionRecord::kCallerNumber, OpenSessionRecord::kCallerNumberChars, fCallerNumber);
  return r;
}

int32_t tAutoDefaultScenario::PrepareTarAuthorize(void* record, int32_t* errOut) {
  using namespace AuthorizeRecord;
  if (record == nullptr) {
    SetError(errOut, aeBadSize);
    return arFailed;
  }
  auto* r = static_cast<uint8_t*>(record);
  InitRecord(r, AuthorizePinRecord::kSize);
  wire::PutF64(r, kTime, Now());
  wire::PutU32(r, AuthorizePinRecord::kZero56, 0);
  wire::PutI32(r, kMinusOne, -1);
  int32_t size = kCallerNumberWidth;
  if (GetHostParameter(hpAon, r + kCallerNumber, size, nullptr) != arOk)
    std::memset(r + kCallerNumber, 0, kCallerNumberWidth);
  wire::PutU32(r, kCredKind, kCredPin);
  wire::PutU32(r, kCredLength, AuthorizePinRecord::kCredLength);
  wire::PutU32(r, kCredOffset, kCredentials);
  // The PIN travels here and nowhere else.
  wire::PutText(r, kCredentials, AuthorizePinRecord::kPinChars, fPin);
  wire::PutU32(r, AuthorizePinRecord::kZero198, 0);
  SetError(errOut, aeNone);
  return arOk;
}

int32_t tAutoDefaultScenario::PrepareTarCreateMTRService(void* record, int32_t* errOut) {
  using namespace CreateMTRServiceRecord;
  const int32_t r = tAutoScenarioSession::PrepareTarCreateMTRService(record, errOut);
  if (r != arOk) return r;
  auto* p = static_cast<uint8_t*>(record);
  wire::PutU32(p, kZero48, 0);
  wire::PutI32(p, kServiceKind, kMtrServiceKind);
  wire::PutF64(p, kTime, Now());
  wire::PutI32(p, kOutNode, fAttempt.outNode);
  wire::PutText(p, kNumber, kTextChars, fAttempt.tarifNumber);
  std::memset(p + kMtrZeroBlock, 0, kZeroBlockBytes);
  return r;
}

int32_t tAutoDefaultScenario::OnTarOpenSession(void* record, int32_t* errOut) {
  const int32_t base = tAutoScenarioSession::OnTarOpenSession(record, errOut);
  if (base != arOk) return base;
  if (Failed(record)) {
    LogReplyFail(ProcTime(record), tar::kOpenSession, Code(record), {});
    SetError(errOut, Code(record));
    if (fState == ssCloseTarSession) {  // the end was decided while the session was being opened
      Terminate();
      return arOk;
    }
    Answer(fCallNode, nullptr);
    Hold(fCallNode, nullptr);
    PlayEvent(veUnavailable, pmUnavailable);
    GotoState(ssCloseSession, waits::kFarewell);
    return arOk;
  }
  if (fState == ssCall || fState == ssCallHeld) {
    LogReplyOk(ProcTime(record), tar::kOpenSession, {}, {});
    ClearTypeAhead();
    StartDialogue();
  } else {
    Terminate();  // the call has moved on meanwhile
  }
  return arOk;
}

int32_t tAutoDefaultScenario::OnTarAuthorize(void* record, int32_t* errOut) {
  const int32_t base = tAutoScenarioSession::OnTarAuthorize(record, errOut);
  if (base != arOk) return base;
  const int32_t code = Code(record);
  if (!Failed(record)) {
    LogReplyOk(ProcTime(record), tar::kAuthorize, {}, {});
    if (fState == ssOpenPin) PinAccepted();
    return arOk;
  }
  // "#" with no PIN digits asks the tariff service nothing (OnPinDigit): no
  // reply to log, only what happened.
  if (fState == ssOpenPin && fPin.empty()) LogTariffEvent(tar::kAuthorize, ltPinEmpty, ltNotSent);
  else LogReplyFail(ProcTime(record), tar::kAuthorize, code, {});
  if (fState != ssOpenPin) return arOk;
  SetPin(std::string());
  // What the caller typed while his PIN was checked was his next try at it: dropped with the refusal.
  ClearTypeAhead();
  Hold(fCallNode, nullptr);
  PinRefused(code);
  SetError(errOut, code);
  return arOk;
}

void tAutoDefaultScenario::PinAccepted() {
  fDigits.clearFrom = fDigits.log.size();
  fLastNumber.clear();
  SetNumber(std::string());
  if (fSettings.autoServ0 != 0) {
    SetState(ssPrepareService);
    // Keys typed ahead that left the announcement (a number dialled at once)
    // have chosen: the account is not asked for after them.
    if (fState == ssPrepareService) RequestAccountInfo();
  } else {
    GotoState(ssWaitChoice, fSettings.defaultTO);
  }
}

void tAutoDefaultScenario::PinRefused(int32_t code) {
  if (code == acCardNotValid31 || code == acCardNotValid8 || code == acCardNotValid4) {
    PlayEvent(veCardNotValid, pmHoldAtEnd);
    GotoState(ssCloseSession, waits::kRefusalFarewell);
  } else if (code == acEmptyAccount) {
    // The account is empty: its announcement, then the farewell.
    tParamList vars;
    vars.SetValue("ACCOUNT.KIND", "0");
    vars.SetValue("ACCOUNT.CURR", "0");
    vars.SetValue("ACCOUNT.SUMM", numtext::FloatToText(0, numtext::kFormatFixed, kEmptySumPrecision, kEmptySumDigits));
    int32_t lines = 0;
    for (; lines < kMaxServiceLines; ++lines) {
      const std::string phrase = fVoices.GetKeyedPhrase(kServiceSection, vars, lines);
      if (phrase.empty()) break;
      PlayVoice(fCallNode, phrase.c_str(), pmHoldAtEnd, nullptr);
    }
    if (lines == 0) LogEmptyAnnouncement("0");
    GotoState(ssCloseSession, waits::kRefusalFarewell);
  } else if (code == acBlocked) {
    if (PlayEvent(veBlocked, pmHoldAtEnd)) {
      fPlayGoodbye = false;
      GotoState(ssCloseSession, waits::kRefusalFarewell);
    } else {
      GotoState(ssCloseOnHangupA, waits::kRefusalFarewell);
    }
  } else {
    PlayEvent(vePinRefused, pmHoldAtEnd);
    fRepeats = 0;
    fPinErrors = fPinErrors + 1;
    if (fPinErrors <= fSettings.maxPinErrors && code != acNoRetry) GotoState(ssWaitPin, fSettings.firstPinTO);
    else if (fSettings.redirOnWrongPin) SetState(ssWaitRedirectList);
    else GotoState(ssCloseSession, waits::kFarewell);
  }
}

int32_t tAutoDefaultScenario::OnTarGetAccountInfo(void* record, int32_t* errOut) {
  using namespace GetAccountInfoRecord;
  const int32_t base = tAutoScenarioSession::OnTarGetAccountInfo(record, errOut);
  if (base != arOk || fState != ssPrepareService) return base;
  if (Failed(record)) {
    LogReplyFail(ProcTime(record), tar::kGetAccountInfo, Code(record), {});
    GotoState(ssWaitChoice, fSettings.defaultTO);
    SetError(errOut, Code(record));
    return arOk;
  }
  const int32_t kind = wire::GetI32(record, kKind), currency = wire::GetI32(record, kCurrency);
  const double balance = static_cast<double>(wire::GetI64(record, kBalance)) / kMoneyScale;
  constexpr std::size_t kArgsRoom = 160;
  char args[kArgsRoom];
  tTextBuilder t(args);
  t << "KIND=" << kind << ",CURR=" << currency << ",SUMM=" << GeneralNumberText(balance);
  LogReplyOk(ProcTime(record), tar::kGetAccountInfo, {}, t.View());
  try {
    tParamList vars;
    vars.SetValue("ACCOUNT.KIND", std::to_string(kind));
    vars.SetValue("ACCOUNT.CURR", std::to_string(currency));
    vars.SetValue("ACCOUNT.SUMM", numtext::CurrencyToText(balance, numtext::kFormatNumber, 2));
    const double last = wire::GetF64(record, kLastTime);
    if (wire::GetU8(record, kLastValid) != 0 && last > Now() - kLastServiceDays) {
      vars.SetValue("ACCOUNT.LASTSERVTIME",
                    numtext::FloatToText(last, numtext::kFormatFixed, kLastTimePrecision, kLastTimeDigits));
      vars.SetValue("ACCOUNT.LASTSERVCURR", std::to_string(wire::GetI32(record, kLastCurrency)));
      vars.SetValue("ACCOUNT.LASTSERVPAY",
                    numtext::CurrencyToText(static_cast<double>(wire::GetI64(record, kLastPayment)) / kMoneyScale,
                                            numtext::kFormatNumber, 2));
    }
    fServiceText.clear();
    for (int32_t i = 0; i < kMaxServiceLines; ++i) {
      const std::string phrase = fVoices.GetKeyedPhrase(kServiceSection, vars, i);
      if (phrase.empty()) break;
      if (!fServiceText.empty()) fServiceText += "\r\n";
      fServiceText += phrase;
    }
    // Nothing to play: the caller waits in silence for the announcement's
    // time-out, and only this line says why.
    if (fServiceText.empty()) LogEmptyAnnouncement(std::to_string(kind));
    Hold(fCallNode, nullptr);  // the lines play when the node reports held
  } catch (...) {
    GotoState(ssWaitChoice, fSettings.defaultTO);
  }
  return arOk;
}

void tAutoDefaultScenario::LogEmptyAnnouncement(const std::string& kind) {
  LogEvent(ltVoiceSubsystem, "Section=" + std::string(kServiceSection) + ",ACCOUNT.KIND=" + kind, ltFail,
           ltEmptyAnnouncement);
}

int32_t tAutoDefaultScenario::OnTarConvertNumber(void* record, int32_t* errOut) {
  using namespace ConvertNumberRecord;
  const int32_t base = tAutoScenarioSession::OnTarConvertNumber(record, errOut);
  if (base != arOk || fState != ssConvertNumber) return base;
  std::string dial = fNumber, tarif = fNumber;
  const std::string prefix(wire::GetText(record, kPrefix, kTextWidth));
  if (!Failed(record) && !prefix.empty() && fNumber.compare(0, prefix.size(), prefix) == 0) {
    const std::string rest = fNumber.substr(prefix.size());
    dial = std::string(wire::GetText(record, kDialReplacement, kTextWidth)) + rest;
    tarif = std::string(wire::GetText(record, kTariffReplacement, kTextWidth)) + rest;
  }
  {
    platform::LockGuard lock(fDebugLock);
    fAttempt.dialNumber = dial;
    fAttempt.tarifNumber = tarif;
  }
  if (!TrimView(fAttempt.dialNumber).empty()) {
    uint8_t mtr[CreateMTRServiceRecord::kSize];
    const bool prepared = !fNumber.empty() && PrepareTarCreateMTRService(mtr, nullptr) == arOk;
    if (!prepared) {
      wire::PutI32(mtr, Header::kFailed, 1);
      wire::PutI32(mtr, Header::kResult, aeBadSize);
    }
    fAttempt.Begin();
    SendTariffRequest(kCreateMTRService, mtr, ssTarification, waits::kTariffReply, nullptr, prepared);
  } else {
    RejectNumber();
  }
  SetError(errOut, aeNone);
  return arOk;
}

// ---- The billed service of one outgoing call, and the end of the session.
std::string TariffDateTimeText(double v) {
  // Only days of the calendar, 1 January 100 to 31 December 9999, become a
  // text; NaN, infinities and values beyond it never reach an integer.
  civil::Parts p{};
  if (!civil::TrySplit(v, p)) return {};
  constexpr std::size_t kDateRoom = 40;
  char b[kDateRoom];
  tTextBuilder t(b);
  t.Padded(p.day, 2) << '/';
  t.Padded(p.month, 2) << '/';
  t.Padded(p.year, 4) << ' ';
  t.Padded(p.hour, 2) << ':';
  t.Padded(p.minute, 2) << ':';
  t.Padded(p.second, 2);
  return std::string(t.View());
}

int32_t tAutoDefaultScenario::PrepareTarStartService(void* record, int32_t* errOut) {
  using namespace StartServiceRecord;
  const int32_t r = tAutoScenarioSession::PrepareTarStartService(record, errOut);
  if (r != arOk) return r;
  auto* p = static_cast<uint8_t*>(record);
  const double now = Now();
  wire::PutF64(p, kTime, now);
  wire::PutI32(p, kOutNode, fAttempt.outNode);
  wire::PutU32(p, kZero64, 0);
  wire::PutF64(p, kStartTime, now);
  wire::PutU32(p, kZero76, 0);
  wire::PutText(p, kNumber, kTextChars, fAttempt.tarifNumber);
  std::memset(p + kStartZeroBlock, 0, kZeroBlockBytes);
  return r;
}

int32_t tAutoDefaultScenario::PrepareTarFixService(void* record, int32_t* errOut) {
  const int32_t r = tAutoScenarioSession::PrepareTarFixService(record, errOut);
  if (r == arOk) std::memset(static_cast<uint8_t*>(record) + kFixZeroBlock, 0, kZeroBlockBytes);
  return r;
}

int32_t tAutoDefaultScenario::PrepareTarCloseService(void* record, int32_t* errOut) {
  const int32_t r = tAutoScenarioSession::PrepareTarCloseService(record, errOut);
  if (r == arOk) wire::PutF64(record, CloseServiceRecord::kTime, Now());
  return r;
}

int32_t tAutoDefaultScenario::PrepareTarCloseSession(void* record, int32_t* errOut) {
  const int32_t r = tAutoScenarioSession::PrepareTarCloseSession(record, errOut);
  if (r != arOk) return r;
  wire::PutI64(record, Header::kTarSessionId, fTarSessionId);
  // The digits of the call, the PIN's masked: the PIN travels only in the
  // authorisation request.
  wire::PutText(record, CloseSessionRecord::kText, kDigitsChars, MaskedDigits());
  return r;
}

int32_t tAutoDefaultScenario::OnTarCreateMTRService(void* record, int32_t* errOut) {
  const int32_t base = tAutoScenarioSession::OnTarCreateMTRService(record, errOut);
  return fAttempt.OnCreateServiceReply(record, base, errOut);
}

int32_t tAutoDefaultScenario::OnTarStartService(void* record, int32_t* errOut) {
  const int32_t base = tAutoScenarioSession::OnTarStartService(record, errOut);
  return fAttempt.OnStartServiceReply(record, base, errOut);
}

int32_t tAutoDefaultScenario::OnTarFixService(void* record, int32_t* errOut) {
  const int32_t base = tAutoScenarioSession::OnTarFixService(record, errOut);
  return fAttempt.OnFixServiceReply(record, base, errOut);
}

int32_t tAutoDefaultScenario::OnTarCloseService(void* record, int32_t* errOut) {
  const int32_t base = tAutoScenarioSession::OnTarCloseService(record, errOut);
  return fAttempt.OnCloseServiceReply(record, base);
}

std::string tAutoDefaultScenario::AmountText(const void* record) {
  return "Amount=" + std::to_string(wire::GetI32(record, CloseServiceRecord::kSeconds));
}

void tAutoDefaultScenario::LogStartServiceReply(const void* record) {
  using namespace StartServiceRecord;
  const std::string number(wire::GetText(record, kNumber, kTextWidth));
  if (Failed(record)) {
    LogReplyFail(ProcTime(record), tar::kStartService, Code(record), "Number=" + number);
    return;
  }
  // The limits held before the reply is applied, and the moment of the reply.
  constexpr std::size_t kArgsRoom = 160;
  char args[kArgsRoom];
  tTextBuilder t(args);
  t << "Amount=" << fAttempt.talk.seconds << ", MaxDur=" << fAttempt.talk.maxDuration << ", TermTime=\""
    << TariffDateTimeText(Now()) << '"';
  LogReplyOk(ProcTime(record), tar::kStartService, "Number=\"" + number + "\"", t.View());
}

void tAutoDefaultScenario::LogCreateServiceReply(const void* record) {
  using namespace CreateMTRServiceRecord;
  const std::string number = "Number=\"" + std::string(wire::GetText(record, kNumber, kTextWidth)) + "\"";
  if (Failed(record)) {
    LogReplyFail(ProcTime(record), tar::kCreateMTRService, Code(record), number);
    return;
  }
  constexpr std::size_t kArgsRoom = 80;
  char args[kArgsRoom];
  tTextBuilder t(args);
  t << "Amount=" << wire::GetI32(record, kAmount) << ",FixPeriod=" << wire::GetI32(record, kFixPeriod);
  LogReplyOk(ProcTime(record), tar::kCreateMTRService, number, t.View());
}

void tAutoDefaultScenario::LogCloseServiceReply(const void* record) {
  using namespace CloseServiceRecord;
  if (CheckRecordSize(record, kSize, nullptr) != arOk) return;
  const std::string amount = AmountText(record);
  if (Failed(record)) {
    LogReplyFail(ProcTime(record), tar::kCloseService, Code(record), amount);
    return;
  }
  constexpr std::size_t kArgsRoom = 120;
  char args[kArgsRoom];
  tTextBuilder t(args);
  t << "Pay=" << GeneralNumberText(static_cast<double>(wire::GetI64(record, kPayment)) / kMoneyScale)
    << ", Curr=" << wire::GetI32(record, kCurrency) << ')';
  LogReplyOk(ProcTime(record), tar::kCloseService, amount, t.View());
}

int32_t tAutoDefaultScenario::OnTarCloseSession(void* record, int32_t* errOut) {
  const int32_t base = tAutoScenarioSession::OnTarCloseSession(record, errOut);
  if (base != arOk) {
    ForgetTarSession();
    Terminate();
    return base;
  }
  if (Failed(record)) {
    LogReplyFail(ProcTime(record), tar::kCloseSession, Code(record), {});
    ForgetTarSession();
    Terminate();
    return arOk;
  }
  if (fState == ssWaitRedirectList) {
    LogReplyOk(ProcTime(record), ltTarCloseSessionToRedirect, {}, {});
    ForgetTarSession();
    fRedirect.taken = false;
    for (std::size_t i = 0; i < fRedirect.nodes.size(); ++i) {
      const int32_t sent =
          Redirect(fCallNode, fRedirect.nodes[i], fRedirect.values[i], -1, fTarAccountId, false, true, nullptr);
      if (sent == arOk || sent == arPending) fRedirect.taken = true;
    }
    SetState(ssRedirect);
    return arOk;
  }
  if (fState == ssCloseTarSession) LogReplyOk(ProcTime(record), tar::kCloseSession, {}, {});
  ForgetTarSession();
  Terminate();
  return arOk;
}
