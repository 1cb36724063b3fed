// The prepaid PIN calling service, registered as "Default Scenario": one
// session serves one incoming call from its arrival to its last log line.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/scnSession.h"
#include "session/scnTariffTable.h"
#include "voices/scnVoices.h"
#include "scenario/scnDialAttempt.h"
#include "scenario/scnEndReasons.h"
#include "scenario/scnLogTexts.h"
#include "scenario/scnPendingReplies.h"
#include "scenario/scnScenarioStates.h"
#include "scenario/scnSettings.h"
#include "scenario/scnVoiceEvents.h"
#include "scenario/scnWaits.h"

// The PIN scenario's own authorisation record: the base's 133 bytes and the
// credentials block.
namespace AuthorizePinRecord {
constexpr uint32_t kSize = 311, kZero56 = 56, kCredLength = 178, kPinChars = 63, kZero198 = 198;
}

class tAutoDefaultScenario : public tAutoScenarioSession {
  // The attempt under way acts on the call it belongs to.
  friend class tDialAttempt;

 public:
  tAutoDefaultScenario(int32_t sessionNumber, const std::string& params, tAutoHostCallback callback);
  ~tAutoDefaultScenario() override;

  static std::string GetScenarioName() { return "Default Scenario"; }
  static std::string GetScenarioDefaults();

  // ---- Overrides of the base.
  void Terminate() override;
  int32_t OnTimer(int32_t timerId, int32_t* errOut) override;
  int32_t OnOffLine(void* record, int32_t context, int32_t tag, int32_t* errOut) override;
  int32_t OnNodeError(void* record, int32_t context, int32_t tag, int32_t* errOut) override;
  int32_t OnMakeCallResult(void* record, int32_t context, int32_t tag, int32_t* errOut) override;
  int32_t OnDialing(void* record, int32_t context, int32_t tag, int32_t* errOut) override;
  int32_t OnBusy(void* record, int32_t context, int32_t tag, int32_t* errOut) override;
  int32_t OnLineEvent09(void* record, int32_t context, int32_t tag, int32_t* errOut) override;
  int32_t OnAnswer(void* record, int32_t context, int32_t tag, int32_t* errOut) override;
  int32_t OnConnection(void* record, int32_t context, int32_t tag, int32_t* errOut) override;
  int32_t OnNoTransitToConnect(void* record, int32_t context, int32_t tag, int32_t* errOut) override;
  int32_t OnCallDetected(void* record, int32_t context, int32_t tag, int32_t* errOut) override;
  int32_t OnAon(void* record, int32_t context, int32_t tag, int32_t* errOut) override;
  int32_t OnDtmf(void* record, int32_t context, int32_t tag, int32_t* errOut) override;
  int32_t OnHolded(void* record, int32_t context, int32_t tag, int32_t* errOut) override;
  int32_t OnLineEvent04(void* record, int32_t context, int32_t tag, int32_t* errOut) override;
  int32_t OnTarOpenSession(void* record, int32_t* errOut) override;
  int32_t OnTarConvertNumber(void* record, int32_t* errOut) override;
  int32_t OnTarGetAccountInfo(void* record, int32_t* errOut) override;
  int32_t OnTarAuthorize(void* record, int32_t* errOut) override;
  int32_t OnTarCreateMTRService(void* record, int32_t* errOut) override;
  int32_t OnTarStartService(void* record, int32_t* errOut) override;
  int32_t OnTarFixService(void* record, int32_t* errOut) override;
  int32_t OnTarCloseService(void* record, int32_t* errOut) override;
  int32_t OnTarCloseSession(void* record, int32_t* errOut) override;
  int32_t OnRedirectList(void* record, int32_t* errOut) override;
  int32_t OnRedirectConfirm(void* record, int32_t* errOut) override;
  int32_t OnCallRedirected(void* record, int32_t* errOut) override;
  int32_t OnSessionInfoRequest(void* record, int32_t* errOut) override;
  int32_t Start(int32_t* errOut) override;
  int32_t ProcessMessage(int32_t& messageCode, void* record, int32_t context, int32_t tag, int32_t* errOut) override;
  int32_t GetDebugText(char* buffer, int32_t& size, int32_t* errOut) override;
  int32_t GetHostParameter(int32_t parameter, void* dest, int32_t& size, int32_t* errOut) override;
  int32_t PrepareTarOpenSession(void* record, int32_t* errOut) override;
  int32_t PrepareTarAuthorize(void* record, int32_t* errOut) override;
  int32_t PrepareTarCreateMTRService(void* record, int32_t* errOut) override;
  int32_t PrepareTarStartService(void* record, int32_t* errOut) override;
  int32_t PrepareTarFixService(void* record, int32_t* errOut) override;
  int32_t PrepareTarCloseService(void* record, int32_t* errOut) override;
  int32_t PrepareTarCloseSession(void* record, int32_t* errOut) override;

