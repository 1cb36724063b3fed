// The tariff requests of a session and the base handling of their replies.
#include <cstring>
#include <iterator>

#include "core/scnRecord.h"
#include "core/scnWire.h"
#include "session/scnSession.h"
#include "session/scnTariffTable.h"
#include "tariff/scnTariffRecords.h"
#include "tariff/scnTariffRequests.h"

using namespace tar;

namespace {
// The Prepare methods share this answer for a null record: it is reported as a size error,
// aeBadSize, with arFailed, and nothing is built.
int32_t NoRecord(int32_t* errOut) {
  SetError(errOut, aeBadSize);
  return arFailed;
}
int32_t Prepared(int32_t* errOut) {
  SetError(errOut, aeNone);
  return arOk;
}
// Reads only the failed field at offset 28, where zero means success. It does not check the
// record, so callers run CheckRecordSize first.
bool Succeeded(const void* record) { return wire::GetI32(record, Header::kFailed) == 0; }

// The host parameters the open request carries, by the field each fills: the
// database index, the caller number and the language; the others' meaning is
// the tariff service's.
enum tOpenParameter : int32_t {
  opDbIndex = 7,
  opCallerNumber = 8,
  opLanguage = 9,
  // From here on the names carry the byte offset of the field in the open record, while the values
  // are the parameter numbers asked of the host: parameter 10 goes to offset 101, parameter 29 to
  // offset 182.
  opField101 = 10,
  opField105 = 6,
  opField263 = 5,
  opField182 = 29,
};
}  // namespace

// ---- The table of requests.
namespace {
using S = tAutoScenarioSession;
// The columns are positional and follow tTariffRequestRow. A sendMinSize of Header::kSize checks
// only the 48 bytes SendTariff itself touches, while the reply size is that of the full record.
// The order of the rows is free, since both lookups compare codes for equality and no code occurs
// twice.
constexpr tTariffRequestRow kRows[] = {
    {kOpenSession, kOpenSessionReply, Header::kSize, OpenSessionRecord::kSize, false, tReplyMatch::Code,
     OpenSessionRecord::kTime, "TarOpenSession", &S::TarOpenSession, &S::OnTarOpenSession},
    {kGetAccountInfo, kGetAccountInfoReply, Header::kSize, GetAccountInfoRecord::kSize, false, tReplyMatch::TarSession,
     0, "TarGetAccountInfo", &S::TarGetAccountInfo, &S::OnTarGetAccountInfo},
    {kConvertNumber, kConvertNumberReply, Header::kSize, ConvertNumberRecord::kSize, false, tReplyMatch::TarSession, 0,
     "TarConvertNumber", &S::TarConvertNumber, &S::OnTarConvertNumber},
    {kRequest1A, kReply1A, Header::kSize, Reply1ARecord::kMinSize, false, tReplyMatch::TarSession, 0, "TarRequest1A",
     &S::TarRequest1A, &S::OnTarReply1A},
    {kAuthorize, kAuthorizeReply, Header::kSize, AuthorizeRecord::kSize, false, tReplyMatch::TarSession,
     AuthorizeRecord::kTime, "TarAuthorize", &S::TarAuthorize, &S::OnTarAuthorize},
    {kCreateMTRService, kCreateMTRServiceReply, Header::kSize, CreateMTRServiceRecord::kSize, false,
     tReplyMatch::TarSession, CreateMTRServiceRecord::kTime, "TarCreateMTRService", &S::TarCreateMTRService,
     &S::OnTarCreateMTRService},
    {kStartService, kStartServiceReply, Header::kSize, StartServiceRecord::kSize, false, tReplyMatch::Service,
     StartServiceRecord::kTime, "TarStartService", &S::TarStartService, &S::OnTarStartService},
    {kFixService, kFixServiceReply, Header::kSize, FixServiceRecord::kSize, false, tReplyMatch::Service,
     FixServiceRecord::kTime, "TarFixService", &S::TarFixService, &S::OnTarFixService},
    {kCloseService, kCloseServiceReply, Header::kSize, CloseServiceRecord::kSize, false, tReplyMatch::Service,
     CloseServiceRecord::kTime, "TarCloseService", &S::TarCloseService, &S::OnTarCloseService},
    {kCloseSession, kCloseSessionReply, Header::kSize, CloseSessionRecord::kSize, true, tReplyMatch::TarSession,
     CloseSessionRecord::kTime, "TarCloseSession", &S::TarCloseSession, &S::OnTarCloseSession},
    {kRequest04, 0, Header::kSize, 0, true, tReplyMatch::TarSession, 0, "TarRequest04", &S::TarRequest04, nullptr},
    {kRequest64, kReply64, Request64Record::kMinSize, 0, true, tReplyMatch::TarSession, 0, "TarRequest64",
     &S::TarRequest64, &S::OnTarReply64},
    {kRequest03, 0, Header::kSize, 0, true, tReplyMatch::TarSession, 0, "TarRequest03", &S::TarRequest03, nullptr},
    {kRequest1B, kReply1B, Request1BRecord::kMinSize, Request1BRecord::kMinSize, true, tReplyMatch::TarSession, 0,
     "TarRequest1B", &S::TarRequest1B, &S::OnTarReply1B},
};

// Every request of family 0x2004 once, its reply (when it has one) the same
// request in family 0x1004.
constexpr uint32_t kFamilyMask = 0xFFFF0000, kRequestFamily = 0x20040000;
constexpr int32_t kRequestToReply = 0x10000000;
// Subtracted as unsigned: 0x20040000 - 0x10000000 gives 0x10040000, the value TariffReplyRow
// compares the upper half of a code with.
constexpr uint32_t kReplyFamily = kRequestFamily - static_cast<uint32_t>(kRequestToReply);
// Runs at compile time through the static_assert, so a row that breaks a rule stops the build.
// Sizes, match kinds, time offsets and send operations are not checked and need care when a row is
// added.
constexpr bool RowsConsistent() {
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if ((kRows[i].code & kFamilyMask) != kRequestFamily) return false;
    if (kRows[i].replyCode != 0 && kRows[i].replyCode != kRows[i].code - kRequestToReply) return false;
    // A reply code and a reply handler come together or not at all: kRequest04 and kRequest03 have
    // 0 and nullptr.
    if ((kRows[i].replyCode != 0) != (kRows[i].reply != nullptr)) return false;
    // Starting at i + 1 compares each pair once. Unique request codes also make the nonzero reply
    // codes unique, as those lie at a fixed distance from them.
    for (std::size_t j = i + 1; j < std::size(kRows); ++j)
      if (kRows[i].code == kRows[j].code) return false;
  }
  return true;
}
static_assert(RowsConsistent(), "kRows: one row per tariff request, each reply its request's code in family 0x1004");
}  // namespace

