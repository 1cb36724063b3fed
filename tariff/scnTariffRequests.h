// Builders of the tariff requests: zero-filled records with the fields every
// request of its kind carries. They know nothing of a session: what a
// session adds (its ids, its host parameters) it writes afterwards.
#pragma once

#include <cstdint>

namespace tar {

// The open's placeholder id carries the low four bits of the DBIndex.
void BuildOpenSession(void* record, double now, int32_t dbIndex);
void BuildGetAccountInfo(void* record);
void BuildConvertNumber(void* record, int32_t accountId);
void BuildAuthorize(void* record, double now);
void BuildCreateMTRService(void* record, double now);
void BuildStartService(void* record, int64_t serviceId, double now);
void BuildFixService(void* record, int64_t serviceId, double now);
void BuildCloseService(void* record, int64_t serviceId, double now);
void BuildCloseSession(void* record, double now);
// The counted requests size themselves from the count already in the record.
void BuildRequest04(void* record);
void BuildRequest64(void* record);
void BuildRequest03(void* record);

}  // namespace tar
