// The host emulator: the other side of every command and event, a model of
// call legs and callers, timers, numbered parameters, the call-hold queue,
// redirect between sessions and a tariff service, in virtual or real time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/testhost/hostPlugin.h"
#include "platform/scnAffinity.h"
#include "tools/testhost/hostText.h"
#include "tools/testhost/hostProbe.h"
#include "tools/wire/wireRecords.h"
#include "hsRecordView.h"
#include "hsAgenda.h"
#include "hsHostChecks.h"
#include "hsHostConfig.h"
#include "hsHostLock.h"
#include "hsModel.h"
#include "hsOutOfTurn.h"
#include "hsTariff.h"

namespace hs {

// A service as an operator reconciles it with his billing: who called, the
// number, what the tariff service granted and billed, and how the dial
// attempt ended as the host saw it.
struct CallRecord {
  int32_t service = 0;
  std::string caller, from, number;  // the caller's name in the script, his number, the number dialled
  int32_t grantedSeconds = 0, billedSeconds = 0;
  int64_t payment = 0;      // 1/10000 units
  int64_t talkSeconds = 0;  // from the called party's answer to the end of the leg, begun seconds
  std::string endReason;  // "answered", "busy", "no answer", "no free line", "bad number", "line error", "not dialled"
};

class Host {
 public:
  explicit Host(HostConfig config);
  ~Host();
  bool Ok() const { return fProblems.empty(); }
  const std::vector<std::string>& Problems() const { return fProblems; }
  TariffService& Tariff() { return fTariff; }

  // A caller: a call arriving from a number into a new session.
  // arrives false: the session is opened and no call is detected in it.
  int OpenCall(const std::string& name, const std::string& from, const std::string& scenario, const std::string& params,
               int32_t sessionNumber = 0, bool arrives = true);
  void Press(const std::string& name, const std::string& digits);
  void HangUp(const std::string& name);
  void SendEvent(const std::string& name, int32_t code, Bytes record);
  void CloseSession(const std::string& name);  // the host closes the session (0x10010001)
  // Out of turn (keepReplies on): a tariff reply of `request` repeated,
  // unasked with the session's own ids, or naming ids it does not hold; a
  // MakeCall completion repeated, naming the session's current out leg, or a
  // leg the host seizes for it unasked; a redirect arrival, confirmation or
  // list ("arrival", "confirm", "list") outside a redirect.
  void SendReply(const std::string& name, int32_t request, OutOfTurn how);
  void SendCompletion(const std::string& name, OutOfTurn how);
  void SendRedirectEvent(const std::string& name, const std::string& kind);
  // Runs `action` when a prompt played to the caller has ended: each waiting
  // action takes the next prompt end, in the order they were given.
  void AfterPrompt(const std::string& name, std::function<void()> action);
  // The session's debug text as autoGetSessionInfo answers it now.
  std::string SessionInfo(const std::string& name);
  // A scenario's default parameter text.
  std::string ScenarioDefaults(const std::string& scenario);
  // Puts a text into the output, under the time it was taken.
  void Show(const std::string& title, const std::string& text);
  const std::vector<std::string>& Shown() const { return fShown; }

  // Runs until virtual (or real) time `untilMs` from the start.
  void RunUntil(int64_t untilMs);
  // Schedules an action at a time from the start. An action without a
  // session may read anything: the plug-in answers everything before it runs.
  void At(int64_t ms, std::function<void()> action);
  // An action that concerns only the caller's session.
  void AtFor(const std::string& name, int64_t ms, std::function<void()> action);
  int64_t Now() const { return fNow; }
  void Finish();  // shutdown broadcast, then autoFinalize