  // ---- The scenario's own virtual operations, after the base's last one.
  virtual void SetState(tScenarioState state);
  virtual void EnterState(tScenarioState state);
  // The state's display name, a text of its row.
  virtual std::string_view GetStateName(tScenarioState state) const;
  virtual void ReenterState(tScenarioState state);
  virtual void GotoState(tScenarioState state, int32_t timeoutMs);
  virtual void SetNumber(const std::string& number);
  virtual int32_t OpenTarSession(int32_t* errOut);
  virtual void StartDialogue();
  virtual void FinishRedirected();
  virtual void CloseTarSessionThen(tScenarioState state, int32_t timeoutMs);
  virtual int32_t OnDigit(char ch, int32_t* errOut);
  virtual int32_t DialOut(int32_t* errOut);
  virtual int32_t OnLanguageDigit(char ch, int32_t* errOut);
  virtual int32_t OnPinDigit(char ch, int32_t* errOut);
  virtual int32_t OnChoiceDigit(char ch, int32_t* errOut);
  virtual int32_t OnNumberDigit(char ch, int32_t* errOut);
  virtual int32_t OnTalkDigit(char ch, int32_t* errOut);
  virtual void EndCall(tEndReason reason, tScenarioState nextState, int32_t timeoutMs);

  // ---- Non-virtual operations.
  // ProcessMessage's own dispatch, before the end is moved on.
  int32_t DispatchMessage(int32_t& messageCode, void* record, int32_t context, int32_t tag, int32_t* errOut);
  // The current state stays, and its timer starts again with that interval (0: none).
  void RestartStateTimer(int32_t timeoutMs);
  // Every tariff request goes through here: sends the prepared record (unless
  // `send` is false: the caller has marked it failed) and, when the answer is
  // not arPending, enters waitState at once and hands the record to its reply
  // handler as the reply; on arPending waits in waitState (none: the state it
  // is in) for waitMs, when waitMs is not 0. A refusal the host left unmarked is
  // marked failed with the host's error, so that it never reads as a success.
  // `finished`: the request closes what an attempt that is over left; its
  // reply is only logged (tDialAttempt::ReplyAfterItsEnd).
  int32_t SendTariffRequest(int32_t code, void* record, std::optional<tScenarioState> waitState, int32_t waitMs,
                            int32_t* errOut = nullptr, bool send = true, bool finished = false);
  // TarCreateMTRService, TarStartService, TarFixService and TarCloseService
  // belong to a dial attempt; the other requests to the session.
  static bool IsAttemptRequest(int32_t code);
  // A reply to a request of an attempt that is over: a later one has begun,
  // or the call is done with it (for a create: its grant is no longer
  // awaited). Such a reply goes to tDialAttempt::ReplyAfterItsEnd.
  bool AnswersFinishedAttempt(const tTariffRequestRow& row, const tPendingReplies::Entry& entry) const;
  // While one lives, the lines written name this service (-1: none) in their
  // prefix: they are about an attempt that is over, not the call under way.
  class tLineAbout {
   public:
    tLineAbout(tAutoDefaultScenario& scenario, int64_t service) : fScenario(scenario), fBefore(scenario.fLineService) {
      scenario.fLineService = service;
    }
    ~tLineAbout() { fScenario.fLineService = fBefore; }
    tLineAbout(const tLineAbout&) = delete;
    tLineAbout& operator=(const tLineAbout&) = delete;

