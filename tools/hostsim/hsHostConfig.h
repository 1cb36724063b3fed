// How the emulated host is set up: its plug-in, its time, its parameters,
// the called parties, the tariff service's pace and the faults it injects.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace hs {

// What the called party does when the scenario dials it.
struct Callee {
  // Busy: a busy tone after dialling; Engaged: the call is refused at once as busy.
  // Flaky: the first `failures` line selections fail with an unexpected error, then it answers.
  enum Kind { Answers, Busy, Engaged, NoAnswer, NoFreeLines, BadNumber, LineError, Flaky } kind = Answers;
  int64_t ringMs = 3000;
  int64_t talkMs = -1;  // -1: stays until the scenario releases it
  int failures = 0;
};

struct HostConfig {
  std::string pluginPath;
  bool virtualTime = true;
  int32_t baseDay = 46377;             // 2026-12-21
  int64_t startMs = 10 * 3600 * 1000;  // 10:00 on that day
  int64_t itemMs = 1000;               // length of one voice item
  int64_t digitGapMs = 200;
  std::map<int32_t, std::string> textParameters;
  std::map<int32_t, int32_t> intParameters;
  int queueCapacity = 100;
  std::vector<std::pair<int32_t, int32_t>> redirectTargets;  // target, parameter
  std::map<int32_t, std::string> redirectScenario;           // target -> scenario name
  std::map<std::string, Callee> callees;                     // by dialled number; "*" for any
  bool tariffAsync = false;
  int64_t tariffDelayMs = 50;
  // Fault injection.
  std::set<int32_t> refuse;                 // command codes the host answers arFailed
  std::map<int32_t, int32_t> refuseTimes;   // of those, the ones refused only so many times, then answered
  std::map<int32_t, int64_t> refuseFromMs;  // of those, the ones answered as usual until then (ms of the run)
  bool tariffNever = false;                 // tariff requests accepted, never answered
  int64_t tariffLateMs = 0;                 // extra delay of every tariff reply
  std::map<int32_t, int64_t> delay;         // command code -> completion (and, for MakeCall, the line) so much later
  int64_t tariffStopMs = -1;                // from then on tariff requests are accepted and never answered
  bool makeCallAtOnce = false;  // MakeCall answered at once with a leg: arOk, or arFailed with the error below
  int32_t makeCallAtOnceError = 0;
  // Tariff request code -> the result code its reply fails with, and how many times (-1: every time).
  std::map<int32_t, std::pair<int32_t, int32_t>> failReply;
  // In virtual time: every event due at one instant goes to the plug-in
  // before the host waits once for its answers; off, the host waits after
  // every action. Both give the same run.
  bool batchDelivery = true;
  // Off, the log lines, the prompts heard and the debug texts are taken and
  // checked but not kept (a run at scale that reports none of them).
  bool keepRecords = true;
  // In virtual time: the host and the plug-in's worker stay on one
  // processor for the host's life (see platform/scnAffinity.h), the
  // `processor`-th of those the process may use, or the one it runs on when
  // negative. Batch delivery is fastest so; message by message is not.
  bool oneProcessor = false;
  int processor = -1;
  // In virtual time: the host's thread delivers the events it gave, when it
  // waits for the plug-in's answers, and the plug-in's worker never starts
  // (the test build's hook). Nothing then waits for another thread, so a
  // busy machine slows a run only by the share of a processor it leaves.
  bool onHostThread = false;
  std::map<std::string, std::string> catalog;  // voice item number text -> words
  // The last tariff reply and MakeCall completion of each session are kept,
  // for a script that sends them again out of turn.
  bool keepReplies = false;
  // The trace names the service of every service request and reply.
  bool traceIds = false;
};

}  // namespace hs
