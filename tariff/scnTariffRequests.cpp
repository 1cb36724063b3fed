// Builders of the tariff requests.
#include "tariff/scnTariffRequests.h"

#include "core/scnRecord.h"
#include "core/scnWire.h"
#include "tariff/scnTariffRecords.h"

namespace tar {

// Leaves a record that can be sent without a real session: the id field holds a placeholder made
// of two 32-bit halves, which SendTariff leaves untouched for an open.
void BuildOpenSession(void* record, double now, int32_t dbIndex) {
  using namespace OpenSessionRecord;
  InitRecord(record, kSize);
  wire::PutU32(record, Header::kTarSessionId, Header::kNoTarSession);
  // Only four bits survive the mask: index 18 (0x12) is stored as 2.
  wire::PutU32(record, Header::kOpenDbIndex, static_cast<uint32_t>(dbIndex) & Header::kDbIndexMask);
  wire::PutF64(record, kTime, now);
  wire::PutI32(record, kNode, -1);
}

void BuildGetAccountInfo(void* record) { InitRecord(record, GetAccountInfoRecord::kSize); }

void BuildConvertNumber(void* record, int32_t accountId) {
  InitRecord(record, ConvertNumberRecord::kSize);
  wire::PutI32(record, ConvertNumberRecord::kAccountId, accountId);
}

void BuildAuthorize(void* record, double now) {
  using namespace AuthorizeRecord;
  InitRecord(record, kSize);
  wire::PutF64(record, kTime, now);
  wire::PutI32(record, kMinusOne, -1);
  // Without this the zero fill would leave 0, which is neither kCredNone (1) nor kCredPin (2).
  wire::PutU32(record, kCredKind, kCredNone);
}

void BuildCreateMTRService(void* record, double now) {
  using namespace CreateMTRServiceRecord;
  InitRecord(record, kSize);
  wire::PutI32(record, kServiceKind, kBaseServiceKind);
  wire::PutF64(record, kTime, now);
  wire::PutI32(record, kOutNode, -1);
}

void BuildStartService(void* record, int64_t serviceId, double now) {
  using namespace StartServiceRecord;
  InitRecord(record, kSize);
  // The cast keeps the low 32 bits, so an id of -1 is written as 0xFFFFFFFF.
  wire::PutU32(record, kServiceId, static_cast<uint32_t>(serviceId));
  wire::PutF64(record, kTime, now);
  wire::PutI32(record, kOutNode, -1);
  wire::PutF64(record, kStartTime, now);
}

void BuildFixService(void* record, int64_t serviceId, double now) {
  using namespace FixServiceRecord;
  InitRecord(record, kSize);
  wire::PutU32(record, kServiceId, static_cast<uint32_t>(serviceId));
  wire::PutF64(record, kTime, now);
  // Starts at the odd offset 65, right after the flag byte at 64, so it cannot be accessed as an
  // aligned double.
  wire::PutF64(record, kNow, now);
}

void BuildCloseService(void* record, int64_t serviceId, double now) {
  using namespace CloseServiceRecord;
  InitRecord(record, kSize);
  wire::PutU32(record, kServiceId, static_cast<uint32_t>(serviceId));
  wire::PutF64(record, kTime, now);
}

void BuildCloseSession(void* record, double now) {
  InitRecord(record, CloseSessionRecord::kSize);
  wire::PutF64(record, CloseSessionRecord::kTime, now);
}

void BuildRequest04(void* record) {
  // Read before InitRecord, which clears the record. A count of 3 gives 58 + 2 * 3 = 64 bytes, and
  // the caller's buffer must hold them.
  const uint32_t n = wire::GetU32(record, Request04Record::kCount);
  InitRecord(record, Request04Record::kFixedSize + 2 * n);
}

void BuildRequest64(void* record) {
  // A count of 1 gives 67 + 2 = 69 bytes, exactly the minimum in this request's row; a count of 0
  // gives 67 and falls short of it.
  const uint32_t n = wire::GetU32(record, Request64Record::kCount);
  InitRecord(record, Request64Record::kFixedSize + 2 * n);
}

void BuildRequest03(void* record) { InitRecord(record, Request03Record::kSize); }

}  // namespace tar
