// Every fixed text of the processing log, by id, with what it tells the
// operator: the events that begin a line, and the fixed details, outcomes
// and comments after them. Callers name the id; a line's parts do not take a
// string literal (tLogPart), so a new text is a new row here, and the
// operator's guide is checked to explain every row (docs/tests). Values
// (numbers, names, field keys such as "Number=") are put together by the
// callers. A text with a % is a printf format of the values it holds.
// A tariff request is named by its row of the tariff table
// (session/scnTariffTable.h), which begins the lines of its replies.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>

enum tLogText : uint8_t {
  ltNone,  // no text: an absent part of the line

  // Start and arrival.
  ltVoiceSubsystem,
  ltTimersSubsystem,
  ltCallDetected,
  ltCallNode,
  ltOutNodeTwoBlanks,
  ltHolded,
  ltGetCallHold,
  ltCallTimeout,
  ltWaitCall,
  ltWaitCallHold,
  ltWaitTarSession,
  ltUnknownCallState,
  ltStateChange,
  ltExpansionBound,
  ltLanguageMissing,
  ltSetting,
  ltNotRead,
  ltHostParameter,
  ltQueueLeave,
  ltStillInQueue,

  // PIN, menu and number.
  ltPinEmpty,
  ltNotSent,
  ltDtmfTimeout,
  ltTarTimeout,
  ltBadNumbers,
  ltEmptyAnnouncement,

  // Dialling and talk.
  ltBadNumber,
  ltBadNumberFor,
  ltNoMoney,
  ltLineTaken,
  ltNoFreeLines,
  ltLineChoiceFailed,
  ltOutNode,
  ltDialing,
  ltAnswer,
  ltBusy,
  ltOffLine,
  ltError,
  ltDialingTimeout,
  ltAnswerTimeout,
  ltConnection,
  ltNoTransitToConnect,
  ltConnectTimeout,
  ltWaitTalk,
  ltWarningTalk,
  ltWaitReconnect,
  ltTalkTerminated,
  ltMakeCall,

  // The tariff service's replies (each request's name is its row's).
  ltTarCloseSessionToRedirect,
  ltOk,
  ltFail,
  ltFailCode,
  ltUnexpected,
  ltNotDelivered,
  ltTooShort,
  ltBillByHand,

  // End and redirect.
  ltDigitsDialed,
  ltBadRedirectList,
  ltRedirect,
  ltNoRoots,
  ltRedirectError,
  ltBadRedirectConfirm,
  ltRedirectSuccess,
  ltRedirectFailed,
  ltRedirectWrongState,
  ltInit,
  ltByRedirect,
  ltCallRedirected,
  ltInNodeNotCorrect,
  ltHoldInNode,

  ltCount
};

struct tLogTextRow {
  tLogText id;
  std::string_view text;  // Windows-1251, as the host receives it
  std::string_view meaning;
};

