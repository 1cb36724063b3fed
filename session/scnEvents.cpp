// The base handlers of host events: do-nothing defaults, the redirected
// call's variables, and the adoption of its tariff state.
#include <string>

#include "core/scnRecord.h"
#include "core/scnWire.h"
#include "session/scnEventRecords.h"
#include "session/scnSession.h"

// Most host events end here in a base handler that returns arOk and touches neither the record nor
// the error, so a scenario overrides just the events it cares about. A redirected call takes a
// longer path: OnRedirectInit checks the record, merges its text tail into fVariables and then
// hands over to OnCallRedirected, which refuses the call unless overridden. The tariff ids in the
// same record are not adopted on that path; TakeRedirectedTariff has to be called for them.
#define SCN_LINE_DEFAULT(name) \
  int32_t tAutoScenarioSession::name(void*, int32_t, int32_t, int32_t*) { return arOk; }
#define SCN_RECORD_DEFAULT(name) \
  int32_t tAutoScenarioSession::name(void*, int32_t*) { return arOk; }

SCN_LINE_DEFAULT(OnCallDetected)
SCN_LINE_DEFAULT(OnAon)
SCN_LINE_DEFAULT(OnDtmf)
SCN_LINE_DEFAULT(OnHolded)
SCN_LINE_DEFAULT(OnLineEvent04)
SCN_LINE_DEFAULT(OnOffLine)
SCN_LINE_DEFAULT(OnNodeError)
SCN_LINE_DEFAULT(OnMakeCallResult)
SCN_LINE_DEFAULT(OnDialing)
SCN_LINE_DEFAULT(OnLineEvent11)
SCN_LINE_DEFAULT(OnBusy)
SCN_LINE_DEFAULT(OnLineEvent09)
SCN_LINE_DEFAULT(OnAnswer)
SCN_LINE_DEFAULT(OnConnection)
SCN_LINE_DEFAULT(OnNoTransitToConnect)
SCN_LINE_DEFAULT(OnLineEvent0F)
SCN_LINE_DEFAULT(OnLineEvent10)
SCN_LINE_DEFAULT(OnLineEvent13)
SCN_LINE_DEFAULT(OnLineEvent14)
SCN_LINE_DEFAULT(OnLineEvent12)
SCN_RECORD_DEFAULT(OnAuxEvent1)
SCN_RECORD_DEFAULT(OnAuxEvent2)
SCN_RECORD_DEFAULT(OnAuxEvent3)
SCN_RECORD_DEFAULT(OnAuxEvent4)
SCN_RECORD_DEFAULT(OnRedirectList)
SCN_RECORD_DEFAULT(OnRedirectConfirm)
SCN_RECORD_DEFAULT(OnSystemEvent05)
SCN_RECORD_DEFAULT(OnSystemEvent06)
SCN_RECORD_DEFAULT(OnSessionInfoRequest)
SCN_RECORD_DEFAULT(OnSystemEvent09)
SCN_RECORD_DEFAULT(OnSystemEvent0A)
SCN_RECORD_DEFAULT(OnSystemEvent07)

int32_t tAutoScenarioSession::OnTimer(int32_t, int32_t*) { return arOk; }

// Differs from the other system defaults in that the size check's result becomes the answer, so a
// record under 31 bytes is not accepted silently.
int32_t tAutoScenarioSession::OnSystemEvent0B(void* record, int32_t* errOut) {
  return CheckRecordSize(record, evt::System0BEvent::kMinSize, errOut);
}

int32_t tAutoScenarioSession::OnRedirectInit(void* record, int32_t* errOut) {
  using namespace evt::RedirectInitEvent;
  const int32_t check = CheckRecordSize(record, kMinSize, errOut);
  if (check != arOk) return check;
  // The tail is read only where it lies wholly inside the record.
  const uint32_t size = wire::GetU32(record, 0);
  const uint32_t offset = wire::GetU32(record, kTailOffset), length = wire::GetU32(record, kTailLength);
  // Testing offset first keeps size - offset from wrapping, and adding offset to length could wrap
  // as well: with size 60, offset 50 and length 0xFFFFFFF0 the sum would be 34 and pass, whereas
  // here the length is compared with 10 and fails. An offset equal to size with length 0 passes
  // and gives an empty text.
  if (offset > size || length > size - offset) {
    SetError(errOut, aeBadSize);
    return arFailed;
  }
  const std::string text(static_cast<const char*>(record) + offset, length);
  // Merged before the hand-over, so an override of OnCallRedirected already finds the caller's
  // variables in place.
  fVariables.MergeTransferText(text);
  return OnCallRedirected(record, errOut);
}

int32_t tAutoScenarioSession::OnCallRedirected(void*, int32_t* errOut) {
  SetError(errOut, aeNotSupported);
  return arFailed;
}

// Once the id is stored and no open is pending, TarSessionOpen() holds for any id but -1, and
// Close() will then close the adopted session unless fKeepTarSession is set. A record that fails
// the check leaves both fields as they were.
int32_t tAutoScenarioSession::TakeRedirectedTariff(void* record, int32_t* errOut) {
  using namespace evt::RedirectInitEvent;
  const int32_t check = CheckRecordSize(record, kMinSize, errOut);
  if (check != arOk) return check;
  fTarSessionId = wire::GetI64(record, kTarSessionId);
  fTarAccountId = wire::GetI32(record, kTarAccountId);
  return arOk;
}