   private:
    tAutoDefaultScenario& fScenario;
    std::optional<int64_t> fBefore;
  };
  // The option value every tariff request of the scenario carries.
  static constexpr int32_t kTariffOption = 1;
  // What a tariff record names for its reply to be matched: the tariff
  // session or the service of its row; none for a record too short to hold it.
  static std::optional<int64_t> ReplyId(const tTariffRequestRow& row, const void* record);
  // The request's time stamp a record carries, where its row has one.
  static std::optional<int64_t> ReplyStamp(const tTariffRequestRow& row, const void* record);
  // A tariff reply event is taken when it answers a request the session
  // waits for, or is the tariff service's own end of the session's tariff
  // session; anything else is logged and changes nothing. True: the reply
  // goes on to its handler.
  bool TakeTariffReply(const tTariffRequestRow& row, void* record);
  // A redirect arrival, refused unless the session waits for a call. True: refused.
  bool RefuseRedirectArrival(void* record, int32_t* errOut);
  // Nothing dialled, nothing held: the session may receive a redirected call.
  bool WaitsForCall() const;
  void LogUnexpected(tLogText event, tLogPart args);
  std::string VoiceFileName() const;
  bool GetCallHold(bool first);
  // The call-hold queue's key, DBIndex + 10, wrapping around as the host's 32-bit key field does.
  int32_t QueueKey() const { return static_cast<int32_t>(static_cast<uint32_t>(fDbIndex) + queue::kKeyOffset); }
  void RequestAccountInfo();
  // A blank number: logged, veBadNumber, back to the choice menu.
  void RejectNumber();
  // The first key of an entry: the prompt ends, and the key is the entry's first.
  int32_t FirstKey(char ch, tScenarioState entry, int32_t timeoutMs);
  // The first key after the number prompt: a number, or 0 for the account.
  int32_t OnFirstNumberDigit(char ch);
  // A key during the account announcement: back to the menu.
  int32_t OnAnnouncementDigit(char ch);
  void PinAccepted();
  // Hold and the refusal's prompt are done: the PIN is asked again, or the call closes or is redirected.
  void PinRefused(int32_t code);
  // A leg of this session is disconnected and released, and remembered as released.
  void ReleaseLeg(int32_t node);
  // A leg that was this session's: released by it, or the caller's after he hung up.
  void RememberLeg(int32_t node);
  // A leg the session does not know is released; its own legs, now or before, never.
  void ReleaseStray(int32_t node);
  bool IsOwnLeg(int32_t node) const;
  // The outgoing leg, when there is one, is disconnected and released: fAttempt.outNode := -1.
  void DropOutNode();
  void GiveBackOutNode();  // the out leg released without a disconnect, and forgotten
  void FixService();
  // The billed service is closed with the seconds talked, through
  // SendTariffRequest; fAttempt.serviceOpen := false before the request goes out.
  void CloseService(int32_t seconds, std::optional<tScenarioState> waitState, int32_t waitMs);
  void TalkTick();
  // The clock in whole milliseconds: intervals inside the scenario are counted in them.
  int64_t NowMs() const { return std::llround(Now() * kMsPerDay); }
  // The TarStartService reply's line: the number, the limits held before it, its moment; or the refusal.
  void LogStartServiceReply(const void* record);
  // The TarCreateMTRService reply's line: the number, the seconds granted and the fix period; or the refusal.
  void LogCreateServiceReply(const void* record);
  // The TarCloseService reply's line: the seconds, and the payment or the refusal.
  void LogCloseServiceReply(const void* record);
  static std::string AmountText(const void* closeServiceRecord);

