// A host that carries many PIN calls through the plug-in in real time: one
// host thread delivers every event when it is due, the plug-in's worker
// calls the host back as a telephony host's would be, callers press keys at
// random moments. Every message goes to the export with its own sequence
// number as the message context, so each command names the event it answers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "tools/testhost/hostPlugin.h"
#include "threadClock.h"

namespace lat {

struct LoadConfig {
  std::string pluginPath;
  int calls = 1000;
  double talkShare = 0.5;                    // the rest stay in the dialogue
  int itemMs = 500;                          // length of one voice item
  int ringMs = 2000;                         // the called party answers after this
  int digitGapMs = 200;                      // between the keys of one entry
  int thinkMinMs = 200, thinkMaxMs = 1500;   // a caller's pause after a prompt
  int pressMinMs = 1000, pressMaxMs = 5000;  // between keys of a caller in the dialogue
  int arrivalMs = 5000;                      // the calls arrive spread over this time
  unsigned seed = 1;
  bool tickMarkers = true;
};

// Marker: a timer event for a timer nobody started, sent right after each
// talk tick; the scenario answers it at once (it kills the stray timer), so
// it shows when the silent tick before it had been handled.
enum class Kind : uint8_t { CallDetected, Digit, Held, Timer, TalkTick, Line, Marker, Count };
const char* KindName(Kind k);

// One message handed to the export, by sequence number.
struct Sent {
  int64_t submitNs;  // just before the export was called
  int64_t dueNs;     // when the host meant to deliver it
  Kind kind;
};
// The first command sent while the worker handled a message.
struct Answered {
  int32_t context;
  int64_t atNs;
};

int64_t NowNs();

// The host's one lock: held for a few table updates at a time, so waiting
// means spinning, not a trip through the operating system (which under Wine
// would cost the worker a server round trip on every command).
class SpinLock {
 public:
  void lock() {
    for (int spins = 0; fHeld.exchange(true, std::memory_order_acquire); ++spins)
      if (spins > 64) std::this_thread::yield();
  }
  void unlock() { fHeld.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> fHeld{false};
};

class Host {
 public:
  explicit Host(LoadConfig config);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  bool Ok() const { return fPlugin && fPlugin->Ok(); }
  std::vector<std::string> Problems() const;

  void Start();
  // Every talker talks and every dialogue caller has got past his PIN.
  bool WaitReady(int64_t timeoutMs);
  // Messages from here on are measured, until EndWindow.
  void BeginWindow();
  void EndWindow();
  // Holds back every event from now on, the sessions left open: the
  // plug-in idles.
  void Pause() { fPaused = true; }
  // Stops delivering and shuts the plug-in down.
  void Stop();
  // Processor seconds so far of the host's delivering thread and of the
  // plug-in's worker (the thread its callbacks with a message come on); 0
  // before that thread was seen.
  double HostThreadSeconds() const { return fHostClock.Seconds(); }
  double WorkerSeconds() const { return fWorkerClock.Seconds(); }
  // Time stamp counter ticks spent in this host's callback (its own share of
  // the worker's time) so far, and the counter now.
  uint64_t CallbackTicks() const { return fCallbackTicks.load(std::memory_order_relaxed); }
  static uint64_t Ticks();
  uint32_t QueueLength();

  // Valid after Stop.
  const std::vector<Sent>& SentLog() const { return fSent; }  // index = sequence - WindowFirst()
  const std::vector<Answered>& Answers() const { return fAnswers; }
  const std::vector<int64_t>& OpenTimes() const { return fOpenNs; }  // of every autoOpenSession
  int32_t WindowFirst() const { return fWindowFirst.load(); }
  int32_t WindowEnd() const { return fWindowEnd.load(); }
  long Commands() const { return fCommands.load(); }
  int Talking() const { return fTalking.load(); }
  int InDialogue() const { return fInDialogue.load(); }
  int Closed() const { return fClosed.load(); }

 private:
  enum class Act : uint8_t {
    Arrive,
    Digit,
    Held,
    Timer,
    PromptEnd,
    MakeCallDone,
    Dialing,
    OutAnswer,
    Connection,
    RandomKey
  };
  struct Action {
    int64_t due;
    uint64_t order;
    Act act;
    int32_t a, b;
    uint32_t c;
    bool operator<(const Action& o) const { return due != o.due ? due > o.due : order > o.order; }
  };
  struct Node {
    int32_t call = -1;
    bool out = false;
    bool released = false;
    int32_t peer = -1;
    int64_t playEnd = 0;
    uint32_t playSeq = 0;
  };
  struct Call {
    int32_t session = 0;
    bool talker = false;
    bool talking = false;
    bool settled = false;  // done with the steps that bring it where it stays
    bool queued = false;
    std::size_t step = 0;
    int32_t serviceId = 0;
    uint8_t makeCall[172] = {};
  };
  struct Timer {
    int32_t call;
    uint32_t interval;
    bool periodic;
    int64_t due;
  };
  // A message ready for the export.
  struct Delivery {
    int32_t session = 0;
    int32_t code = 0;
    int64_t due = 0;
    Kind kind = Kind::Line;
    int32_t openCall = -1;  // open this call's session first
    uint8_t record[172] = {};
  };

  static int32_t HOST_STDCALL Callback(uint32_t handle, int32_t session, int32_t code, void* record, int32_t context,
                                       int32_t tag, int32_t* errOut);
  int32_t OnCommand(int32_t session, int32_t code, void* record, int32_t* errOut);
  int32_t OnTariff(Call& call, int32_t code, void* record);
  void Schedule(int64_t due, Act act, int32_t a, int32_t b = 0, uint32_t c = 0);  // fModel held
  bool Prepare(const Action& action, Delivery& d);                                // fModel held
  void Press(int32_t call, const std::string& digits, int64_t at);                // fModel held
  void Settle(Call& call, int32_t index);                                         // fModel held
  void HostLoop();
  void Submit(Delivery& d);
  Node* NodeOf(int32_t id);
  int64_t Think(int minMs, int maxMs);

  LoadConfig fConfig;
  std::unique_ptr<host::Plugin> fPlugin;
  SpinLock fModel;
  std::vector<Action> fQueue;  // a heap by due time
  uint64_t fOrder = 0;
  std::vector<Call> fCalls;
  std::vector<Node> fNodes;
  std::unordered_map<int32_t, Timer> fTimers;
  int32_t fNextTimer = 1;
  int32_t fNextService = 0x500;
  std::mt19937 fRandom;
  std::thread fThread;
  bool fStop = false;
  bool fStarted = false;

  // Host thread only.
  int32_t fSeq = 0;
  std::vector<Sent> fSent;
  std::vector<int64_t> fOpenNs;
  std::atomic<bool> fWindowWanted{false}, fWindowOver{false};
  std::atomic<int32_t> fWindowFirst{0}, fWindowEnd{0};
  // Worker only: contexts arrive in increasing order, one worker in queue order.
  int32_t fLastContext = 0;
  std::vector<Answered> fAnswers;

  std::atomic<bool> fPaused{false};
  std::atomic<uint64_t> fCallbackTicks{0};  // written by the worker only
  ThreadClock fHostClock, fWorkerClock;
  std::atomic<long> fCommands{0};
  std::atomic<int> fTalking{0}, fInDialogue{0}, fClosed{0};
};

}  // namespace lat