// The result points into the constant table, so it stays valid for the whole run and is not to be
// freed. kProcessingTime has no row and yields nullptr.
const tTariffRequestRow* TariffRequestRow(int32_t code) {
  for (const auto& row : kRows)
    if (row.code == code) return &row;
  return nullptr;
}

const tTariffRequestRow* TariffReplyRow(int32_t replyCode) {
  // Asked of every message: one comparison for those of other families.
  if ((static_cast<uint32_t>(replyCode) & kFamilyMask) != kReplyFamily) return nullptr;
  // Rows without a reply hold 0 as their reply code. The family test above has already turned 0
  // away, so it cannot match one of them by accident.
  for (const auto& row : kRows)
    if (row.replyCode == replyCode) return &row;
  return nullptr;
}

// ---- Sending: checked, skipped without an open tariff session where the
// request needs one, stamped with the tariff session id and the option.
int32_t tAutoScenarioSession::SendTariff(int32_t code, void* record, int32_t option, int32_t* errOut) {
  // The code must have a row, because the lookup's result is dereferenced at once. The one-line
  // send operations below each pass a code listed in kRows.
  const tTariffRequestRow& row = *TariffRequestRow(code);
  // This has to come before anything touches the record: each sendMinSize is at least 48, which
  // covers the option at 12, the session id at 16 and the failed field at 28.
  const int32_t check = CheckRecordSize(record, row.sendMinSize, errOut);
  if (check != arOk) return check;
  // While an open is pending there is no tariff session yet: no request
  // carries the open's placeholder.
  if (row.needsOpenSession && !TarSessionOpen()) {
    // The skipped request counts as done: the caller gets arOk and aeNone, the record is left
    // unstamped and no command goes out. Callers must not take arOk as proof that the host was
    // asked.
    SetError(errOut, aeNone);
    return arOk;
  }
  // Requests whose row does not ask for an open session, such as TarGetAccountInfo, get past the
  // test above and are refused here with aeNotSupported while the open is pending. The open itself
  // is exempt.
  if (code != kOpenSession && fTarOpenPending) {
    SetError(errOut, aeNotSupported);
    return arFailed;
  }
  // A tariff session is closed once: while its close is under way, a
  // second one is not sent, and the answer is the first one's: pending.
  if (code == kCloseSession && fTarClosePending) {
    SetError(errOut, aeNone);
    return arPending;
  }
  // An open keeps the placeholder its builder wrote at offset 16. In other requests whatever stood
  // there is overwritten, so callers need not fill in the session id.
  if (code != kOpenSession) wire::PutI64(record, Header::kTarSessionId, fTarSessionId);
  wire::PutI32(record, Header::kOption, option);
  const int32_t sent = SendCommand(code, record, errOut);
  // Set only when the close is left pending, and cleared again by OnTarCloseSession. A close that
  // was refused at once leaves the flag down, so it can be sent again.
  if (code == kCloseSession && sent == arPending) fTarClosePending = true;
  // A synchronous answer brings the new id at once; a pending one leaves
  // the request value until the reply arrives. A refused request, or one
  // answered at once as failed, opened nothing.
  if (code == kOpenSession && ((sent == arOk && Succeeded(record)) || sent == arPending)) {
    // For a pending open this reads back the placeholder: with database index 5 it is
    // 0x00000005FFFFFFFF. It must not be used as a session id, which is what fTarOpenPending
    // guards until OnTarOpenSession settles it.
    fTarSessionId = wire::GetI64(record, Header::kTarSessionId);
    fTarOpenPending = sent == arPending;
  }
  return sent;
}