  // What was collected.
  struct LogLine {
    int64_t ms;
    int32_t session;
    std::string text;  // UTF-8
  };
  // Log lines arrive in the plug-in's code page and are converted when read.
  const std::vector<LogLine>& Log() const;
  // The log as the script's output shows it, one line each
  // ("  HH:MM:SS.mmm [session] text"), added to `out`.
  // With `full`: `out` is handed to it, to be emptied, whenever it holds
  // about kLogBlock bytes, so that a large log is never whole in memory twice.
  void AppendLog(std::string& out, int64_t startMs, const std::function<void(std::string&)>& full = {}) const;
  const std::vector<std::string>& Trace() const { return fTrace; }
  std::vector<std::string> Heard(const std::string& name) const;
  std::string HeardText(const std::string& name) const;
  bool Ended(const std::string& name) const;
  std::string DebugText(const std::string& name) const;
  int32_t SessionOf(const std::string& name) const;
  // The billing summary, then the statistics of the run's calls.
  std::string Summary() const;
  // One record per service the tariff service granted, in the order granted.
  std::vector<CallRecord> CallRecords() const;
  // Services billed for more seconds than their legs were connected, or
  // for fewer; talks with no service open.
  std::vector<std::string> BillingProblems() const;
  static constexpr int64_t kBillSlackSeconds = RunChecks::kBillSlackSeconds;
  // What every caller heard, one line per prompt, under the time it began.
  std::string HeardReport() const;
  // Every byte the host collected, for searching (log, trace, debug data).
  std::string Collected() const;
  bool Traced() const { return fTraceOn; }
  void SetTrace(bool on) { fTraceOn = on; }
  // Resources a session left behind: legs never released, timers still
  // running when the session ended. One line each.
  std::vector<std::string> Leaks() const;
  // What the test build's probe scenario answered to each operation it ran.
  struct ProbeResult {
    int32_t result, error, out1, out2;
  };
  std::vector<ProbeResult> ProbeResults(const std::string& name) const;
  // About how many heap bytes the host's model of the calls holds now.
  std::size_t ApproxBytes() const;

 private:
  using Node = model::Node;
  using SessionState = model::SessionState;
  using Redirect = model::Redirect;
  using Timer = model::Timer;
  // What the plug-in's answer to an event schedules belongs to the window
  // that delivered the event (see Agenda), so the order does not depend on
  // when the host waits for the plug-in. Most actions deliver one event,
  // fire one timer or end one prompt: those carry their data here, without
  // a closure.
  enum class Does : uint8_t { Run, Deliver, FireTimer, PlayEnd };
  struct Scheduled {
    int32_t session = 0;  // kEverySession: may depend on any session's answers
    Does does = Does::Run;
    uint8_t playMode = 0;  // PlayEnd: the prompt's mode
    int32_t code = 0;      // Deliver: the event; FireTimer: the timer; PlayEnd: the leg
    // FireTimer: the timer itself. A killed timer's firing never runs (see
    // DropFiring), so this is never left dangling.
    Timer* timer = nullptr;
    uint64_t playSeq = 0;  // PlayEnd: the leg's prompt count when it began
    // Deliver, PlayEnd: the entry of its session's number, found when it
    // was scheduled (entries are never erased), so that the step does not
    // search for it again when it is due; null: looked up then.
    SessionState* state = nullptr;
    Bytes record;
    std::function<void()> action;
  };
  using Step = Agenda<Scheduled>::Entry;
  static Step Item(int64_t ms, int32_t session, Does does, int32_t code = 0, Bytes&& record = {}) {
    Step s{ms, 0, 0, Scheduled{session, does, 0, code, nullptr, 0, nullptr, std::move(record), {}}};
    return s;
  }
  // The same, with the entry of its session (fLock held).
  Step ItemOf(int64_t ms, int32_t session, Does does, int32_t code = 0, Bytes&& record = {}) {
    Step s = Item(ms, session, does, code, std::move(record));
    if (auto it = fSessions.find(session); it != fSessions.end()) s.what.state = &it->second;
    return s;
  }
  static constexpr int32_t kEverySession = INT32_MIN;
  // An event waiting to go to the plug-in. An event given while events of
  // its session still wait was given without knowing their answers: it
  // counts only if none of them closed the session (`checkOpen`), and its
  // trace line (`traceLine` in its window) goes if one did.
  struct Outgoing {
    int32_t session, code;
    Bytes record;
    int window;  // its index among the agenda's windows
    bool checkOpen = false;
    int traceLine = -1;
  };

