// The host's header (plugin/pincall.h, shipped as dist/pincall.h) against the
// plug-in's own tables: every code, size and offset it states is the one the
// plug-in reads and writes, and its prototypes are the exports' (two
// declarations of one C function that differ do not compile). Nothing here
// runs: a header that drifts fails the build.
#include <cstddef>
#include <type_traits>

#include "core/scnResult.h"
#include "core/scnRecord.h"
#include "engine/scnExports.h"
#include "session/scnCommandRecords.h"
#include "session/scnEventRecords.h"
#include "session/scnHostCallback.h"
#include "tariff/scnTariffRecords.h"
#include "scenario/scnDefaultScenario.h"
#include "scenario/scnVoiceEvents.h"
#include "scenario/scnWaits.h"

// In a namespace of its own, so that its names and the plug-in's stand side by side.
namespace h {
#include "plugin/pincall.h"
}  // namespace h

namespace {

// Codes of two enumerations compared as numbers.
constexpr long long Value(long long v) { return v; }
#define SCN_SAME(name, value) static_assert(Value(h::name) == Value(value), #name)
#define SCN_FIELD(record, field, offset) static_assert(offsetof(h::record, field) == (offset), #record "." #field)

// ---- Codes.
SCN_SAME(arOk, arOk);
SCN_SAME(arFailed, arFailed);
SCN_SAME(arPending, arPending);
SCN_SAME(arException, arException);
SCN_SAME(aeNone, aeNone);
SCN_SAME(aeException, aeException);
SCN_SAME(aeListTruncated, aeListTruncated);
SCN_SAME(aeBadScenarioClass, aeBadScenarioClass);
SCN_SAME(aeScenarioExists, aeScenarioExists);
SCN_SAME(aeUnknownScenario, aeUnknownScenario);
SCN_SAME(aeUnknownSession, aeUnknownSession);
SCN_SAME(aeNoCallback, aeNoCallback);
SCN_SAME(aeBadSize, aeBadSize);
SCN_SAME(aeNotAnswered, aeNotAnswered);
SCN_SAME(aeNotSupported, aeNotSupported);
SCN_SAME(aeNoFreeLines, aeNoFreeLines);
SCN_SAME(aeBadNumber, aeBadNumber);
SCN_SAME(aeDigitNotConsumed, aeDigitNotConsumed);
SCN_SAME(aeBusy, aeBusy);
SCN_SAME(aeVoiceFileMissing, aeVoiceFileMissing);
SCN_SAME(aeUnknownLanguage, aeUnknownLanguage);
SCN_SAME(aeNotInQueue, aeNotInQueue);
SCN_SAME(acSessionClosed, cmd::kSessionClosed);
SCN_SAME(acWriteLog, cmd::kWriteLog);
SCN_SAME(acGetParameter, cmd::kGetParameter);
SCN_SAME(acRequestRedirectList, cmd::kRequestRedirectList);
SCN_SAME(acRedirect, cmd::kRedirect);
SCN_SAME(acConfirmRedirect, cmd::kConfirmRedirect);
SCN_SAME(acDebugData, cmd::kDebugData);
SCN_SAME(acSetTimer, cmd::kSetTimer);
SCN_SAME(acKillTimer, cmd::kKillTimer);
SCN_SAME(acRelease, cmd::kRelease);
SCN_SAME(acAnswer, cmd::kAnswer);
SCN_SAME(acHold, cmd::kHold);
SCN_SAME(acPlayVoice, cmd::kPlayVoice);
SCN_SAME(acDisconnect, cmd::kDisconnect);
SCN_SAME(acMakeCall, cmd::kMakeCall);
SCN_SAME(acConnect, cmd::kConnect);
SCN_SAME(acTransit, cmd::kTransit);
SCN_SAME(acQueueEnter, cmd::kQueueEnter);
SCN_SAME(acQueueGetPlace, cmd::kQueueGetPlace);
SCN_SAME(acQueueLeave, cmd::kQueueLeave);
SCN_SAME(acTarOpenSession, tar::kOpenSession);
SCN_SAME(acTarAuthorize, tar::kAuthorize);
SCN_SAME(acTarGetAccountInfo, tar::kGetAccountInfo);
SCN_SAME(acTarConvertNumber, tar::kConvertNumber);
SCN_SAME(acTarCreateMTRService, tar::kCreateMTRService);
SCN_SAME(acTarStartService, tar::kStartService);
SCN_SAME(acTarFixService, tar::kFixService);
SCN_SAME(acTarCloseService, tar::kCloseService);
SCN_SAME(acTarCloseSession, tar::kCloseSession);
SCN_SAME(acTarProcessingTime, tar::kProcessingTime);
SCN_SAME(evClose, evt::kClose);
SCN_SAME(evRedirectList, evt::kRedirectList);
SCN_SAME(evRedirectConfirm, evt::kRedirectConfirm);
SCN_SAME(evRedirectInit, evt::kRedirectInit);
SCN_SAME(evSessionInfoRequest, evt::kSessionInfoRequest);
SCN_SAME(evShutdown, evt::kShutdown);
SCN_SAME(evTimer, evt::kTimer);
SCN_SAME(evCallDetected, evt::kCallDetected);
SCN_SAME(evDigit, evt::kDigit);
SCN_SAME(evHeld, evt::kHolded);
SCN_SAME(evLine04, evt::kLine04);
SCN_SAME(evOffLine, evt::kOffLine);
SCN_SAME(evAon, evt::kAon);
SCN_SAME(evDialing, evt::kDialing);
SCN_SAME(evBusy, evt::kBusy);
SCN_SAME(evLine09, evt::kLine09);
SCN_SAME(evAnswer, evt::kAnswer);
SCN_SAME(evConnection, evt::kConnection);
SCN_SAME(evNodeError, evt::kNodeError);
SCN_SAME(evMakeCallDone, evt::kMakeCallResult);
SCN_SAME(evNoTransitToConnect, evt::kNoTransitToConnect);
SCN_SAME(evTarOpenSessionReply, tar::kOpenSessionReply);
SCN_SAME(evTarAuthorizeReply, tar::kAuthorizeReply);
SCN_SAME(evTarGetAccountInfoReply, tar::kGetAccountInfoReply);
SCN_SAME(evTarConvertNumberReply, tar::kConvertNumberReply);
SCN_SAME(evTarCreateMTRServiceReply, tar::kCreateMTRServiceReply);
SCN_SAME(evTarStartServiceReply, tar::kStartServiceReply);
SCN_SAME(evTarFixServiceReply, tar::kFixServiceReply);
SCN_SAME(evTarCloseServiceReply, tar::kCloseServiceReply);
SCN_SAME(evTarCloseSessionReply, tar::kCloseSessionReply);
SCN_SAME(AUTO_TAR_REPLY_OFFSET, tar::kOpenSession - tar::kOpenSessionReply);
SCN_SAME(AUTO_PLAY_ONCE, pmPlay);
SCN_SAME(AUTO_PLAY_HOLD_AT_END, pmHoldAtEnd);
SCN_SAME(AUTO_QUEUE_KEY_OFFSET, queue::kKeyOffset);
SCN_SAME(AUTO_UNUSED_VOICE, kUnusedNumber);

// ---- The prototypes and the callback.
static_assert(std::is_same_v<h::tAutoHostCallback, tAutoHostCallback>);
static_assert(std::is_same_v<h::tAutoOpenSessionProc, decltype(&autoOpenSession)>);
static_assert(std::is_same_v<h::tAutoOpenSessionExProc, decltype(&autoOpenSessionEx)>);
static_assert(std::is_same_v<h::tAutoProcessMessageProc, decltype(&autoProcessMessage)>);
static_assert(std::is_same_v<h::tAutoGetSessionInfoProc, decltype(&autoGetSessionInfo)>);
static_assert(std::is_same_v<h::tAutoGetScenarioTextProc, decltype(&autoGetScenarioDefaults)>);
static_assert(std::is_same_v<h::tAutoGetScenarioTextProc, decltype(&autoGetScenarioDebugData)>);
static_assert(std::is_same_v<h::tAutoEnumScenariosProc, decltype(&autoEnumScenarios)>);
static_assert(std::is_same_v<h::tAutoGetPerformanceInfoProc, decltype(&autoGetPerformanceInfo)>);
static_assert(std::is_same_v<h::tAutoInitializeProc, decltype(&autoInitialize)>);
static_assert(std::is_same_v<h::tAutoFinalizeProc, decltype(&autoFinalize)>);

// ---- Command records.
static_assert(sizeof(h::tAutoLineRecord) == cmd::LineRecord::kSize);
SCN_FIELD(tAutoLineRecord, node, cmd::LineRecord::kNode);
SCN_FIELD(tAutoLineRecord, second, cmd::LineRecord::kSecond);
SCN_FIELD(tAutoLineRecord, voiceItems, cmd::LineRecord::kVoiceItems);
SCN_FIELD(tAutoLineRecord, playMode, cmd::LineRecord::kPlayMode);
static_assert(sizeof(h::tAutoLineRecord::voiceItems) / 2 == kNumberListEntries);

static_assert(sizeof(h::tAutoTimerRecord) == cmd::TimerRecord::kSize);
SCN_FIELD(tAutoTimerRecord, periodic, cmd::TimerRecord::kPeriodic);
SCN_FIELD(tAutoTimerRecord, interval, cmd::TimerRecord::kInterval);
SCN_FIELD(tAutoTimerRecord, timerId, cmd::TimerRecord::kTimerId);

static_assert(sizeof(h::tAutoQueueRecord) == cmd::QueueRecord::kSize);
SCN_FIELD(tAutoQueueRecord, key, cmd::QueueRecord::kKey);
SCN_FIELD(tAutoQueueRecord, place, cmd::QueueRecord::kPlace);

static_assert(sizeof(h::tAutoMakeCallRecord) == cmd::MakeCallRecord::kSize);
SCN_FIELD(tAutoMakeCallRecord, callNode, cmd::MakeCallRecord::kCallNode);
SCN_FIELD(tAutoMakeCallRecord, option, cmd::MakeCallRecord::kOption);
SCN_FIELD(tAutoMakeCallRecord, result, cmd::MakeCallRecord::kSendResult);
SCN_FIELD(tAutoMakeCallRecord, error, cmd::MakeCallRecord::kError);
SCN_FIELD(tAutoMakeCallRecord, outNode, cmd::MakeCallRecord::kOutNode);
SCN_FIELD(tAutoMakeCallRecord, aonIndex, cmd::MakeCallRecord::kAonIndex);
SCN_FIELD(tAutoMakeCallRecord, callCategory, cmd::MakeCallRecord::kCallCategory);
SCN_FIELD(tAutoMakeCallRecord, number, cmd::MakeCallRecord::kNumber);
SCN_FIELD(tAutoMakeCallRecord, flagA, cmd::MakeCallRecord::kFlagA);
SCN_FIELD(tAutoMakeCallRecord, flagB, cmd::MakeCallRecord::kFlagB);
SCN_FIELD(tAutoMakeCallRecord, secondNumber, cmd::MakeCallRecord::kSecondNumber);
static_assert(sizeof(h::tAutoMakeCallRecord::number) > cmd::MakeCallRecord::kNumberChars);

static_assert(sizeof(h::tAutoLogRecord) == cmd::LogRecord::kSize);
SCN_FIELD(tAutoLogRecord, time, cmd::LogRecord::kTime);
SCN_FIELD(tAutoLogRecord, line, cmd::LogRecord::kLine);
static_assert(sizeof(h::tAutoLogRecord::line) > cmd::LogRecord::kLineChars);

static_assert(sizeof(h::tAutoParameterQuery) == cmd::ParameterQueryRecord::kSize);
SCN_FIELD(tAutoParameterQuery, parameter, cmd::ParameterQueryRecord::kParameter);
SCN_FIELD(tAutoParameterQuery, buffer, cmd::ParameterQueryRecord::kBuffer);
SCN_FIELD(tAutoParameterQuery, bufferSize, cmd::ParameterQueryRecord::kBufferSize);

static_assert(sizeof(h::tAutoRedirectRecord) == cmd::RedirectRecord::kFixedSize);
SCN_FIELD(tAutoRedirectRecord, tailOffset, cmd::RedirectRecord::kTailOffset);
SCN_FIELD(tAutoRedirectRecord, tailLength, cmd::RedirectRecord::kTailLength);
SCN_FIELD(tAutoRedirectRecord, node, cmd::RedirectRecord::kNode);
SCN_FIELD(tAutoRedirectRecord, tarSessionId, cmd::RedirectRecord::kTarSessionId);
SCN_FIELD(tAutoRedirectRecord, tarAccountId, cmd::RedirectRecord::kTarAccountId);
SCN_FIELD(tAutoRedirectRecord, pinAccepted, cmd::RedirectRecord::kPinAccepted);
SCN_FIELD(tAutoRedirectRecord, answered, cmd::RedirectRecord::kAnswered);
SCN_FIELD(tAutoRedirectRecord, reservedA, cmd::RedirectRecord::kMinusOneA);
SCN_FIELD(tAutoRedirectRecord, reservedB, cmd::RedirectRecord::kMinusOneB);
SCN_FIELD(tAutoRedirectRecord, target, cmd::RedirectRecord::kTarget);
SCN_FIELD(tAutoRedirectRecord, targetParameter, cmd::RedirectRecord::kTargetParameter);
SCN_FIELD(tAutoRedirectRecord, redirectId, cmd::RedirectRecord::kRedirectId);
// The redirected call as the receiving session reads it: the same record.
static_assert(sizeof(h::tAutoRedirectRecord) == evt::RedirectInitEvent::kMinSize);
SCN_FIELD(tAutoRedirectRecord, tailOffset, evt::RedirectInitEvent::kTailOffset);
SCN_FIELD(tAutoRedirectRecord, tailLength, evt::RedirectInitEvent::kTailLength);
SCN_FIELD(tAutoRedirectRecord, node, evt::RedirectInitEvent::kNode);
SCN_FIELD(tAutoRedirectRecord, tarSessionId, evt::RedirectInitEvent::kTarSessionId);
SCN_FIELD(tAutoRedirectRecord, tarAccountId, evt::RedirectInitEvent::kTarAccountId);
SCN_FIELD(tAutoRedirectRecord, pinAccepted, evt::RedirectInitEvent::kPinAccepted);
SCN_FIELD(tAutoRedirectRecord, answered, evt::RedirectInitEvent::kAnswered);
SCN_FIELD(tAutoRedirectRecord, redirectId, evt::RedirectInitEvent::kRedirectId);

static_assert(sizeof(h::tAutoConfirmRedirectRecord) == cmd::ConfirmRedirectRecord::kSize);
SCN_FIELD(tAutoConfirmRedirectRecord, outcome, cmd::ConfirmRedirectRecord::kOutcome);
SCN_FIELD(tAutoConfirmRedirectRecord, redirectId, cmd::ConfirmRedirectRecord::kRedirectId);
static_assert(sizeof(h::tAutoConfirmRedirectRecord) == evt::RedirectConfirmEvent::kMinSize);
SCN_FIELD(tAutoConfirmRedirectRecord, outcome, evt::RedirectConfirmEvent::kOutcome);

SCN_FIELD(tAutoDebugDataRecord, text, cmd::DebugDataRecord::kText);
static_assert(h::rsDebugDataMax == cmd::DebugDataRecord::kText + cmd::DebugDataRecord::kTextChars + 1);

// ---- Event records.
static_assert(sizeof(h::tAutoLineEvent) == evt::LineEvent::kMinSize);
SCN_FIELD(tAutoLineEvent, node, evt::LineEvent::kNode);
SCN_FIELD(tAutoLineEvent, second, evt::LineEvent::kSecond);
SCN_FIELD(tAutoLineEvent, flag, evt::LineEvent::kFlag);

static_assert(sizeof(h::tAutoCallDetectedEvent) == evt::CallDetectedEvent::kMinSize);
SCN_FIELD(tAutoCallDetectedEvent, node, evt::CallDetectedEvent::kNode);
SCN_FIELD(tAutoCallDetectedEvent, callerNumber, evt::CallDetectedEvent::kCallerNumber);
SCN_FIELD(tAutoCallDetectedEvent, secondNumber, evt::CallDetectedEvent::kSecondText);
static_assert(sizeof(h::tAutoCallDetectedEvent::callerNumber) == evt::CallDetectedEvent::kCallerNumberWidth);
static_assert(sizeof(h::tAutoCallDetectedEvent::secondNumber) == evt::CallDetectedEvent::kSecondTextWidth);

static_assert(sizeof(h::tAutoDigitEvent) == evt::DigitEvent::kMinSize);
SCN_FIELD(tAutoDigitEvent, node, evt::DigitEvent::kNode);
SCN_FIELD(tAutoDigitEvent, digit, evt::DigitEvent::kDigit);
SCN_FIELD(tAutoDigitEvent, kind, evt::DigitEvent::kKind);

static_assert(sizeof(h::tAutoAonEvent) == evt::AonEvent::kMinSize);
SCN_FIELD(tAutoAonEvent, number, evt::AonEvent::kNumber);
static_assert(sizeof(h::tAutoAonEvent::number) == evt::AonEvent::kNumberWidth);

static_assert(sizeof(h::tAutoNodeErrorEvent) == evt::NodeErrorEvent::kMinSize);
SCN_FIELD(tAutoNodeErrorEvent, node, evt::NodeErrorEvent::kNode);
SCN_FIELD(tAutoNodeErrorEvent, error, evt::NodeErrorEvent::kError);

static_assert(sizeof(h::tAutoTimerEvent) == evt::TimerEvent::kMinSize);
SCN_FIELD(tAutoTimerEvent, timerId, evt::TimerEvent::kTimerId);

static_assert(sizeof(h::tAutoRedirectListEvent) == evt::RedirectListEvent::kMinSize &&
              sizeof(h::tAutoRedirectListEvent) == evt::RedirectListEvent::kFirstEntry);
SCN_FIELD(tAutoRedirectListEvent, count, evt::RedirectListEvent::kCount);
static_assert(sizeof(h::tAutoRedirectListEntry) == evt::RedirectListEvent::kEntrySize);
SCN_FIELD(tAutoRedirectListEntry, target, evt::RedirectListEvent::kTarget);
SCN_FIELD(tAutoRedirectListEntry, parameter, evt::RedirectListEvent::kParameter);

// ---- Tariff records.
static_assert(sizeof(h::tAutoTarHeader) == tar::Header::kSize);
SCN_FIELD(tAutoTarHeader, option, tar::Header::kOption);
SCN_FIELD(tAutoTarHeader, tarSessionId, tar::Header::kTarSessionId);
SCN_FIELD(tAutoTarHeader, result, tar::Header::kResult);
SCN_FIELD(tAutoTarHeader, failed, tar::Header::kFailed);
SCN_FIELD(tAutoTarHeader, processingTime, tar::Header::kProcTime);

static_assert(sizeof(h::tAutoTarOpenSession) == tar::OpenSessionRecord::kSize);
SCN_FIELD(tAutoTarOpenSession, time, tar::OpenSessionRecord::kTime);
SCN_FIELD(tAutoTarOpenSession, node, tar::OpenSessionRecord::kNode);
SCN_FIELD(tAutoTarOpenSession, parameter8, tar::OpenSessionRecord::kParam8);
SCN_FIELD(tAutoTarOpenSession, parameter10, tar::OpenSessionRecord::kParam10);
SCN_FIELD(tAutoTarOpenSession, parameter6, tar::OpenSessionRecord::kParam6);
SCN_FIELD(tAutoTarOpenSession, callerNumber, tar::OpenSessionRecord::kCallerNumber);
SCN_FIELD(tAutoTarOpenSession, language, tar::OpenSessionRecord::kParam9);
SCN_FIELD(tAutoTarOpenSession, parameter29, tar::OpenSessionRecord::kParam29);
SCN_FIELD(tAutoTarOpenSession, accountId, tar::OpenSessionRecord::kAccountId);
SCN_FIELD(tAutoTarOpenSession, parameter5, tar::OpenSessionRecord::kParam5);
static_assert(sizeof(h::tAutoTarOpenSession::parameter8) == tar::OpenSessionRecord::kParam8Width);
static_assert(sizeof(h::tAutoTarOpenSession::callerNumber) > tar::OpenSessionRecord::kCallerNumberChars);

static_assert(sizeof(h::tAutoTarAuthorize) == AuthorizePinRecord::kSize);
SCN_FIELD(tAutoTarAuthorize, time, tar::AuthorizeRecord::kTime);
SCN_FIELD(tAutoTarAuthorize, reserved, AuthorizePinRecord::kZero56);
SCN_FIELD(tAutoTarAuthorize, reservedB, tar::AuthorizeRecord::kMinusOne);
SCN_FIELD(tAutoTarAuthorize, callerNumber, tar::AuthorizeRecord::kCallerNumber);
SCN_FIELD(tAutoTarAuthorize, credKind, tar::AuthorizeRecord::kCredKind);
SCN_FIELD(tAutoTarAuthorize, credLength, tar::AuthorizeRecord::kCredLength);
SCN_FIELD(tAutoTarAuthorize, credOffset, tar::AuthorizeRecord::kCredOffset);
SCN_FIELD(tAutoTarAuthorize, credentials, tar::AuthorizeRecord::kCredentials);
static_assert(sizeof(h::tAutoTarAuthorize::callerNumber) == tar::AuthorizeRecord::kCallerNumberWidth);
static_assert(sizeof(h::tAutoTarAuthorize::credentials) == AuthorizePinRecord::kCredLength);
static_assert(tar::AuthorizeRecord::kCredentials == tar::AuthorizeRecord::kSize);

static_assert(sizeof(h::tAutoTarAccountInfo) == tar::GetAccountInfoRecord::kSize);
SCN_FIELD(tAutoTarAccountInfo, reserved, tar::GetAccountInfoRecord::kZero48);
SCN_FIELD(tAutoTarAccountInfo, balance, tar::GetAccountInfoRecord::kBalance);
SCN_FIELD(tAutoTarAccountInfo, currency, tar::GetAccountInfoRecord::kCurrency);
SCN_FIELD(tAutoTarAccountInfo, kind, tar::GetAccountInfoRecord::kKind);
SCN_FIELD(tAutoTarAccountInfo, lastValid, tar::GetAccountInfoRecord::kLastValid);
SCN_FIELD(tAutoTarAccountInfo, lastTime, tar::GetAccountInfoRecord::kLastTime);
SCN_FIELD(tAutoTarAccountInfo, lastPayment, tar::GetAccountInfoRecord::kLastPayment);
SCN_FIELD(tAutoTarAccountInfo, lastCurrency, tar::GetAccountInfoRecord::kLastCurrency);

static_assert(sizeof(h::tAutoTarConvertNumber) == tar::ConvertNumberRecord::kSize);
SCN_FIELD(tAutoTarConvertNumber, accountId, tar::ConvertNumberRecord::kAccountId);
SCN_FIELD(tAutoTarConvertNumber, number, tar::ConvertNumberRecord::kNumber);
SCN_FIELD(tAutoTarConvertNumber, prefix, tar::ConvertNumberRecord::kPrefix);
SCN_FIELD(tAutoTarConvertNumber, dialReplacement, tar::ConvertNumberRecord::kDialReplacement);
SCN_FIELD(tAutoTarConvertNumber, tariffReplacement, tar::ConvertNumberRecord::kTariffReplacement);
static_assert(sizeof(h::tAutoTarConvertNumber::prefix) == tar::kTextWidth);

static_assert(sizeof(h::tAutoTarCreateMTRService) == tar::CreateMTRServiceRecord::kSize);
SCN_FIELD(tAutoTarCreateMTRService, reserved, tar::CreateMTRServiceRecord::kZero48);
SCN_FIELD(tAutoTarCreateMTRService, serviceKind, tar::CreateMTRServiceRecord::kServiceKind);
SCN_FIELD(tAutoTarCreateMTRService, time, tar::CreateMTRServiceRecord::kTime);
SCN_FIELD(tAutoTarCreateMTRService, number, tar::CreateMTRServiceRecord::kNumber);
SCN_FIELD(tAutoTarCreateMTRService, outNode, tar::CreateMTRServiceRecord::kOutNode);
SCN_FIELD(tAutoTarCreateMTRService, serviceId, tar::CreateMTRServiceRecord::kServiceId);
SCN_FIELD(tAutoTarCreateMTRService, fixPeriod, tar::CreateMTRServiceRecord::kFixPeriod);
SCN_FIELD(tAutoTarCreateMTRService, termTime, tar::CreateMTRServiceRecord::kTermTime);
SCN_FIELD(tAutoTarCreateMTRService, amount, tar::CreateMTRServiceRecord::kAmount);
static_assert(sizeof(h::tAutoTarCreateMTRService::number) == tar::kTextWidth);

static_assert(sizeof(h::tAutoTarStartService) == tar::StartServiceRecord::kSize);
SCN_FIELD(tAutoTarStartService, serviceId, tar::StartServiceRecord::kServiceId);
SCN_FIELD(tAutoTarStartService, time, tar::StartServiceRecord::kTime);
SCN_FIELD(tAutoTarStartService, outNode, tar::StartServiceRecord::kOutNode);
SCN_FIELD(tAutoTarStartService, reserved, tar::StartServiceRecord::kZero64);
SCN_FIELD(tAutoTarStartService, startTime, tar::StartServiceRecord::kStartTime);
SCN_FIELD(tAutoTarStartService, reserved2, tar::StartServiceRecord::kZero76);
SCN_FIELD(tAutoTarStartService, number, tar::StartServiceRecord::kNumber);
SCN_FIELD(tAutoTarStartService, termTime, tar::StartServiceRecord::kTermTime);
SCN_FIELD(tAutoTarStartService, maxDuration, tar::StartServiceRecord::kMaxDur);

static_assert(sizeof(h::tAutoTarFixService) == tar::FixServiceRecord::kSize);
SCN_FIELD(tAutoTarFixService, serviceId, tar::FixServiceRecord::kServiceId);
SCN_FIELD(tAutoTarFixService, seconds, tar::FixServiceRecord::kSeconds);
SCN_FIELD(tAutoTarFixService, time, tar::FixServiceRecord::kTime);
SCN_FIELD(tAutoTarFixService, flag, tar::FixServiceRecord::kFlag);
SCN_FIELD(tAutoTarFixService, now, tar::FixServiceRecord::kNow);
SCN_FIELD(tAutoTarFixService, termTime, tar::FixServiceRecord::kTermTime);
SCN_FIELD(tAutoTarFixService, maxDuration, tar::FixServiceRecord::kMaxDur);

static_assert(sizeof(h::tAutoTarCloseService) == tar::CloseServiceRecord::kSize);
SCN_FIELD(tAutoTarCloseService, serviceId, tar::CloseServiceRecord::kServiceId);
SCN_FIELD(tAutoTarCloseService, seconds, tar::CloseServiceRecord::kSeconds);
SCN_FIELD(tAutoTarCloseService, time, tar::CloseServiceRecord::kTime);
SCN_FIELD(tAutoTarCloseService, payment, tar::CloseServiceRecord::kPayment);
SCN_FIELD(tAutoTarCloseService, currency, tar::CloseServiceRecord::kCurrency);

static_assert(sizeof(h::tAutoTarCloseSession) == tar::CloseSessionRecord::kSize);
SCN_FIELD(tAutoTarCloseSession, time, tar::CloseSessionRecord::kTime);
SCN_FIELD(tAutoTarCloseSession, digits, tar::CloseSessionRecord::kText);
static_assert(sizeof(h::tAutoTarCloseSession::digits) == tar::CloseSessionRecord::kTextWidth);

static_assert(sizeof(h::tAutoTarProcessingTime) == tar::ProcessingTimeRecord::kSize);
SCN_FIELD(tAutoTarProcessingTime, dbIndex, tar::ProcessingTimeRecord::kDbIndex);
SCN_FIELD(tAutoTarProcessingTime, milliseconds, tar::ProcessingTimeRecord::kMilliseconds);

#undef SCN_SAME
#undef SCN_FIELD

}  // namespace
