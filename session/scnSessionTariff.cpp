// The tariff requests of a session and the base handling of their replies.
#include <cstring>

#include "core/scnRecord.h"
#include "core/scnWire.h"
#include "session/scnSession.h"
#include "tariff/scnTariffRecords.h"
#include "tariff/scnTariffRequests.h"

using namespace tar;

namespace {
int32_t NoRecord(int32_t* errOut) {
  SetError(errOut, aeBadSize);
  return arFailed;
}
int32_t Prepared(int32_t* errOut) {
  SetError(errOut, aeNone);
  return arOk;
}
bool Succeeded(const void* record) { return wire::GetI32(record, Header::kFailed) == 0; }
}  // namespace

// ---- Sending: checked, skipped without an open tariff session where the
// request needs one, stamped with the tariff session id and the option.
int32_t tAutoScenarioSession::SendTariff(int32_t code, void* record, int32_t option, uint32_t minSize,
                                         bool onlyOpenSession, int32_t* errOut) {
  const int32_t check = CheckRecordSize(record, minSize, errOut);
  if (check != arOk) return check;
  // While an open is pending there is no tariff session yet: no request
  // carries the open's placeholder.
  if (onlyOpenSession && !TarSessionOpen()) {
    SetError(errOut, aeNone);
    return arOk;
  }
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
  if (code != kOpenSession) wire::PutI64(record, Header::kTarSessionId, fTarSessionId);
  wire::PutI32(record, Header::kOption, option);
  if (code == kCloseSession) fTarCloseSent = true;
  const int32_t sent = SendCommand(code, record, errOut);
  if (code == kCloseSession && sent == arPending) fTarClosePending = true;
  // A synchronous answer brings the new id at once; a pending one leaves
  // the request value until the reply arrives. A refused request, or one
  // answered at once as failed, opened nothing.
  if (code == kOpenSession && ((sent == arOk && Succeeded(record)) || sent == arPending)) {
    fTarSessionId = wire::GetI64(record, Header::kTarSessionId);
    fTarOpenPending = sent == arPending;
  }
  return sent;
}

int32_t tAutoScenarioSession::TarOpenSession(void* r, int32_t o, int32_t* e) {
  return SendTariff(kOpenSession, r, o, Header::kSize, false, e);
}
int32_t tAutoScenarioSession::TarGetAccountInfo(void* r, int32_t o, int32_t* e) {
  return SendTariff(kGetAccountInfo, r, o, Header::kSize, false, e);
}
int32_t tAutoScenarioSession::TarConvertNumber(void* r, int32_t o, int32_t* e) {
  return SendTariff(kConvertNumber, r, o, Header::kSize, false, e);
}
int32_t tAutoScenarioSession::TarRequest1A(void* r, int32_t o, int32_t* e) {
  return SendTariff(kRequest1A, r, o, Header::kSize, false, e);
}
int32_t tAutoScenarioSession::TarAuthorize(void* r, int32_t o, int32_t* e) {
  return SendTariff(kAuthorize, r, o, Header::kSize, false, e);
}
int32_t tAutoScenarioSession::TarCreateMTRService(void* r, int32_t o, int32_t* e) {
  return SendTariff(kCreateMTRService, r, o, Header::kSize, false, e);
}
int32_t tAutoScenarioSession::TarStartService(void* r, int32_t o, int32_t* e) {
  return SendTariff(kStartService, r, o, Header::kSize, false, e);
}
int32_t tAutoScenarioSession::TarFixService(void* r, int32_t o, int32_t* e) {
  return SendTariff(kFixService, r, o, Header::kSize, false, e);
}
int32_t tAutoScenarioSession::TarCloseService(void* r, int32_t o, int32_t* e) {
  return SendTariff(kCloseService, r, o, Header::kSize, false, e);
}
int32_t tAutoScenarioSession::TarCloseSession(void* r, int32_t o, int32_t* e) {
  return SendTariff(kCloseSession, r, o, Header::kSize, true, e);
}
int32_t tAutoScenarioSession::TarRequest04(void* r, int32_t o, int32_t* e) {
  return SendTariff(kRequest04, r, o, Header::kSize, true, e);
}
int32_t tAutoScenarioSession::TarRequest64(void* r, int32_t o, int32_t* e) {
  return SendTariff(kRequest64, r, o, Request64Record::kMinSize, true, e);
}
int32_t tAutoScenarioSession::TarRequest03(void* r, int32_t o, int32_t* e) {
  return SendTariff(kRequest03, r, o, Header::kSize, true, e);
}
int32_t tAutoScenarioSession::TarRequest1B(void* r, int32_t o, int32_t* e) {
  return SendTariff(kRequest1B, r, o, Request1BRecord::kMinSize, true, e);
}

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
  if (GetHostParameter(7, &dbIndex, size, nullptr) != arOk) dbIndex = 0;
  BuildOpenSession(record, Now(), dbIndex);
  auto* r = static_cast<uint8_t*>(record);
  auto query = [&](int32_t parameter, uint32_t offset, int32_t width, int32_t* err) {
    int32_t size = width;
    return GetHostParameter(parameter, r + offset, size, err);
  };
  if (query(8, kParam8, kParam8Width, nullptr) != arOk) std::memset(r + kParam8, 0, kParam8Width);
  int32_t result = query(10, kParam10, 4, errOut);
  if (result != arOk) return result;
  query(6, kParam6, 4, nullptr);
  if ((result = query(5, kParam5, 4, errOut)) != arOk) return result;
  if ((result = query(29, kParam29, 4, errOut)) != arOk) return result;
  result = query(9, kParam9, 4, errOut);
  wire::PutI32(r, kParam9, wire::GetI32(r, kParam9) & 3);
  return result;
}