  static int32_t HOST_STDCALL Callback(uint32_t handle, int32_t session, int32_t code, void* record, int32_t ctx,
                                       int32_t tag, int32_t* errOut);
  int32_t OnCommand(int32_t session, int32_t code, const RecordView& record, int32_t* errOut);
  // One handler per command family.
  int32_t OnSystemCommand(int32_t session, int32_t code, const RecordView& record, int32_t* errOut);
  int32_t OnTimerCommand(int32_t session, int32_t code, const RecordView& record, int32_t* errOut);
  int32_t OnLineCommand(int32_t session, int32_t code, const RecordView& record, int32_t* errOut);
  int32_t OnLegCommand(int32_t session, int32_t code, const RecordView& record);
  int32_t OnHold(int32_t session, const RecordView& record);
  int32_t OnPlayVoice(const RecordView& record);
  int32_t OnConnect(int32_t session, const RecordView& record);
  int32_t OnMakeCall(int32_t session, int32_t code, const RecordView& record, int32_t* errOut);
  int32_t OnQueueCommand(int32_t session, int32_t code, const RecordView& record, int32_t* errOut);
  int32_t OnRedirectCommand(int32_t session, int32_t code, const RecordView& record, int32_t* errOut);
  int32_t OnTariff(int32_t session, int32_t code, const RecordView& record, int32_t* errOut);
  void Deliver(int32_t session, int32_t code, Bytes&& record, bool checkOpen = false);
  // The same, with the session's entry already found (null: none).
  void DeliverTo(SessionState* state, int32_t session, int32_t code, Bytes&& record, bool checkOpen);
  void DeliverLater(int64_t delayMs, int32_t session, int32_t code, Bytes&& record);
  void Schedule(int64_t ms, int32_t session, std::function<void()> action);  // fLock held
  AgendaKey Schedule(Step&& s);                                              // fLock held, ms and session set
  void DropFiring(const Timer& t);  // fLock held: its next firing, if one is due, will not run
  void SetClock();
  void WaitIdle();
  // Hands the waiting events to the plug-in and waits for its answers.
  void Flush();
  // Hands the waiting events to the plug-in without waiting (fLock held by `hold`).
  void HandOver(std::unique_lock<HostLock>& hold);
  bool Unanswered() const { return !fHandOff.outbox.empty() || !fHandOff.answering.empty(); }
  bool MustFlushBefore(const Step& next) const;  // fLock held
  void CommitTrace();                            // fLock held
  void Note(const std::string& line);            // fLock held
  void SessionEnded(int32_t session);            // fLock held
  void GiveBackRedirectedLegs(int32_t session);  // fLock held: the legs it held without taking the call
  void EraseTimer(std::unordered_map<int32_t, Timer>::iterator t);
  void ScheduleTimer(Timer& t, int32_t id);  // its next firing
  bool Waiting(int32_t session) const;       // fLock held: events of it wait for the plug-in's answers
  std::string Words(const std::vector<uint16_t>& items) const;
  void StartOutgoing(int32_t session, int32_t outNode, Bytes record);
  void LegWithoutSession(int32_t code, const Bytes& record);  // fLock held: an event its session did not get
  Node* FindNode(int32_t id);
  std::map<int32_t, int> fMakeCallsOutstanding;  // per session, while replies are kept: MakeCalls not yet completed
  void RememberWhenDelivered(int64_t afterMs, int32_t session, int32_t code, const Bytes& record);
  void RememberReply(int32_t session, int32_t code, const Bytes& record);  // fLock held
  const Bytes* LastReply(int32_t session, int32_t code) const;             // fLock held
  int32_t CurrentOutLeg(int32_t session) const;                            // fLock held; -1: none
  void FireTimer(int32_t id, Timer& timer);
  void EndPlay(int32_t leg, uint64_t seq, uint8_t mode);

  HostConfig fConfig;
  // Before the plug-in: its worker is created on the processor held, and
  // has ended when the processor is given back.
  std::unique_ptr<platform::OneProcessor> fProcessor;
  std::unique_ptr<host::Plugin> fPlugin;
  std::vector<std::string> fProblems;
  TariffService fTariff;

