/*
 * Builds the byte records of replies, completions and redirect events that arrive at the wrong
 * moment, and turns script words, request names and request codes into the values that select
 * them. Both lookups search one table of reply kinds, and the reply builder takes its layout from
 * the entry found. The builders keep no state: the result is a new record, either zero-filled or a
 * copy of the last one with some fields overwritten.
 */
#include "hsOutOfTurn.h"

#include <cstdlib>

namespace hs {

bool ParseOutOfTurn(const std::string& word, OutOfTurn& how) {
  if (word == "repeat") how = OutOfTurn::Repeat;
  else if (word == "unasked") how = OutOfTurn::Unasked;
  else if (word == "other") how = OutOfTurn::Other;
  else return false;
  return true;
}

const char* OutOfTurnName(OutOfTurn how) {
  switch (how) {
    case OutOfTurn::Repeat: return "repeat";
    case OutOfTurn::Unasked: return "unasked";
    case OutOfTurn::Other: return "other";
  }
  return "";
}

const std::vector<TariffReplyKind>& TariffReplyKinds() {
  // The lookups hand out pointers into this list; they stay good because it is built once and
  // never changed.
  static const std::vector<TariffReplyKind> kinds = {
      {"TarOpenSession", tar::kOpenSession, 271, 0},
      {"TarAuthorize", tar::kAuthorize, 133, 0},
      {"TarGetAccountInfo", tar::kAccountInfo, 109, 0},
      {"TarConvertNumber", tar::kConvertNumber, 401, 0},
      {"TarCreateMTRService", tar::kCreateMTRService, 1328, tar::kMtrServiceId},
      {"TarStartService", tar::kStartService, 1194, tar::kStartServiceId},
      {"TarFixService", tar::kFixService, 1146, tar::kFixServiceId},
      {"TarCloseService", tar::kCloseService, 1270, tar::kCloseServiceId},
      {"TarCloseSession", tar::kCloseSession, 1093, 0},
  };
  return kinds;
}

const TariffReplyKind* FindTariffReplyKind(const std::string& nameOrCode) {
  char* end = nullptr;
  const auto code = static_cast<int32_t>(std::strtoul(nameOrCode.c_str(), &end, 0));
  // Text counts as a code only if the parse reached its end. Empty text would pass that test too,
  // hence the first condition. "0x2004001E" is searched by code, "TarCreateMTRService" by name.
  if (!nameOrCode.empty() && end && *end == 0) return TariffReplyKindOf(code);
  for (const auto& k : TariffReplyKinds())
    if (nameOrCode == k.name) return &k;
  return nullptr;
}

const TariffReplyKind* TariffReplyKindOf(int32_t request) {
  for (const auto& k : TariffReplyKinds())
    if (k.request == request) return &k;
  return nullptr;
}

Bytes TariffReplyNaming(const TariffReplyKind& kind, const Bytes* last, int64_t tarSession, int32_t service,
                        int32_t processingTime) {
  // A last reply shorter than a full one gives way to a zeroed record, so the offsets written
  // below lie inside it.
  Bytes r = last && last->size() >= kind.size ? *last : Record(kind.size);
  SetI64(r.data(), tar::kSession, tarSession);
  SetI32(r.data(), tar::kResult, 0);
  SetI32(r.data(), tar::kFailed, 0);
  SetI32(r.data(), tar::kProcTime, processingTime);
  // Offset 0 is the record's own size field, so a kind without a service must not be written here.
  if (kind.service) SetI32(r.data(), kind.service, service);
  return r;
}

// Far above what a run gives out (sessions from 0x100, services from 0x500).
constexpr int32_t kOtherIds = 0x10000;

// Session 0x105 gives 0x10105; zero or a negative one gives 0x10000, so the result differs from
// `own` either way.
int64_t OtherTariffSession(int64_t own) { return (own > 0 ? own : 0) + kOtherIds; }
int32_t OtherService(int32_t own) { return (own > 0 ? own : 0) + kOtherIds; }

Bytes CompletionNaming(const Bytes* last, int32_t outNode) {
  Bytes r = last && last->size() >= kMakeCallSize ? *last : Record(kMakeCallSize);
  SetI32(r.data(), kMcResult, 0);
  SetI32(r.data(), kMcError, 0);
  SetI32(r.data(), kMcOutNode, outNode);
  return r;
}

Bytes RedirectListRecord(const std::vector<std::pair<int32_t, int32_t>>& targets) {
  // Two targets take 8 + 12 * 2 = 32 bytes; an empty list is the 8 byte head alone.
  Bytes r = Record(kRlEntries + kRlEntrySize * static_cast<uint32_t>(targets.size()));
  SetU32(r.data(), kRlCount, static_cast<uint32_t>(targets.size()));
  for (std::size_t i = 0; i < targets.size(); ++i) {
    SetI32(r.data(), kRlEntries + kRlEntrySize * i + kRlTarget, targets[i].first);
    SetI32(r.data(), kRlEntries + kRlEntrySize * i + kRlParameter, targets[i].second);
  }
  return r;
}

Bytes StrayRedirectArrival(int32_t callNode, int32_t target, int32_t parameter, uint32_t redirectId) {
  Bytes r = Record(kRedirectRecordSize);
  SetU32(r.data(), kRdTailOffset, kRedirectRecordSize);  // no transfer text
  SetU32(r.data(), kRdTailLength, 0);
  SetI32(r.data(), kRdNode, callNode);
  SetI32(r.data(), kRdTarget, target);
  SetI32(r.data(), kRdTargetParameter, parameter);
  SetU32(r.data(), kRdRedirectId, redirectId);
  return r;
}

Bytes StrayRedirectConfirmation(uint8_t outcome, uint32_t redirectId) {
  Bytes r = Record(kConfirmSize);
  r[kRcOutcome] = outcome;
  SetU32(r.data(), kRcRedirectId, redirectId);
  return r;
}

}  // namespace hs