// The others: the request's builder, with the session's ids.
int32_t tAutoScenarioSession::PrepareTarGetAccountInfo(void* record, int32_t* errOut) {
  if (record == nullptr) return NoRecord(errOut);
  BuildGetAccountInfo(record);
  return Prepared(errOut);
}
int32_t tAutoScenarioSession::PrepareTarConvertNumber(void* record, int32_t* errOut) {
  if (record == nullptr) return NoRecord(errOut);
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
  if (check == arOk && Succeeded(r)) {
    fTarSessionId = wire::GetI64(r, Header::kTarSessionId);
    fTarAccountId = wire::GetI32(r, OpenSessionRecord::kAccountId);
  } else if (check == arOk && fTarOpenPending) {
    fTarSessionId = -1;  // the open failed: its placeholder is no session
  }
  if (check == arOk) fTarOpenPending = false;
  return check;
}
int32_t tAutoScenarioSession::OnTarConvertNumber(void* r, int32_t* e) {
  return CheckRecordSize(r, ConvertNumberRecord::kSize, e);
}
int32_t tAutoScenarioSession::OnTarReply1A(void* r, int32_t* e) { return CheckRecordSize(r, Reply1ARecord::kMinSize, e); }
int32_t tAutoScenarioSession::OnTarGetAccountInfo(void* r, int32_t* e) {
  return CheckRecordSize(r, GetAccountInfoRecord::kSize, e);
}
int32_t tAutoScenarioSession::OnTarAuthorize(void* r, int32_t* e) {
  return CheckRecordSize(r, AuthorizeRecord::kSize, e);
}
int32_t tAutoScenarioSession::OnTarCreateMTRService(void* r, int32_t* e) {
  const int32_t check = CheckRecordSize(r, CreateMTRServiceRecord::kSize, e);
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
int32_t tAutoScenarioSession::OnTarCloseService(void* r, int32_t* e) {
  const int32_t check = CheckRecordSize(r, CloseServiceRecord::kSize, e);
  if (check == arOk && wire::GetU32(r, CloseServiceRecord::kServiceId) == static_cast<uint32_t>(fTarServiceId))
    fTarServiceId = -1;
  return check;
}
int32_t tAutoScenarioSession::OnTarCloseSession(void* r, int32_t* e) {
  const int32_t check = CheckRecordSize(r, CloseSessionRecord::kSize, e);
  if (check != arOk || !fTarCloseSent) return check;
  fTarClosePending = false;
  if (Succeeded(r)) fTarSessionId = -1;
  return check;
}
int32_t tAutoScenarioSession::OnTarReply64(void*, int32_t*) { return arFailed; }
int32_t tAutoScenarioSession::OnTarReply1B(void* r, int32_t* e) {
  return CheckRecordSize(r, Request1BRecord::kMinSize, e);
}