inline constexpr tLogTextRow kLogTexts[] = {
    {ltNone, "", "nothing"},

    {ltVoiceSubsystem, "Voice subsystem", "the voice file cannot be used (detail: the file, or the phrase)"},
    {ltTimersSubsystem, "Timers subsystem", "the host refused the session's one-second timer"},
    {ltCallDetected, "Call detected", "a call arrived: it is answered and held"},
    {ltCallNode, "Call node", "the caller's leg: held, off line or in error"},
    {ltOutNodeTwoBlanks, "Out  node", "the called party's leg held or off line (two blanks)"},
    {ltHolded, "Holded", "the leg is held; the caller's also when a prompt played to him has ended"},
    {ltGetCallHold, "GetCallHold", "admission: the tariff service's mean time and the place in the queue"},
    {ltCallTimeout, "CallTimeout", "the call did not get through its arrival in time"},
    {ltWaitCall, "State=cpWaitCall", "arrival: no call was reported"},
    {ltWaitCallHold, "State=cpWaitCallHold", "arrival: the caller's leg was never reported held"},
    {ltWaitTarSession, "State=cpWaitTarSession", "arrival: no reply to the tariff session's open"},
    {ltUnknownCallState, "State=cpUnknown", "arrival: in no known step"},
    {ltStateChange, "StateChange", "the session entered a state"},
    {ltExpansionBound, "expansion grows beyond the bound", "a phrase of the voice file expands without end"},
    {ltLanguageMissing, "Language=%d is not in [Languages]", "the preset language is not in the voice file"},
    {ltSetting, "Setting", "a setting of the parameter text (detail: its key and its text as given)"},
    {ltNotRead, "NotRead", "the setting's text does not read: the session uses another value, given"},
    {ltHostParameter, "only the host sets parameter %d", "the setting is a host parameter: its line is not read"},
    {ltQueueLeave, "QueueLeave", "the call leaves the call-hold queue"},
    {ltStillInQueue, "StillInQueue", "the host still gives the call a place after a few leaves: the call goes on"},

    {ltPinEmpty, "PIN empty", "the PIN entry ended before any digit"},
    {ltNotSent, "NOT SENT", "nothing was asked of the tariff service"},
    {ltDtmfTimeout, "DTMFTimeout", "the caller pressed nothing in time"},
    {ltTarTimeout, "TarTimeout", "a tariff reply is late"},
    {ltBadNumbers, "Некорректный номер для набора: Number=\"%s\",DIALNUMBER=\"%s\",TarifNumber=\"%s\"",
     "the caller's number, as dialled and as billed, is empty"},
    {ltEmptyAnnouncement, "the announcement expands to nothing",
     "no phrase of the section for the account: the caller hears nothing"},

    {ltBadNumber, "Некорректный номер для набора", "the number to dial is empty"},
    {ltBadNumberFor, "Некорректный номер для набора: Number=\"%s\"", "the host refused the number as invalid"},
    {ltNoMoney, "Не достаточно денег для разговора", "the service allows no talk time"},
    {ltLineTaken, "Выделен исходящий канал", "the host gave an outgoing line"},
    {ltNoFreeLines, "Нет свободных линий", "no free outgoing line"},
    {ltLineChoiceFailed, "Ошибка при выборе исходящей линии(0x%X).Повторный набор.",
     "selecting a line failed with an unexpected error: dialled again"},
    {ltOutNode, "Out node", "the called party's leg: dialling, answered, busy, in error"},
    {ltDialing, "Dialing", "the line is dialling"},
    {ltAnswer, "Answer", "the called party answered"},
    {ltBusy, "Busy", "the called party is busy"},
    {ltOffLine, "Off line", "the leg hung up"},
    {ltError, "Error", "a line error on the leg"},
    {ltDialingTimeout, "DialingTimeout", "no dialling in time: the line is released and dialled again"},
    {ltAnswerTimeout, "AnswerTimeout", "the called party did not answer in time"},
    {ltConnection, "Connection", "a connection of the legs the host reported"},
    {ltNoTransitToConnect, "NoTransitToConnect", "the host could not turn the transit into a talk"},
    {ltConnectTimeout, "ConnectTimeout", "a connection was not confirmed in time"},
    {ltWaitTalk, "State=\"WaitTalk\"", "the talk's connection"},
    {ltWarningTalk, "State=\"WarningTalk\"", "the talk-time warning"},
    {ltWaitReconnect, "State=\"WaitReconnect\"", "the reconnection after the warning"},
    {ltTalkTerminated, "TalkTerminated", "the caller ended the talk with two stars"},
    {ltMakeCall, "MakeCall", "a dial-out completion"},
    {ltTarCloseSessionToRedirect, "TarCloseSession To Redirect", "the tariff session closed before a redirect"},
    {ltOk, "OK", "done"},
    {ltFail, "FAIL", "refused or failed"},
    {ltFailCode, "Code=%d(0x%X)", "a refusal's code, in decimal and hexadecimal"},
    {ltUnexpected, "Unexpected", "a message that answers nothing the session waits for: nothing changes"},
    {ltNotDelivered, "NotDelivered", "a close the host refused every time it was tried"},
    {ltTooShort, "TooShort", "a reply to an awaited request too short to read, with its size"},
    {ltBillByHand, "bill by hand", "the seconds of the line never reached the tariff service"},

    {ltDigitsDialed, "Digits dialed", "the session's last line: every key pressed, the PIN's as stars"},
    {ltBadRedirectList, "Bad redirect list", "the host's redirect list was malformed"},
    {ltRedirect, "Redirect", "a redirect"},
    {ltNoRoots, "No roots to redirect", "the redirect list held no target"},
    {ltRedirectError, "Error on Redirect operation", "a redirect without a tariff session"},
    {ltBadRedirectConfirm, "Bad redirect confirm params", "a malformed redirect confirmation"},
    {ltRedirectSuccess, "Redirect complete success", "another scenario took the call"},
    {ltRedirectFailed, "Fail redirect scenario in wrong state",
     "a negative redirect confirmation, or one in the wrong state"},
    {ltRedirectWrongState, "Redirect scenario in wrong state. Terminating...",
     "a positive redirect confirmation outside the redirect"},
    {ltInit, "Init", "a session began"},
    {ltByRedirect, "By Redirect", "with a redirected call"},
    {ltCallRedirected, "CallRedirected", "a redirected call arrived"},
    {ltInNodeNotCorrect, "In node not correct", "the redirected call's leg is not valid"},
    {ltHoldInNode, "Hold In Node", "the redirected call was not answered yet: answered and held"},
};

// One row per id, in the order of the ids, each text and meaning given once.
constexpr bool LogTextsComplete() {
  if (std::size(kLogTexts) != ltCount) return false;
  for (std::size_t i = 0; i < std::size(kLogTexts); ++i) {
    if (kLogTexts[i].id != i || kLogTexts[i].meaning.empty()) return false;
    if (i != ltNone && kLogTexts[i].text.empty()) return false;
    for (std::size_t j = i + 1; j < std::size(kLogTexts); ++j)
      if (kLogTexts[i].text == kLogTexts[j].text) return false;
  }
  return true;
}
static_assert(LogTextsComplete(), "kLogTexts: one row per tLogText, in order, each with its own text and a meaning");

constexpr std::string_view LogText(tLogText id) { return kLogTexts[id].text; }

// A part of a line after its event: a value put together at run time, or a
// fixed text of the table. A string literal does not convert: it is a row.
class tLogPart {
 public:
  constexpr tLogPart() = default;
  constexpr tLogPart(tLogText text) : fText(LogText(text)) {}
  constexpr tLogPart(std::string_view value) : fText(value) {}
  tLogPart(const std::string& value) : fText(value) {}
  constexpr std::string_view View() const { return fText; }

 private:
  std::string_view fText;
};

// Room for a formatted text; the longest is a number of the caller's three times.
inline constexpr std::size_t kLogFormatRoom = 512;

// A format text of the table with its values (numbers and C texts) in it.
template <class... Values>
std::string LogFormat(tLogText format, Values... values) {
  static_assert(((std::is_arithmetic_v<Values> || std::is_same_v<Values, const char*>)&&...),
                "a log format takes numbers and C texts");
  char text[kLogFormatRoom];
  const int n = std::snprintf(text, sizeof text, LogText(format).data(), values...);
  return n < 0 ? std::string() : std::string(text, std::min(static_cast<std::size_t>(n), sizeof text - 1));
}