// The send operations of the requests, one line each.
int32_t S::TarOpenSession(void* r, int32_t o, int32_t* e) { return SendTariff(kOpenSession, r, o, e); }
int32_t S::TarGetAccountInfo(void* r, int32_t o, int32_t* e) { return SendTariff(kGetAccountInfo, r, o, e); }
int32_t S::TarConvertNumber(void* r, int32_t o, int32_t* e) { return SendTariff(kConvertNumber, r, o, e); }
int32_t S::TarRequest1A(void* r, int32_t o, int32_t* e) { return SendTariff(kRequest1A, r, o, e); }
int32_t S::TarAuthorize(void* r, int32_t o, int32_t* e) { return SendTariff(kAuthorize, r, o, e); }
int32_t S::TarCreateMTRService(void* r, int32_t o, int32_t* e) { return SendTariff(kCreateMTRService, r, o, e); }
int32_t S::TarStartService(void* r, int32_t o, int32_t* e) { return SendTariff(kStartService, r, o, e); }
int32_t S::TarFixService(void* r, int32_t o, int32_t* e) { return SendTariff(kFixService, r, o, e); }
int32_t S::TarCloseService(void* r, int32_t o, int32_t* e) { return SendTariff(kCloseService, r, o, e); }
int32_t S::TarCloseSession(void* r, int32_t o, int32_t* e) { return SendTariff(kCloseSession, r, o, e); }
int32_t S::TarRequest04(void* r, int32_t o, int32_t* e) { return SendTariff(kRequest04, r, o, e); }
int32_t S::TarRequest64(void* r, int32_t o, int32_t* e) { return SendTariff(kRequest64, r, o, e); }
int32_t S::TarRequest03(void* r, int32_t o, int32_t* e) { return SendTariff(kRequest03, r, o, e); }
int32_t S::TarRequest1B(void* r, int32_t o, int32_t* e) { return SendTariff(kRequest1B, r, o, e); }

// Goes straight to SendCommand, because its 20-byte record has no tariff header for SendTariff to
// stamp. It is addressed by the database index and so needs no open tariff session. The output is
// written only on arOk; after any other result milliseconds keeps its old value.
int32_t tAutoScenarioSession::TarGetProcessingTime(int32_t& milliseconds, int32_t* errOut) {
  uint8_t r[ProcessingTimeRecord::kSize];
  ZeroOwnRecord(r, sizeof r);
  wire::PutI32(r, ProcessingTimeRecord::kDbIndex, fDbIndex);
  const int32_t sent = SendCommand(kProcessingTime, r, errOut);
  if (sent == arOk) milliseconds = wire::GetI32(r, ProcessingTimeRecord::kMilliseconds);
  return sent;
}

