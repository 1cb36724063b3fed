// Replies and events a faulty host sends out of turn: a tariff reply
// repeated, unasked or naming other ids, a MakeCall completion repeated or
// naming another leg, redirect events outside a redirect. A script written
// before the run does not know the ids; the host fills them in when it
// sends the record.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/wire/wireRecords.h"

namespace hs {

enum class OutOfTurn { Repeat, Unasked, Other };
// "repeat", "unasked" or "other"; false for anything else.
bool ParseOutOfTurn(const std::string& word, OutOfTurn& how);
const char* OutOfTurnName(OutOfTurn how);

// A tariff request whose reply may come out of turn.
struct TariffReplyKind {
  const char* name;     // as the scenario logs it, e.g. "TarCreateMTRService"
  int32_t request;      // the request's code; its reply's is this - tar::kReplyOffset
  uint32_t size;        // a full reply
  std::size_t service;  // where the reply names its service, 0: it names none
};
const std::vector<TariffReplyKind>& TariffReplyKinds();
// By name or request code (e.g. "0x2004001E"); null when there is none.
const TariffReplyKind* FindTariffReplyKind(const std::string& nameOrCode);
const TariffReplyKind* TariffReplyKindOf(int32_t request);

// A successful reply of that kind naming these ids; the fields it does not
// name come from `last`, the session's last reply of the kind, if any.
Bytes TariffReplyNaming(const TariffReplyKind& kind, const Bytes* last, int64_t tarSession, int32_t service,
                        int32_t processingTime);
// Ids the tariff service never gives out, other than `own`.
int64_t OtherTariffSession(int64_t own);
int32_t OtherService(int32_t own);

// A successful MakeCall completion naming that out leg, from the session's
// last completion if there is one.
Bytes CompletionNaming(const Bytes* last, int32_t outNode);

// The redirect list as the host answers the list command.
Bytes RedirectListRecord(const std::vector<std::pair<int32_t, int32_t>>& targets);
// A redirect arrival handing over `callNode` under an id the host never gave out.
Bytes StrayRedirectArrival(int32_t callNode, int32_t target, int32_t parameter, uint32_t redirectId);
// A confirmation of a redirect the session never asked for.
Bytes StrayRedirectConfirmation(uint8_t outcome, uint32_t redirectId);

}  // namespace hs