  // ---- The entry and time-out actions of the states' rows (scnStateRows.cpp).
  void EnterNothing();
  void EnterResetRepeats();
  void EnterCall();
  void EnterCallHeld();
  void EnterLanguageChoice();
  void EnterWaitPin();
  void EnterWaitChoice();
  void EnterWaitNumber();
  void EnterEnterNumber();
  void EnterTariffWait();
  void EnterWaitAnswer();
  void EnterTalk();
  void EnterCloseSession();
  void EnterEnd();
  void EnterWaitRedirectList();
  void EnterRedirect();
  void TimeoutNothing();
  void TimeoutCall();
  void TimeoutCallHeld();
  void TimeoutDigitsBlocked();
  void TimeoutLanguageChoice();
  void TimeoutWaitPin();
  void TimeoutSubmitTyped();
  void TimeoutTariffReply();
  void TimeoutWaitChoice();
  void TimeoutWaitNumber();
  void TimeoutDialOut();
  void TimeoutWaitAnswer();
  void TimeoutTalk();
  void TimeoutTalkLogging();
  void TimeoutPrepareService();
  void TimeoutEnd();
  void TimeoutCloseTarSession();
  // "State=\"name\"" of the current state, the detail of the time-out lines.
  std::string StateDetail() const;
  // A prompt that timed out: played again (the state entered anew), or once
  // it was repeated RepeatCount times, the redirect or the farewell.
  // countHere: the repetition is counted here, not by the state's entry.
  void RepeatOrClose(tScenarioState state, int32_t timeoutMs, bool countHere, bool redirect);