// ---- Preparing: zero-filled records with the base fields.
int32_t tAutoScenarioSession::PrepareTarOpenSession(void* record, int32_t* errOut) {
  using namespace OpenSessionRecord;
  if (record == nullptr) return NoRecord(errOut);
  int32_t dbIndex = 0, size = 4;
  // The database index is optional: if the host cannot supply it, 0 is used and the preparation
  // goes on without reporting an error.
  if (GetHostParameter(opDbIndex, &dbIndex, size, nullptr) != arOk) dbIndex = 0;
  // Must precede the queries below, which write straight into the record: the builder zero-fills
  // it and would wipe their results.
  BuildOpenSession(record, Now(), dbIndex);
  auto* r = static_cast<uint8_t*>(record);
  // Each call hands the host its own copy of the width as the room available, and the value lands
  // directly in the record at the given offset.
  auto query = [&](int32_t parameter, uint32_t offset, int32_t width, int32_t* err) {
    int32_t room = width;
    return GetHostParameter(parameter, r + offset, room, err);
  };
  // The caller number is optional. On failure all 33 bytes are cleared again, so nothing of a
  // partial answer stays in the field.
  if (query(opCallerNumber, kParam8, kParam8Width, nullptr) != arOk) std::memset(r + kParam8, 0, kParam8Width);
  // This parameter is required, as are those for offsets 263 and 182: the first failure ends the
  // preparation with the host's result, leaving the record only partly filled.
  int32_t result = query(opField101, kParam10, 4, errOut);
  if (result != arOk) return result;
  // The result is ignored on purpose of the flow here: a failure neither stops the preparation nor
  // reaches errOut.
  query(opField105, kParam6, 4, nullptr);
  if ((result = query(opField263, kParam5, 4, errOut)) != arOk) return result;
  if ((result = query(opField182, kParam29, 4, errOut)) != arOk) return result;
  result = query(opLanguage, kParam9, 4, errOut);
  // Only the two lowest bits are kept, so the field is in the range 0 to 3: a value of 6 becomes
  // 2. This happens even if the query failed, and the query's result is still what the method
  // returns.
  wire::PutI32(r, kParam9, wire::GetI32(r, kParam9) & 3);
  return result;
}

// The others: the request's builder, with the session's ids.
int32_t tAutoScenarioSession::PrepareTarGetAccountInfo(void* record, int32_t* errOut) {
  if (record == nullptr) return NoRecord(errOut);
  // The session id is left to SendTariff, which stamps it on the way out.
  BuildGetAccountInfo(record);
  return Prepared(errOut);
}
int32_t tAutoScenarioSession::PrepareTarConvertNumber(void* record, int32_t* errOut) {
  if (record == nullptr) return NoRecord(errOut);
  // The account id is read now, not when the request is sent, so prepare this after
  // OnTarOpenSession has stored the id of the current session.
  BuildConvertNumber(record, fTarAccountId);
  return Prepared(errOut);
}
int32_t tAutoScenarioSession::PrepareTarAuthorize(void* record, int32_t* errOut) {
  if (record == nullptr) return NoRecord(errOut);
  BuildAuthorize(record, Now());
  return Prepared(errOut);
}
int32_t tAutoScenarioSession::PrepareTarCreateMTRService(void* record, int32_t* errOut) {
  if (record == nullptr) return NoRecord(errOut);
  BuildCreateMTRService(record, Now());
  return Prepared(errOut);
}
int32_t tAutoScenarioSession::PrepareTarStartService(void* record, int32_t* errOut) {
  if (record == nullptr) return NoRecord(errOut);
  // The service id is likewise taken at this moment, so the reply to TarCreateMTRService must have
  // been handled first. Once a service is closed the id is -1 and the record would carry
  // 0xFFFFFFFF.
  BuildStartService(record, fTarServiceId, Now());
  return Prepared(errOut);
}
int32_t tAutoScenarioSession::PrepareTarFixService(void* record, int32_t* errOut) {
  if (record == nullptr) return NoRecord(errOut);
  BuildFixService(record, fTarServiceId, Now());
  return Prepared(errOut);
}
int32_t tAutoScenarioSession::PrepareTarCloseService(void* record, int32_t* errOut) {
  if (record == nullptr) return NoRecord(errOut);
  BuildCloseService(record, fTarServiceId, Now());
  return Prepared(errOut);
}
int32_t tAutoScenarioSession::PrepareTarCloseSession(void* record, int32_t* errOut) {
  if (record == nullptr) return NoRecord(errOut);
  BuildCloseSession(record, Now());
  return Prepared(errOut);
}
int32_t tAutoScenarioSession::PrepareTarRequest04(void* record, int32_t* errOut) {
  if (record == nullptr) return NoRecord(errOut);
  // The caller must have stored the count at offset 52 beforehand, since the builder takes the
  // record's size from it.
  BuildRequest04(record);
  return Prepared(errOut);
}
int32_t tAutoScenarioSession::PrepareTarRequest64(void* record, int32_t* errOut) {
  if (record == nullptr) return NoRecord(errOut);
  BuildRequest64(record);
  return Prepared(errOut);
}
int32_t tAutoScenarioSession::PrepareTarRequest03(void* record, int32_t* errOut) {
  if (record == nullptr) return NoRecord(errOut);
  BuildRequest03(record);
  return Prepared(errOut);
}

