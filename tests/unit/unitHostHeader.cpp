// The host's header (plugin/pincall.h, shipped as dist/pincall.h) against the
// host side's own table (tools/wire/wireRecords.h), which testhost, hostsim
// and the fuzz host speak: a code, size or offset on which the two differ does
// not compile. plugin/pincallHeaderCheck.cpp holds the header to the
// plug-in's tables the same way.
#include <cstddef>
#include <type_traits>

#include "tools/wire/wireRecords.h"

namespace h {
#include "plugin/pincall.h"
}  // namespace h

namespace {

// Widens both sides of a comparison to long long, so that an enumerator and a constant of another
// type are compared by value alone. A bare == between int32_t -1 and uint32_t 0xFFFFFFFF would
// turn the first into unsigned and hold; here they become -1 and 4294967295 and differ. It has to
// stay constexpr, since it is called inside static_assert.
constexpr long long Value(long long v) { return v; }
// Puts h:: before the first name and hs:: before the second, so the second may carry an inner
// namespace: cmd::kClosed becomes hs::cmd::kClosed. The first must be a real constant or
// enumerator, because a macro would be expanded first and leave h:: in front of a bare number. The
// first name is also the text of the compile error.
#define HOST_SAME(name, value) static_assert(Value(h::name) == Value(hs::value), #name)
// Holds only where a field starts, not how wide it is or what type it has; a changed width shows
// through the offset of a later field or the record's size, unless padding absorbs it. The message
// is joined from literals, as in "tAutoLineRecord.node".
#define HOST_FIELD(record, field, offset) static_assert(offsetof(h::record, field) == (hs::offset), #record "." #field)
// sizeof counts padding at the end too, so this catches a change of packing or an added last field
// that leaves all the checked offsets where they were.
#define HOST_SIZE(record, size) static_assert(sizeof(h::record) == (hs::size), #record)

// Only the pairs written out are compared: a code added to both headers stays unchecked until it
// gets a line of its own.
HOST_SAME(arOk, kOk);
HOST_SAME(arFailed, kFailed);
HOST_SAME(arPending, kPending);
HOST_SAME(arException, kException);
// The ae codes pair with the kErr names and the ar codes with the plain ones, so arException and
// aeException are each held to a separate constant.
HOST_SAME(aeNone, kErrNone);
HOST_SAME(aeException, kErrException);
HOST_SAME(aeListTruncated, kErrListTruncated);
HOST_SAME(aeUnknownScenario, kErrUnknownScenario);
HOST_SAME(aeUnknownSession, kErrUnknownSession);
HOST_SAME(aeNoCallback, kErrNoCallback);
HOST_SAME(aeBadSize, kErrBadSize);
HOST_SAME(aeNotAnswered, kErrNotAnswered);
HOST_SAME(aeNoFreeLines, kErrNoFreeLines);
HOST_SAME(aeBadNumber, kErrBadNumber);
HOST_SAME(aeBusy, kErrBusy);
HOST_SAME(aeNotInQueue, kErrNotInQueue);

// Commands are looked up in hs::cmd, and the tariff requests further down in hs::tar.
HOST_SAME(acSessionClosed, cmd::kClosed);
HOST_SAME(acWriteLog, cmd::kLog);
HOST_SAME(acGetParameter, cmd::kParameter);
HOST_SAME(acRequestRedirectList, cmd::kRedirectList);
HOST_SAME(acRedirect, cmd::kRedirect);
HOST_SAME(acConfirmRedirect, cmd::kConfirmRedirect);
HOST_SAME(acDebugData, cmd::kDebugData);
HOST_SAME(acSetTimer, cmd::kSetTimer);
HOST_SAME(acKillTimer, cmd::kKillTimer);
HOST_SAME(acRelease, cmd::kRelease);
HOST_SAME(acAnswer, cmd::kAnswer);
HOST_SAME(acHold, cmd::kHold);
HOST_SAME(acPlayVoice, cmd::kPlayVoice);
HOST_SAME(acDisconnect, cmd::kDisconnect);
HOST_SAME(acMakeCall, cmd::kMakeCall);
HOST_SAME(acConnect, cmd::kConnect);
HOST_SAME(acTransit, cmd::kTransit);
HOST_SAME(acQueueEnter, cmd::kQueueEnter);
HOST_SAME(acQueueGetPlace, cmd::kQueueGetPlace);
HOST_SAME(acQueueLeave, cmd::kQueueLeave);
HOST_SAME(acTarOpenSession, tar::kOpenSession);
HOST_SAME(acTarAuthorize, tar::kAuthorize);
HOST_SAME(acTarGetAccountInfo, tar::kAccountInfo);
HOST_SAME(acTarConvertNumber, tar::kConvertNumber);
HOST_SAME(acTarCreateMTRService, tar::kCreateMTRService);
HOST_SAME(acTarStartService, tar::kStartService);
HOST_SAME(acTarFixService, tar::kFixService);
HOST_SAME(acTarCloseService, tar::kCloseService);
HOST_SAME(acTarCloseSession, tar::kCloseSession);
HOST_SAME(acTarProcessingTime, tar::kProcessingTime);
// The reply codes checked further down are worked out with the host side's offset, so the header's
// own offset has to equal it for code using either one to reach the same reply. With an offset of
// 100, say, request 105 would be answered by 5 on both sides.
HOST_SAME(AUTO_TAR_REPLY_OFFSET, tar::kReplyOffset);
// Compared with a constant of its own and not part of the subtraction check below, which covers
// the other eight replies.
HOST_SAME(evTarCloseSessionReply, tar::kCloseSessionReply);

// Events have their own namespace, hs::evt, which keeps evBusy (evt::kBusy) apart from the result
// aeBusy (kErrBusy).
HOST_SAME(evClose, evt::kClose);
HOST_SAME(evRedirectList, evt::kRedirectList);
HOST_SAME(evRedirectConfirm, evt::kRedirectConfirm);
HOST_SAME(evRedirectInit, evt::kRedirectInit);
HOST_SAME(evSessionInfoRequest, evt::kInfoRequest);
HOST_SAME(evShutdown, evt::kShutdown);
HOST_SAME(evTimer, evt::kTimer);
HOST_SAME(evCallDetected, evt::kCallDetected);
HOST_SAME(evDigit, evt::kDigit);
HOST_SAME(evHeld, evt::kHeld);
HOST_SAME(evLine04, evt::kLine04);
HOST_SAME(evOffLine, evt::kOffLine);
HOST_SAME(evAon, evt::kAon);
HOST_SAME(evDialing, evt::kDialing);
HOST_SAME(evBusy, evt::kBusy);
HOST_SAME(evLine09, evt::kLine09);
HOST_SAME(evAnswer, evt::kAnswer);
HOST_SAME(evConnection, evt::kConnection);
HOST_SAME(evNodeError, evt::kNodeError);
HOST_SAME(evMakeCallDone, evt::kMakeCallDone);
HOST_SAME(evNoTransitToConnect, evt::kNoTransit);

// Every tariff reply is its request's code less the offset.
static_assert(Value(h::evTarOpenSessionReply) == hs::tar::kOpenSession - hs::tar::kReplyOffset &&
              Value(h::evTarAuthorizeReply) == hs::tar::kAuthorize - hs::tar::kReplyOffset &&
              Value(h::evTarGetAccountInfoReply) == hs::tar::kAccountInfo - hs::tar::kReplyOffset &&
              Value(h::evTarConvertNumberReply) == hs::tar::kConvertNumber - hs::tar::kReplyOffset &&
              Value(h::evTarCreateMTRServiceReply) == hs::tar::kCreateMTRService - hs::tar::kReplyOffset &&
              Value(h::evTarStartServiceReply) == hs::tar::kStartService - hs::tar::kReplyOffset &&
              Value(h::evTarFixServiceReply) == hs::tar::kFixService - hs::tar::kReplyOffset &&
              Value(h::evTarCloseServiceReply) == hs::tar::kCloseService - hs::tar::kReplyOffset);

// The callback.
static_assert(std::is_same_v<h::tAutoHostCallback, hs::CommandCallback>);

// Records.
HOST_SIZE(tAutoScenarioEntry, kEntrySize);
HOST_FIELD(tAutoScenarioEntry, name, kEntryName);
HOST_FIELD(tAutoScenarioEntry, reserved, kEntryReserved);
// The array is one byte longer than the host side's count of characters: a count of 10 would need
// an array of 11. sizeof may name the member without an object because its operand is never
// evaluated.
static_assert(sizeof(h::tAutoScenarioEntry::name) == hs::kEntryNameChars + 1);
// This record has no size check, so only the place of queueLength is fixed; fields added after it
// would still compile.
HOST_FIELD(tAutoPerformanceInfo, queueLength, kPerfQueueLength);

HOST_SIZE(tAutoLineRecord, kLineRecordSize);
HOST_FIELD(tAutoLineRecord, node, kLineNode);
HOST_FIELD(tAutoLineRecord, second, kLineSecond);
HOST_FIELD(tAutoLineRecord, voiceItems, kLineItems);
HOST_FIELD(tAutoLineRecord, playMode, kLineMode);
// The event shares kLineNode and kLineSecond with tAutoLineRecord above, so node and second must
// start at the same offsets in both; moving either in one struct alone stops the build.
HOST_SIZE(tAutoLineEvent, kLineEventSize);
HOST_FIELD(tAutoLineEvent, node, kLineNode);
HOST_FIELD(tAutoLineEvent, second, kLineSecond);
HOST_FIELD(tAutoLineEvent, flag, kLineEventFlag);

HOST_SIZE(tAutoTimerRecord, kTimerRecordSize);
HOST_FIELD(tAutoTimerRecord, periodic, kTimerPeriodic);
HOST_FIELD(tAutoTimerRecord, interval, kTimerInterval);
HOST_FIELD(tAutoTimerRecord, timerId, kTimerId);
HOST_SIZE(tAutoTimerEvent, kTimerEventSize);
// The event's timerId has its own constant, kTimerEventId, and need not sit where tAutoTimerRecord
// keeps its timerId.
HOST_FIELD(tAutoTimerEvent, timerId, kTimerEventId);

HOST_SIZE(tAutoQueueRecord, kQueueRecordSize);
HOST_FIELD(tAutoQueueRecord, key, kQueueKey);
HOST_FIELD(tAutoQueueRecord, place, kQueuePlace);

// A field inserted before number would normally shift both number and secondNumber, and each
// failed line then names the field that moved.
HOST_SIZE(tAutoMakeCallRecord, kMakeCallSize);
HOST_FIELD(tAutoMakeCallRecord, callNode, kMcCallNode);
HOST_FIELD(tAutoMakeCallRecord, result, kMcResult);
HOST_FIELD(tAutoMakeCallRecord, error, kMcError);
HOST_FIELD(tAutoMakeCallRecord, outNode, kMcOutNode);
HOST_FIELD(tAutoMakeCallRecord, number, kMcNumber);
HOST_FIELD(tAutoMakeCallRecord, secondNumber, kMcSecondNumber);

HOST_SIZE(tAutoCallDetectedEvent, kCallDetectedSize);
HOST_FIELD(tAutoCallDetectedEvent, node, kCdNode);
HOST_FIELD(tAutoCallDetectedEvent, callerNumber, kCdCaller);
HOST_FIELD(tAutoCallDetectedEvent, secondNumber, kCdSecond);

HOST_SIZE(tAutoDigitEvent, kDigitSize);
HOST_FIELD(tAutoDigitEvent, node, kDgNode);
HOST_FIELD(tAutoDigitEvent, digit, kDgCode);
HOST_FIELD(tAutoDigitEvent, kind, kDgKind);

HOST_SIZE(tAutoAonEvent, kAonSize);
HOST_FIELD(tAutoAonEvent, number, kAonNumber);

HOST_SIZE(tAutoLogRecord, kLogRecordSize);
HOST_FIELD(tAutoLogRecord, time, kLogTime);
HOST_FIELD(tAutoLogRecord, line, kLogLine);

HOST_SIZE(tAutoParameterQuery, kParRecordSize);
HOST_FIELD(tAutoParameterQuery, parameter, kParId);
HOST_FIELD(tAutoParameterQuery, buffer, kParBuffer);
HOST_FIELD(tAutoParameterQuery, bufferSize, kParSize);

HOST_SIZE(tAutoRedirectRecord, kRedirectRecordSize);
HOST_FIELD(tAutoRedirectRecord, tailOffset, kRdTailOffset);
HOST_FIELD(tAutoRedirectRecord, tailLength, kRdTailLength);
HOST_FIELD(tAutoRedirectRecord, node, kRdNode);
HOST_FIELD(tAutoRedirectRecord, target, kRdTarget);
HOST_FIELD(tAutoRedirectRecord, targetParameter, kRdTargetParameter);
HOST_FIELD(tAutoRedirectRecord, redirectId, kRdRedirectId);

HOST_FIELD(tAutoRedirectListEvent, count, kRlCount);
// The header's size is matched with kRlEntries, the position of the entries, so entries placed
// there begin exactly at the end of the struct, its padding included.
HOST_SIZE(tAutoRedirectListEvent, kRlEntries);
// The entry size is also the step from one entry to the next. With a header of 4 bytes and entries
// of 8, say, entry 2 would start at 4 + 2 * 8 = 20.
HOST_SIZE(tAutoRedirectListEntry, kRlEntrySize);
HOST_FIELD(tAutoRedirectListEntry, target, kRlTarget);
HOST_FIELD(tAutoRedirectListEntry, parameter, kRlParameter);

HOST_SIZE(tAutoConfirmRedirectRecord, kConfirmSize);
HOST_FIELD(tAutoConfirmRedirectRecord, outcome, kRcOutcome);
// redirectId is also in tAutoRedirectRecord, under a separate constant, so the two offsets are
// independent.
HOST_FIELD(tAutoConfirmRedirectRecord, redirectId, kRcRedirectId);

// The declared struct is held to the host side's minimum size, which sets no upper limit on the
// record.
HOST_SIZE(tAutoDebugDataRecord, kDebugMinSize);
HOST_FIELD(tAutoDebugDataRecord, text, kDebugText);

// The header fields are pinned only here; the tariff records below check just their own fields and
// sizes.
HOST_SIZE(tAutoTarHeader, tar::kHeaderSize);
HOST_FIELD(tAutoTarHeader, option, tar::kOption);
HOST_FIELD(tAutoTarHeader, tarSessionId, tar::kSession);
HOST_FIELD(tAutoTarHeader, result, tar::kResult);
HOST_FIELD(tAutoTarHeader, failed, tar::kFailed);
HOST_FIELD(tAutoTarHeader, processingTime, tar::kProcTime);

HOST_SIZE(tAutoTarOpenSession, tar::kOpenSessionSize);
HOST_FIELD(tAutoTarOpenSession, accountId, tar::kOpenAccount);
// The size the plug-in sends; a reply needs only the fixed part before the credentials.
static_assert(offsetof(h::tAutoTarAuthorize, credentials) == hs::tar::kAuthorizeSize);
// tAutoTarAuthorize has no HOST_SIZE line because sizeof may reach past the start of credentials;
// the offset check above stands in for it.
HOST_FIELD(tAutoTarAuthorize, credLength, tar::kAuthCredLength);
HOST_FIELD(tAutoTarAuthorize, credOffset, tar::kAuthCredOffset);
HOST_SIZE(tAutoTarAccountInfo, tar::kAccountInfoSize);
HOST_FIELD(tAutoTarAccountInfo, balance, tar::kInfoBalance);
HOST_FIELD(tAutoTarAccountInfo, currency, tar::kInfoCurrency);
HOST_FIELD(tAutoTarAccountInfo, kind, tar::kInfoKind);
HOST_FIELD(tAutoTarAccountInfo, lastValid, tar::kInfoLastValid);
HOST_FIELD(tAutoTarAccountInfo, lastTime, tar::kInfoLastTime);
HOST_FIELD(tAutoTarAccountInfo, lastPayment, tar::kInfoLastPayment);
HOST_FIELD(tAutoTarAccountInfo, lastCurrency, tar::kInfoLastCurrency);
HOST_SIZE(tAutoTarConvertNumber, tar::kConvertNumberSize);
HOST_FIELD(tAutoTarConvertNumber, number, tar::kConvNumber);
HOST_FIELD(tAutoTarConvertNumber, prefix, tar::kConvPrefix);
HOST_FIELD(tAutoTarConvertNumber, dialReplacement, tar::kConvDial);
HOST_FIELD(tAutoTarConvertNumber, tariffReplacement, tar::kConvTariff);
HOST_SIZE(tAutoTarCreateMTRService, tar::kCreateMTRServiceSize);
HOST_FIELD(tAutoTarCreateMTRService, number, tar::kMtrNumber);
HOST_FIELD(tAutoTarCreateMTRService, outNode, tar::kMtrOutNode);
// serviceId recurs in the start, fix and close records, each time with its own constant, so a move
// in one record has to be matched in that record's constant only.
HOST_FIELD(tAutoTarCreateMTRService, serviceId, tar::kMtrServiceId);
HOST_FIELD(tAutoTarCreateMTRService, fixPeriod, tar::kMtrFixPeriod);
HOST_FIELD(tAutoTarCreateMTRService, termTime, tar::kMtrTermTime);
HOST_FIELD(tAutoTarCreateMTRService, amount, tar::kMtrAmount);
HOST_SIZE(tAutoTarStartService, tar::kStartServiceSize);
HOST_FIELD(tAutoTarStartService, serviceId, tar::kStartServiceId);
HOST_FIELD(tAutoTarStartService, termTime, tar::kStartTermTime);
HOST_FIELD(tAutoTarStartService, maxDuration, tar::kStartMaxDur);
HOST_SIZE(tAutoTarFixService, tar::kFixServiceSize);
HOST_FIELD(tAutoTarFixService, serviceId, tar::kFixServiceId);
HOST_FIELD(tAutoTarFixService, seconds, tar::kFixSeconds);
HOST_FIELD(tAutoTarFixService, termTime, tar::kFixTermTime);
HOST_FIELD(tAutoTarFixService, maxDuration, tar::kFixMaxDur);
HOST_SIZE(tAutoTarCloseService, tar::kCloseServiceSize);
HOST_FIELD(tAutoTarCloseService, serviceId, tar::kCloseServiceId);
HOST_FIELD(tAutoTarCloseService, seconds, tar::kCloseSeconds);
HOST_FIELD(tAutoTarCloseService, payment, tar::kClosePayment);
HOST_FIELD(tAutoTarCloseService, currency, tar::kCloseCurrency);
// Size alone is checked here, as no field of this record is listed.
HOST_SIZE(tAutoTarCloseSession, tar::kCloseSessionSize);
HOST_SIZE(tAutoTarProcessingTime, tar::kProcessingTimeSize);
// kProcTimeMs is the place of this record's own field; kProcTime, used above, is that of
// processingTime in the header.
HOST_FIELD(tAutoTarProcessingTime, milliseconds, tar::kProcTimeMs);

#undef HOST_SAME
#undef HOST_FIELD
#undef HOST_SIZE

}  // namespace