  // ---- The end of the session (scnSessionEnd.cpp).
  // Its steps, in order; AdvanceEnd alone moves from one to the next.
  enum tEndStep : uint8_t {
    esNone,             // the session is not ending
    esCloseService,     // the billed service is closed
    esReleaseLegs,      // the out leg and the caller's leg are released
    esAwaitDial,        // a pending MakeCall's completion brings a leg to give back (the rest of the dial wait)
    esAwaitOpen,        // a pending TarOpenSession's reply brings the id to close (120 s)
    esAwaitServices,    // a pending create's grant is closed, a refused service close tried again (120 s)
    esCloseTarSession,  // the TarCloseSession reply; a refused close is tried again first
    esAwaitRest,        // the replies of closes still to come, and closes still refused
    esDone,             // the last line, the timers stopped, the session closed
  };
  // Why the session ends: its own close, or the call handed to another
  // scenario (taken, or failed for want of a tariff session). A handed-over
  // call keeps its caller's leg and its tariff session, and the end writes no
  // last line; what is outstanding is awaited all the same.
  enum tEndKind : uint8_t { ekClose, ekHandedOver, ekRedirectFailed };
  void HandOver(bool taken);
  // The one TarCloseSession of the session: the end's, or the one before a redirect.
  void SendTarCloseSession(tScenarioState waitState, int32_t waitMs);
  bool Ending() const { return fEnd.step != esNone; }
  void AdvanceEnd();
  bool EndStepOver(tEndStep step) const;
  void StartEndStep(tEndStep step);
  // A create or a retried service close still to answer: both come before the tariff session's close.
  bool ServiceRepliesAwaited() const;
  void ArmEndDeadline();
  // What is left of the end's 120 s from its first TarCloseSession (120 s before it).
  int32_t EndWaitLeft() const;
  // The state timer of the end ran out: what it waited for is given up.
  void EndWaitOver();
  // While the end waits for a pending dial, the state timer is the rest of the dial wait.
  bool EndOwnsStateTimer() const;
  int32_t DialWaitLeft() const;
  void DialWaitOver();
  // A close the host refused: sent again up to three times, after a pause on
  // a timer of its own or, when the host refuses that timer, at the session's
  // next tick.
  struct tCloseRetry {
    int32_t code = 0;
    int32_t timer = 0;  // 0: none, it goes at the next tick
    int32_t tries = 0;
    uint32_t attempt = 0;  // the dial attempt whose close it is
    bool due = false;      // to be sent now
    std::vector<uint8_t> record;
  };
  // How a refused close is tried again: after its pause; once more at once
  // and then given up (the host closed the session); every try at once (the
  // host shuts down and may finalize right after).
  enum tRetryMode : uint8_t { rmPause, rmLastTry, rmAtOnce };
  bool CloseRetryPending(int32_t code) const;
  void ScheduleCloseRetry(int32_t code, const void* record, uint32_t attempt);
  void PauseRetry(tCloseRetry retry);
  bool OnRetryTimer(int32_t timerId);
  void RetryOnTick();
  void RetryNow(tRetryMode mode);
  void RunDueRetries();
  // One more try; false: refused again (its line written).
  bool SendCloseAgain(tCloseRetry& retry);
  void CloseNotDelivered(const tCloseRetry& retry);
  static int64_t RetriedService(const tCloseRetry& retry);
  std::string GetAon();
  int32_t GetMaratory();
  void PushTypeAhead(char ch);
  void ClearTypeAhead();
  // The digits of the call as the log and the tariff service see them: every
  // digit before the PIN was accepted is a star.
  std::string MaskedDigits() const;
  bool PlayEvent(tVoiceEvent event, tPlayMode mode);
  void SendDebugData();
  // The debug text's lines, built straight into one string: the base lines,
  // then State, PIN (masked), CURNUMBER, CALL_NODE, OUT_NODE; an empty value
  // leaves its line out. Called with fDebugLock held.
  std::string DebugText() const;
  // The same appended to text, whose own lines begin at `start`.
  void AppendDebugText(std::string& text, std::size_t start) const;
  // The lines after the base ones: State, PIN, CURNUMBER, CALL_NODE, OUT_NODE.
  void AppendOwnDebugLines(std::string& text, std::size_t start) const;
  // One processing-log line; its texts are rows of scenario/scnLogTexts.h.
  void LogEvent(tLogText event, tLogPart detail = {}, tLogPart outcome = {}, tLogPart args = {}, tLogPart comment = {});
  // A line that is only its event, a format of the table with these values in it.
  template <class... Values>
  void LogFormattedEvent(tLogText format, Values... values) {
    WriteLogLine(LogFormat(format, values...), {}, {}, {}, {});
  }
  // A line that begins with a tariff request's name, as its row in the
  // tariff table gives it.
  void LogTariffEvent(int32_t request, tLogPart detail, tLogPart outcome, tLogPart args = {}, tLogPart comment = {});
  void LogReplyOk(uint32_t procTime, int32_t request, tLogPart detail, tLogPart args);
  void LogReplyOk(uint32_t procTime, tLogText event, tLogPart detail, tLogPart args);
  void LogReplyFail(uint32_t procTime, int32_t request, int32_t code, tLogPart detail);
  // The line itself, "[prefix] event(detail)->outcome(args) //comment", of
  // whatever texts it is given (a tariff request's name from its row).
  void WriteLogLine(std::string_view event, std::string_view detail, std::string_view outcome, std::string_view args,
                    std::string_view comment);
  // The prefix of every processing-log line (Node, Ses, tarID, svcID,
  // outNode) into out, which has room for kLogPrefixRoom; returns its length.
  static constexpr std::size_t kLogPrefixRoom = 160;
  std::size_t WriteLogPrefix(char* out) const;
  // What the prefix shows, in its order (Node, Ses, tarID, svcID, outNode):
  // bit i of `shown` says whether part i is there; a part left out is 0.
  struct tLogPrefixParts {
    static constexpr std::size_t kParts = 5;
    std::array<int64_t, kParts> value{};
    uint32_t shown = 0;
    bool operator==(const tLogPrefixParts&) const = default;
    void Show(std::size_t part, int64_t v) {
      value[part] = v;
      shown |= 1u << part;
    }
    bool Shown(std::size_t part) const { return (shown >> part & 1u) != 0; }
  };
  tLogPrefixParts LogPrefixParts() const;
  // The prefix as last written and the parts it shows: most lines of a call
  // have the same, so it is written again only when a part changed.
  struct tKeptLogPrefix {
    tLogPrefixParts parts;
    std::size_t size = 0;
    char text[kLogPrefixRoom];
  };
  std::string_view KeptLogPrefix();
  // Changes fields that the debug text shows, under the debug lock.
  void SetCallNode(int32_t node);
  void SetOutNode(int32_t node);
  void SetPin(const std::string& pin);

 protected:
  // The test build's probe scenario sets and reads the session's state
  // through these, never through a field.
  tScenarioState CurrentState() const { return fState; }
  int32_t StateTimerId() const { return fStateTimer; }
  const std::string& TypedAhead() const { return fDigits.typeAhead; }
  void SetTypedAhead(const std::string& keys) { fDigits.typeAhead = keys; }
  const std::string& CurrentNumber() const { return fNumber; }
  void SetLastNumber(const std::string& number) { fLastNumber = number; }
  void SetServiceOpen(bool open) { fAttempt.serviceOpen = open; }