  mutable HostLock fLock;
  // Only a host in real time sleeps until the next action (made only then:
  // a thread checker takes a condition never waited on for a fault).
  std::unique_ptr<std::condition_variable_any> fWake;
  // The actions of the run, and the windows since the last wait for the plug-in.
  Agenda<Scheduled> fAgenda;
  // The hand-off to the plug-in (hsHandOff.cpp): the events waiting for it,
  // those in its hands, and how the host waits for its answers.
  struct HandOff {
    void(HOST_STDCALL* setClock)(int32_t, int32_t, uint32_t) = nullptr;
    int32_t(HOST_STDCALL* waitIdle)(uint32_t) = nullptr;
    bool onHostThread = false;  // the plug-in took HostConfig::onHostThread
    // About 20 µs of asking whether the worker is idle before the host
    // sleeps until it is; on one processor the worker runs only once the host
    // sleeps, so it does at once.
    int asksBeforeSleeping = 30;
    std::vector<Outgoing> outbox;
    uint64_t round = 1;  // counts the host's waits for the plug-in (see SessionState::waitingRound)
    uint64_t outboxFirstWindow = UINT64_MAX;  // the oldest window with an event unanswered
    bool flushing = false;
    // While flushing: the events in the plug-in's hands. Each goes with its
    // index + 1 as the message context, which the plug-in's commands carry
    // back, so a command is traced under the event it answers.
    std::vector<Outgoing> answering;
    std::vector<std::pair<int32_t, std::size_t>>
        closedBy;          // while flushing: session, index of the event that closed it
    int64_t clockMs = -1;  // the time last given to the plug-in's clock
  } fHandOff;
  // A refused command: true from its time on, while its refusals are not used up
  // (fault refuse CODE [TIMES] [from SECONDS]).
  bool RefuseNow(int32_t code) {
    if (const auto from = fConfig.refuseFromMs.find(code); from != fConfig.refuseFromMs.end() && fNow < from->second)
      return false;
    const auto limit = fConfig.refuseTimes.find(code);
    return limit == fConfig.refuseTimes.end() || fRefusals[code]++ < limit->second;
  }
  std::map<int32_t, int32_t> fRefusals;
  // A tariff reply that fails (fault fail CODE RESULT TIMES): its result code, none when its failures are used up.
  std::optional<int32_t> FailReplyNow(int32_t code) {
    const auto f = fConfig.failReply.find(code);
    if (f == fConfig.failReply.end() || (f->second.second >= 0 && fReplyFailures[code]++ >= f->second.second))
      return std::nullopt;
    return f->second.first;
  }
  std::map<int32_t, int32_t> fReplyFailures;
  int64_t fNow = 0;
  int64_t fRealStart = 0;  // microseconds of the system's steady clock
  std::unordered_map<int32_t, SessionState> fSessions;
  std::unordered_map<std::string, int32_t> fSessionByName;
  std::unordered_map<int32_t, Node> fNodes;
  std::unordered_map<std::string, int32_t> fCallNodeOf;
  std::map<std::string, std::vector<model::Prompt>> fHeard;
  int fCallsArrived = 0;  // calls the host detected in a session it opened for them
  std::unordered_map<std::string, std::vector<std::function<void()>>> fPromptWaiters;
  std::unordered_map<int32_t, Timer> fTimers;
  std::map<int32_t, std::vector<int32_t>> fQueueMembers;  // key -> sessions, first admitted
  std::map<uint32_t, Redirect> fRedirects;                // by redirect id
  RunChecks fChecks;
  std::unordered_map<int32_t, std::map<int32_t, Bytes>> fLastReplies;  // session -> event code -> record (keepReplies)
  int32_t fNextNode = 1, fNextTimer = 1, fNextSession = 1;
  uint32_t fNextRedirect = 1;
  // The log as the plug-in sent it (Windows-1251): the lines' texts one after
  // another in blocks, and where each one lies. A large script logs hundreds
  // of thousands of short lines: a string for each cost more than its text,
  // and one string for all copied itself and doubled its room as it grew.
  static constexpr std::size_t kLogBlock = std::size_t{1} << 20;
  struct SentLogLine {
    int64_t ms;
    int32_t session;
    uint32_t block, offset, length;  // in fLogBlocks
  };
  std::string_view SentText(const SentLogLine& l) const {
    return std::string_view(fLogBlocks[l.block]).substr(l.offset, l.length);
  }
  std::vector<std::string> fLogBlocks;
  std::size_t fLogBytes = 0;  // of every block
  std::deque<SentLogLine> fLogSent;
  mutable std::vector<LogLine> fLog;  // the lines of fLogSent converted so far, by Log()
  std::vector<std::string> fTrace;
  std::vector<std::string> fShown;
  std::map<int32_t, std::vector<ProbeResult>> fProbeResults;  // by session
  bool fTraceOn = false;
  bool fFinished = false;
};

using host::AppendClockText;
using host::AppendFromCp1251;
using host::ClockText;
using host::FromCp1251;
using host::ToCp1251;
// The catalogue file: number, tab, words. A file that cannot be read gives
// none, and `read` false.
std::map<std::string, std::string> LoadCatalog(const std::string& path, bool* read = nullptr);
// The call records as CSV, a header line first, lines ended by CR LF.
void WriteCallRecordsCsv(std::ostream& out, const std::vector<CallRecord>& records);

}  // namespace hs
