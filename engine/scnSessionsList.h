// The session manager: worker thread, message queue, session table and
// scenario class table behind all exports.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "platform/scnPlatform.h"
#include "session/scnHostCallback.h"
#include "session/scnScenarioClass.h"
#include "engine/scnMessageRing.h"
#include "engine/scnQueuedMessage.h"
#include "engine/scnSessionIndex.h"

class tAutoScenarioSession;

class tAutoSessionsList {
 public:
  static tAutoSessionsList* Create();
  ~tAutoSessionsList();
  tAutoSessionsList(const tAutoSessionsList&) = delete;
  tAutoSessionsList& operator=(const tAutoSessionsList&) = delete;

  void Lock() { fLock.Enter(); }
  void Unlock() { fLock.Leave(); }

  // Returns an error code, not a result.
  int32_t RegisterScenarioClass(const tAutoScenarioClass* cls);

  int32_t OpenSession(int32_t sessionNumber, const std::string& scenarioName, const std::string& params,
                      tAutoHostCallback callback, uint32_t* outHandle, int32_t* errOut);
  int32_t SubmitMessage(int32_t sessionNumber, int32_t messageCode, const void* record, int32_t context, int32_t tag,
                        int32_t* errOut);
  int32_t GetSessionInfo(int32_t sessionNumber, char* buffer, int32_t* size, int32_t* errOut);
  int32_t GetPerformanceInfo(void* record, int32_t* errOut);
  int32_t EnumScenarios(void* entries, uint32_t* count, int32_t* errOut);

  enum class ScenarioText { Defaults, DebugData };
  int32_t GetScenarioText(ScenarioText which, const char* scenarioName, char* buffer, uint32_t* size, int32_t* errOut);

  // Nothing queued and nothing being delivered.
  bool Idle();
  // Sleeps until Idle(), at most `milliseconds`; true when it is. The worker
  // wakes the waiter when it runs out of messages (a test host's hand-off in
  // virtual time; nobody waits so in the product).
  bool WaitIdle(unsigned milliseconds);
  // A test host in virtual time may take the worker's part: from then on
  // the worker never starts, and WaitIdle delivers every queued message on
  // the calling thread, in the worker's order. False once the worker has
  // started.
  bool DeliverOnCaller();
  bool CallerDelivers() const { return fCallerDelivers.load(std::memory_order_relaxed); }

 private:
  tAutoSessionsList();
  static void WorkerBody(void* self);
  void WorkerLoop();
  // True when the session closed and is gone.
  bool Deliver(QueuedMessage& msg, tAutoScenarioSession* session);
  struct Taken {
    QueuedMessage msg;
    tAutoScenarioSession* session;  // as found when taken; null: none
  };
  // SubmitMessage under the lock; adds to `queued` each message it queues.
  int32_t Enqueue(int32_t sessionNumber, int32_t messageCode, const void* record, int32_t context, int32_t tag,
                  int32_t* errOut, int& queued);
  // Caller holds the lock.
  void RemoveSession(tAutoScenarioSession* session);
  void DestroySession(tAutoScenarioSession* session);
  // Takes up to kBatchMessages queued messages and delivers them in order;
  // `countsTaken` of their semaphore counts are already taken. Returns how
  // many it took.
  std::size_t DeliverBatch(Taken* batch, unsigned countsTaken);
  void DeliverQueued();
  // After a batch: a thread in WaitIdle is woken once nothing is left.
  void TellIdleWaiter();

  struct SessionEntry {
    int32_t number;
    tAutoScenarioSession* session;
    uint64_t instance;  // unique for the manager's life, never reused
  };
  using EntryList = std::list<SessionEntry>;

  // Caller holds the lock. First open session with that number, or null.
  tAutoScenarioSession* FindSession(int32_t sessionNumber) const;
  // The session that number finds, if it is still that instance; else null.
  tAutoScenarioSession* FindInstance(int32_t sessionNumber, uint64_t instance) const;
  const tAutoScenarioClass* FindClass(const std::string& name) const;
  void AddEntry(int32_t number, tAutoScenarioSession* session);
  void EraseEntry(EntryList::iterator it);

  platform::Thread fThread;
  std::atomic<bool> fTerminate{false};
  platform::Lock fLock;
  // Insertion order is the table's order; the index by number gives the
  // first match of that order without a scan. The host gives each open
  // session its own number, so a number shared by several entries is rare
  // and only its removal walks the list.
  struct IndexSlot {
    tAutoScenarioSession* first;
    uint64_t instance;  // the first's, here so that a message's lookup reads only this slot
    EntryList::iterator entry;
    uint32_t count;  // entries with this number
  };
  EntryList fSessions;
  uint64_t fLastInstance = 0;
  tSessionIndex<IndexSlot> fSessionIndex;
  std::vector<std::pair<std::string, const tAutoScenarioClass*>> fScenarioClasses;
  tMessageRing<QueuedMessage> fQueue;
  platform::Semaphore fQueueSignal;      // released once for each queued message, and once to stop
  std::atomic<bool> fDelivering{false};  // set under the lock when a message is taken
  // Taken off the queue by the worker and not yet being delivered: still
  // waiting, as the queue length tells the host.
  std::atomic<uint32_t> fInHand{0};
  // Set by a thread in WaitIdle, taken by the worker that wakes it.
  std::atomic<bool> fIdleWaiting{false};
  platform::Semaphore fIdleSignal;
  // Set by WaitIdle: a host waits for the answers of what it gave and gives
  // the next message then, so the worker spins for it (tWorkerSpin::HostWaits).
  // Cleared by the worker when a message did not come within that spin.
  std::atomic<bool> fHostWaits{false};
  std::atomic<bool> fCallerDelivers{false};  // see DeliverOnCaller; set before the first message
};