 private:
  // ---- Fields, in declared order.
  // The digits of the call: every key as its code, where the accepted PIN
  // ended, and the keys typed ahead that wait for a state to take them.
  struct tDigits {
    std::string log;
    // The digits of the log from this one on came after the PIN was accepted
    // and show in clear; all before it are stars.
    std::size_t clearFrom = std::string::npos;
    std::string typeAhead;
    // The last number typed for the caller by a redial is being replayed.
    bool redialing = false;
  };
  // The redirect list the host gave, and whether it took a Redirect.
  struct tRedirectTargets {
    std::vector<int32_t> nodes;
    std::vector<int32_t> values;
    // The host took at least one of the Redirects sent: only then can a
    // confirmation say that another scenario has the call.
    bool taken = false;
  };
  // Where the end of the session is, and what it still tries again.
  struct tSessionEnd {
    tEndStep step = esNone;
    tEndKind kind = ekClose;
    std::vector<tCloseRetry> retries;
    tRetryMode retryMode = rmPause;
    int64_t deadlineMs = 0;  // the first TarCloseSession of the end + 120 s (ms of the clock; 0: none yet)
  };
  tAutoVoiceHolder fVoices;
  tScenarioSettings fSettings;
  tScenarioState fState = ssCall;
  int32_t fTickTimer = 0;
  int32_t fStateTimer = 0;
  int64_t fStateDueMs = 0;  // a wait whose timer the host refused falls due then (ms of the clock; 0: none)
  int32_t fHoldTimer = 0;
  int32_t fHoldTicks = 0;
  tDigits fDigits;
  int32_t fCallNode = -1;
  int32_t fStarInterval = 2;
  int32_t fCallPhase = cpWaitCall;
  int32_t fRepeats = 0;
  std::string fPin;
  int32_t fPinErrors = 0;
  tDialAttempt fAttempt{*this};  // the one under way, or the last
  tPendingDials fDials;
  std::string fNumber;
  std::string fLastNumber;
  std::string fServiceText;
  std::string fCallerNumber;
  std::string fSecondNumber;
  tRedirectTargets fRedirect;
  bool fPlayGoodbye = true;
  tSessionEnd fEnd;
  tPendingReplies fPendingReplies;
  std::optional<int64_t> fLineService;  // see tLineAbout
  tKeptLogPrefix fKeptLogPrefix;
  // The last debug-text record sent, kept for its room and its base lines,
  // which end at fDebugBaseEnd (0: none kept yet).
  std::string fDebugRecord;
  std::size_t fDebugBaseEnd = 0;
  // The last legs that were this session's (released, or hung up), newest last.
  std::vector<int32_t> fPastLegs;

 private:
  // fState := ssNone, so that the next GotoState runs the entry action again.
  void ForgetState();
  void MaratoryCheck();
  // The timers of the session stop and it leaves the call-hold queue.
  void StopTimersAndQueue();
  void Admission();
  // Leaves the call-hold queue under key, a few leaves at most.
  void LeaveQueue(int32_t key);
  void HoldTick();
  void StateTimeout();
  // Plays the lines of fServiceText (or of a text given) one after another.
  void PlayServiceText(const std::string& text);
  // Reads a setting through GetHostParameter; the fallback when it fails.
  int32_t Setting(tHostParameter parameter, int32_t fallback, int32_t width = 4);
  // One line for each setting whose line of the parameter text was given but
  // is not what the session uses: its key, its text and the value used.
  void LogSettingsNotRead();
  // One line when an account announcement (ACCOUNT.KIND kind) has no phrase.
  void LogEmptyAnnouncement(const std::string& kind);
};

// A tariff date-time as DD/MM/YYYY HH:MM:SS; empty outside the calendar (NaN,
// infinities, before the year 100, after 9999).
std::string TariffDateTimeText(double v);

// The processing-log line: "[prefix] event(detail)->outcome(args) //comment".
std::string FormatTraceLine(std::string_view prefix, std::string_view event, std::string_view detail,
                            std::string_view outcome, std::string_view args, std::string_view comment);