// ---- Base reply handlers: size checks and the bookkeeping of the ids.
int32_t tAutoScenarioSession::OnTarOpenSession(void* r, int32_t* e) {
  const int32_t check = CheckRecordSize(r, OpenSessionRecord::kSize, e);
  // A failed reply touches the session id only while an open is pending; otherwise the current
  // session stays as it is. A record that fails the size check changes nothing, and the open
  // remains pending.
  if (check == arOk && Succeeded(r)) {
    fTarSessionId = wire::GetI64(r, Header::kTarSessionId);
    fTarAccountId = wire::GetI32(r, OpenSessionRecord::kAccountId);
  } else if (check == arOk && fTarOpenPending) {
    fTarSessionId = -1;  // the open failed: its placeholder is no session
  }
  // Cleared last, because the failure branch above still tests it. Success and failure both end
  // the wait.
  if (check == arOk) fTarOpenPending = false;
  return check;
}
// Checks the size and changes no session state, like the handlers for reply 1A, account info,
// authorize, start and fix.
int32_t tAutoScenarioSession::OnTarConvertNumber(void* r, int32_t* e) {
  return CheckRecordSize(r, ConvertNumberRecord::kSize, e);
}
int32_t tAutoScenarioSession::OnTarReply1A(void* r, int32_t* e) {
  return CheckRecordSize(r, Reply1ARecord::kMinSize, e);
}
int32_t tAutoScenarioSession::OnTarGetAccountInfo(void* r, int32_t* e) {
  return CheckRecordSize(r, GetAccountInfoRecord::kSize, e);
}
int32_t tAutoScenarioSession::OnTarAuthorize(void* r, int32_t* e) {
  return CheckRecordSize(r, AuthorizeRecord::kSize, e);
}
int32_t tAutoScenarioSession::OnTarCreateMTRService(void* r, int32_t* e) {
  const int32_t check = CheckRecordSize(r, CreateMTRServiceRecord::kSize, e);
  // The 32-bit id is widened as unsigned, so it can never turn negative and collide with the -1
  // that stands for no service: 0xFFFFFFFF becomes 4294967295.
  if (check == arOk && Succeeded(r))
    fTarServiceId = static_cast<int64_t>(wire::GetU32(r, CreateMTRServiceRecord::kServiceId));
  return check;
}
int32_t tAutoScenarioSession::OnTarStartService(void* r, int32_t* e) {
  return CheckRecordSize(r, StartServiceRecord::kSize, e);
}
int32_t tAutoScenarioSession::OnTarFixService(void* r, int32_t* e) {
  return CheckRecordSize(r, FixServiceRecord::kSize, e);
}
// Records carry only the low 32 bits of the service id, so the comparison is made on those. The
// caller must have checked the record's size.
bool tAutoScenarioSession::NamesTarService(const void* record, uint32_t offset) const {
  return wire::GetU32(record, offset) == static_cast<uint32_t>(fTarServiceId);
}
int32_t tAutoScenarioSession::OnTarCloseService(void* r, int32_t* e) {
  const int32_t check = CheckRecordSize(r, CloseServiceRecord::kSize, e);
  // The id is dropped whether or not the reply reports success, but only if it names the current
  // service. A late reply for an earlier service leaves a newer id in place.
  if (check == arOk && NamesTarService(r, CloseServiceRecord::kServiceId)) fTarServiceId = -1;
  return check;
}
int32_t tAutoScenarioSession::OnTarCloseSession(void* r, int32_t* e) {
  const int32_t check = CheckRecordSize(r, CloseSessionRecord::kSize, e);
  if (check != arOk) return check;
  // Cleared for a failed close too, so that another can be sent; the session id is then kept for
  // it to carry. A reply of the wrong size returns earlier and leaves the close pending.
  fTarClosePending = false;
  if (Succeeded(r)) fTarSessionId = -1;
  return check;
}
// Fails every reply without looking at the record or setting an error code, which fits the reply
// size of 0 in its row.
int32_t tAutoScenarioSession::OnTarReply64(void*, int32_t*) { return arFailed; }
int32_t tAutoScenarioSession::OnTarReply1B(void* r, int32_t* e) {
  return CheckRecordSize(r, Request1BRecord::kMinSize, e);
}
