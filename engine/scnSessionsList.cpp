#include "engine/scnSessionsList.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/scnRecord.h"
#include "core/scnText1251.h"
#include "core/scnWire.h"
#include "engine/scnWorkerSpin.h"
#include "session/scnSession.h"

namespace {
constexpr int32_t kShutdownBroadcast = 0x1001000C;
constexpr unsigned kWaitMs = 20;
// At most this many messages taken under one hold of the lock.
constexpr std::size_t kBatchMessages = 16;
// A scenario class entry: its size, the name with its terminator, a
// reserved field.
constexpr uint32_t kScenarioEntrySize = 262, kScenarioEntryName = 4, kScenarioEntryReserved = 258;
constexpr std::size_t kScenarioNameChars = 253;
}  // namespace

tAutoSessionsList::tAutoSessionsList() : fThread(&tAutoSessionsList::WorkerBody, this) {}

tAutoSessionsList* tAutoSessionsList::Create() { return new tAutoSessionsList(); }

tAutoSessionsList::~tAutoSessionsList() {
  fTerminate = true;
  fQueueSignal.Release();  // a sleeping worker sees the request now, not after its wait
  fThread.Resume();
  fThread.Join();
  {
    platform::LockGuard hold(fLock);
    while (!fSessions.empty()) {
      tAutoScenarioSession* s = fSessions.front().session;
      EraseEntry(fSessions.begin());
      s->DetachFromHost();
      DestroySession(s);
    }
    fScenarioClasses.clear();
    while (!fQueue.empty()) {
      FreeRecord(fQueue.front().heap);
      fQueue.pop_front();
    }
  }
}

void tAutoSessionsList::WorkerBody(void* self) { static_cast<tAutoSessionsList*>(self)->WorkerLoop(); }

void tAutoSessionsList::WorkerLoop() {
  tWorkerSpin spin;
  // Messages are taken a few at a time: one hold of the lock, and one touch
  // of the counts the host threads also write, for all of them.
  Taken batch[kBatchMessages];
  bool delivered = false;
  while (!fTerminate.load(std::memory_order_acquire)) {
    unsigned spun = 0;
    // Only right after a batch: a worker woken by its time-out does not spin.
    const bool hostWaits = delivered && fHostWaits.load(std::memory_order_relaxed);
    if (hostWaits) spin.HostWaits();
    delivered = fQueueSignal.Wait(kWaitMs, spin.SpinUs(), &spun);
    // A host that let the spin run out is not waiting on every answer now;
    // its next WaitIdle says so again.
    if (hostWaits && (!delivered || spun == platform::Semaphore::kSlept))
      fHostWaits.store(false, std::memory_order_relaxed);
    if (!delivered) {
      spin.NoneCame();
      continue;
    }
    if (spun == platform::Semaphore::kSlept) spin.Slept();
    else spin.Came(spun);
    if (fTerminate.load(std::memory_order_acquire)) break;
    DeliverBatch(batch, 1);
    if (fIdleWaiting.load(std::memory_order_seq_cst)) TellIdleWaiter();
  }
}

std::size_t tAutoSessionsList::DeliverBatch(Taken* batch, unsigned countsTaken) {
  std::size_t taken = 0;
  {
    platform::LockGuard hold(fLock);
    for (; taken < kBatchMessages && !fQueue.empty(); ++taken) {
      batch[taken].msg = fQueue.front();
      fQueue.pop_front();
      batch[taken].session = FindInstance(batch[taken].msg.sessionNumber, batch[taken].msg.instance);
    }
    if (taken > 0) fDelivering = true;
    fInHand.store(static_cast<uint32_t>(taken), std::memory_order_relaxed);
  }
  // The worker's wait took the count of the first; those of the others may
  // not be released yet, and then wake the worker once more for nothing.
  if (taken > countsTaken) fQueueSignal.TakeUpTo(static_cast<unsigned>(taken - countsTaken));
  for (std::size_t k = 0; k < taken; ++k) {
    fInHand.store(static_cast<uint32_t>(taken - k - 1), std::memory_order_relaxed);
    tAutoScenarioSession* session = batch[k].session;
    if (session != nullptr && !fTerminate.load(std::memory_order_acquire) && Deliver(batch[k].msg, session)) {
      // It closed: the messages behind it were for the session it was.
      for (std::size_t later = k + 1; later < taken; ++later)
        if (batch[later].session == session) batch[later].session = nullptr;
    }
    if (batch[k].msg.heap != nullptr) FreeRecord(batch[k].msg.heap);
  }
  fDelivering.store(false, std::memory_order_seq_cst);
  return taken;
}

bool tAutoSessionsList::DeliverOnCaller() {
  platform::LockGuard hold(fLock);
  if (!fThread.Suspended()) return fCallerDelivers;
  fCallerDelivers = true;
  return true;
}

void tAutoSessionsList::DeliverQueued() {
  Taken batch[kBatchMessages];
  while (DeliverBatch(batch, 0) > 0) {
  }
}

void tAutoSessionsList::TellIdleWaiter() {
  {
    platform::LockGuard hold(fLock);
    if (!fQueue.empty()) return;  // the next batch tells it
  }
  if (fIdleWaiting.exchange(false, std::memory_order_seq_cst)) fIdleSignal.Release();
}

bool tAutoSessionsList::Deliver(QueuedMessage& msg, tAutoScenarioSession* session) {
  try {
    if (session->DeliverMessage(msg.messageCode, msg.Record(), msg.context, msg.tag)) {
      {
        platform::LockGuard hold(fLock);
        RemoveSession(session);
      }
      DestroySession(session);
      return true;
    }
  } catch (...) {
    // A faulty handler must not stop the worker; the session stays open.
  }
  return false;
}

void tAutoSessionsList::DestroySession(tAutoScenarioSession* session) {
  try {
    session->Close();
  } catch (...) {
  }
  try {
    delete session;
  } catch (...) {
  }
}

tAutoScenarioSession* tAutoSessionsList::FindSession(int32_t sessionNumber) const {
  const IndexSlot* slot = fSessionIndex.Find(sessionNumber);
  return slot == nullptr ? nullptr : slot->first;
}

tAutoScenarioSession* tAutoSessionsList::FindInstance(int32_t sessionNumber, uint64_t instance) const {
  const IndexSlot* slot = fSessionIndex.Find(sessionNumber);
  return slot != nullptr && slot->instance == instance ? slot->first : nullptr;
}

void tAutoSessionsList::AddEntry(int32_t number, tAutoScenarioSession* session) {
  fSessions.push_back({number, session, ++fLastInstance});
  try {
    bool added = false;
    IndexSlot& slot = fSessionIndex.FindOrAdd(number, added);
    if (added) slot = IndexSlot{session, fLastInstance, std::prev(fSessions.end()), 1};
    else ++slot.count;
  } catch (...) {
    // The index could not grow: the session is not added, and its open
    // destroys it, so no entry may be left pointing at it.
    fSessions.pop_back();
    throw;
  }
}

void tAutoSessionsList::EraseEntry(EntryList::iterator it) {
  if (IndexSlot* slot = fSessionIndex.Find(it->number)) {
    if (--slot->count == 0) {
      fSessionIndex.Erase(it->number);
    } else if (slot->entry == it) {
      // The next entry with this number in table order becomes the first.
      auto next = std::next(it);
      while (next->number != it->number) ++next;
      slot->entry = next;
      slot->first = next->session;
      slot->instance = next->instance;
    }
  }
  fSessions.erase(it);
}

void tAutoSessionsList::RemoveSession(tAutoScenarioSession* session) {
  IndexSlot* slot = fSessionIndex.Find(session->SessionNumber());
  if (slot == nullptr) return;
  for (auto it = slot->entry; it != fSessions.end(); ++it)
    if (it->session == session) {
      EraseEntry(it);
      return;
    }
}

const tAutoScenarioClass* tAutoSessionsList::FindClass(const std::string& name) const {
  for (const auto& [key, cls] : fScenarioClasses)
    if (text1251::SameText(key, name)) return cls;
  return nullptr;
}

int32_t tAutoSessionsList::RegisterScenarioClass(const tAutoScenarioClass* cls) {
  platform::LockGuard hold(fLock);
  if (cls == nullptr) return aeBadScenarioClass;
  try {
    std::string name = cls->GetScenarioName();
    if (FindClass(name) != nullptr) return aeScenarioExists;
    fScenarioClasses.emplace_back(std::move(name), cls);
    return aeNone;
  } catch (...) {
    return aeBadScenarioClass;
  }
}

int32_t tAutoSessionsList::OpenSession(int32_t sessionNumber, const std::string& scenarioName,
                                       const std::string& params, tAutoHostCallback callback, uint32_t* outHandle,
                                       int32_t* errOut) {
  platform::LockGuard hold(fLock);
  *outHandle = 0;
  const tAutoScenarioClass* cls = FindClass(scenarioName);
  if (cls == nullptr) {
    SetError(errOut, aeUnknownScenario);
    return arFailed;
  }
  tAutoScenarioSession* session = nullptr;
  try {
    session = cls->Create(sessionNumber, params, callback);
    if (session == nullptr) {
      SetError(errOut, aeException);
      return arFailed;
    }
    session->Initialize(cls);
    int32_t result = session->Start(errOut);
    if (result == arOk) {
      AddEntry(sessionNumber, session);
      *outHandle = session->SessionHandle();
      return arOk;
    }
    session->DetachFromHost();
    DestroySession(session);
    return result;
  } catch (...) {
    if (session != nullptr) {
      RemoveSession(session);
      session->DetachFromHost();
      DestroySession(session);
    }
    SetError(errOut, aeException);
    return arException;
  }
}

int32_t tAutoSessionsList::SubmitMessage(int32_t sessionNumber, int32_t messageCode, const void* record,
                                         int32_t context, int32_t tag, int32_t* errOut) {
  int queued = 0;
  const int32_t result = Enqueue(sessionNumber, messageCode, record, context, tag, errOut, queued);
  // Outside the lock: a release that wakes a sleeping worker is a system
  // call (a server round trip under Wine), and the worker must not wait for
  // it to take the message.
  for (; queued > 0; --queued) fQueueSignal.Release();
  return result;
}

int32_t tAutoSessionsList::Enqueue(int32_t sessionNumber, int32_t messageCode, const void* record, int32_t context,
                                   int32_t tag, int32_t* errOut, int& queued) {
  platform::LockGuard hold(fLock);
  // Host threads may submit their first messages at the same moment: the
  // worker is started under the lock, once.
  if (fThread.Suspended() && !fCallerDelivers) fThread.Resume();
  if (sessionNumber == -1 && messageCode == kShutdownBroadcast) {
    // Each session gets its own copy; the walk re-reads the table as it goes.
    for (auto it = fSessions.begin(); it != fSessions.end(); ++it) {
      if (it->number == -1) continue;
      try {
        Enqueue(it->number, messageCode, record, context, tag, nullptr, queued);
      } catch (...) {
      }
    }
    SetError(errOut, aeNone);
    return arOk;
  }
  const IndexSlot* slot = fSessionIndex.Find(sessionNumber);
  if (slot == nullptr) {
    SetError(errOut, aeUnknownSession);
    return arFailed;
  }
  // Built in its slot of the queue, without a copy; the part of the inline
  // room past the record is never read.
  QueuedMessage* msg = nullptr;
  try {
    msg = &fQueue.NextSlot();
    msg->sessionNumber = sessionNumber;
    msg->messageCode = messageCode;
    msg->heap = nullptr;
    msg->hasRecord = record != nullptr;
    msg->context = context;
    msg->tag = tag;
    msg->instance = slot->instance;
    if (record != nullptr) {
      uint32_t size = 0;
      if (!platform::GuardedLoad32(record, size)) throw 0;
      // A size below 4 still brings its size field: handlers read it first.
      const uint32_t bytes = size < 4 ? 4 : size;
      void* copy = msg->inlined;
      if (bytes > QueuedMessage::kInlineBytes) {
        msg->heap = std::malloc(bytes);
        if (msg->heap == nullptr) throw 0;
        copy = msg->heap;
      }
      if (!platform::GuardedCopy(copy, record, bytes)) throw 0;
    }
    fQueue.Commit();
    ++queued;
  } catch (...) {
    if (msg != nullptr) msg->heap = FreeRecord(msg->heap);
    SetError(errOut, aeException);
    return arException;
  }
  SetError(errOut, aeNone);
  return arPending;
}

int32_t tAutoSessionsList::GetSessionInfo(int32_t sessionNumber, char* buffer, int32_t* size, int32_t* errOut) {
  platform::LockGuard hold(fLock);
  tAutoScenarioSession* session = FindSession(sessionNumber);
  if (session == nullptr) {
    SetError(errOut, aeUnknownSession);
    return arFailed;
  }
  try {
    int32_t have = 0;
    if (size == nullptr) {
      SetError(errOut, aeBadSize);
      return arFailed;
    }
    if (!platform::GuardedCopy(&have, size, sizeof have)) throw 0;
    int32_t result = session->GetDebugText(buffer, have, errOut);
    if (!platform::GuardedCopy(size, &have, sizeof have)) throw 0;
    return result;
  } catch (...) {
    SetError(errOut, aeException);
    return arException;
  }
}

int32_t tAutoSessionsList::GetPerformanceInfo(void* record, int32_t* errOut) {
  platform::LockGuard hold(fLock);
  if (record == nullptr) {
    SetError(errOut, aeBadSize);
    return arFailed;
  }
  uint8_t le[4];
  if (!platform::GuardedCopy(le, record, 4)) {
    SetError(errOut, aeException);
    return arException;
  }
  const uint32_t size = wire::GetU32(le, 0);
  if (size > 4) {
    uint8_t count[4];
    wire::PutU32(count, 0, static_cast<uint32_t>(fQueue.size()) + fInHand.load(std::memory_order_relaxed));
    const std::size_t n = std::min<uint32_t>(size, 8) - 4;
    if (!platform::GuardedCopy(static_cast<char*>(record) + 4, count, n)) {
      SetError(errOut, aeException);
      return arException;
    }
  }
  SetError(errOut, aeNone);
  return arOk;
}

int32_t tAutoSessionsList::EnumScenarios(void* entries, uint32_t* count, int32_t* errOut) {
  platform::LockGuard hold(fLock);
  uint32_t capacity = 0;
  if (count == nullptr) {
    SetError(errOut, aeBadSize);
    return arFailed;
  }
  const uint32_t total = static_cast<uint32_t>(fScenarioClasses.size());
  if (entries == nullptr) {
    if (!platform::GuardedCopy(count, &total, sizeof total)) {
      SetError(errOut, aeException);
      return arException;
    }
    SetError(errOut, aeNone);
    return arOk;
  }
  if (!platform::GuardedCopy(&capacity, count, sizeof capacity)) {
    SetError(errOut, aeException);
    return arException;
  }
  auto* entry = static_cast<char*>(entries);
  uint32_t filled = 0;
  for (; filled < capacity && filled < total; ++filled) {
    const std::string& name = fScenarioClasses[filled].first;
    const std::size_t n = std::min(name.size(), kScenarioNameChars);
    uint8_t head[4], tail[4] = {0, 0, 0, 0};
    wire::PutU32(head, 0, kScenarioEntrySize);
    std::string text = name.substr(0, n);
    // Only the size, the name with its terminator and the reserved field are
    // written; the rest of the name field stays as the host left it.
    if (!platform::GuardedCopy(entry, head, 4) ||
        !platform::GuardedCopy(entry + kScenarioEntryName, text.c_str(), n + 1) ||
        !platform::GuardedCopy(entry + kScenarioEntryReserved, tail, 4)) {
      SetError(errOut, aeException);
      return arException;
    }
    entry += kScenarioEntrySize;
  }
  if (!platform::GuardedCopy(count, &filled, sizeof filled)) {
    SetError(errOut, aeException);
    return arException;
  }
  SetError(errOut, aeNone);
  return arOk;
}

int32_t tAutoSessionsList::GetScenarioText(ScenarioText which, const char* scenarioName, char* buffer, uint32_t* size,
                                           int32_t* errOut) {
  platform::LockGuard hold(fLock);
  std::string name;
  if (scenarioName != nullptr && !platform::GuardedReadText(scenarioName, name)) {
    SetError(errOut, aeException);
    return arException;
  }
  const tAutoScenarioClass* cls = name.empty() ? nullptr : FindClass(name);
  if (cls == nullptr) {
    SetError(errOut, aeUnknownScenario);
    return arFailed;
  }
  if (size == nullptr) {
    SetError(errOut, aeBadSize);
    return arFailed;
  }
  std::string text;
  try {
    text = which == ScenarioText::Defaults ? cls->GetScenarioDefaults() : cls->GetScenarioDebugData();
  } catch (...) {
    text.clear();
  }
  uint32_t have = 0;
  if (!platform::GuardedCopy(&have, size, sizeof have)) {
    SetError(errOut, aeException);
    return arException;
  }
  const uint32_t needed = static_cast<uint32_t>(text.size()) + 1;
  if (needed > have) {
    // The size needed is reported as by every text export, so that a host
    // that asks with a null or short buffer learns what to allocate.
    if (!platform::GuardedCopy(size, &needed, sizeof needed)) {
      SetError(errOut, aeException);
      return arException;
    }
    SetError(errOut, aeBadSize);
    return arFailed;
  }
  const bool copied = platform::GuardedCopy(buffer, text.c_str(), needed);
  platform::GuardedCopy(size, &needed, sizeof needed);
  SetError(errOut, copied ? aeNone : aeException);
  return copied ? arOk : arException;
}

bool tAutoSessionsList::Idle() {
  // Asked again and again while the worker runs: a message in hand answers
  // without contending for the lock the worker takes at every message.
  if (fDelivering.load(std::memory_order_acquire)) return false;
  // A lock held elsewhere is the worker taking a message (or a host thread
  // giving one): not idle, and no sleep behind it.
  if (!fLock.TryEnter()) return false;
  const bool idle = fQueue.empty() && !fDelivering.load(std::memory_order_acquire);
  fLock.Leave();
  return idle;
}

bool tAutoSessionsList::WaitIdle(unsigned milliseconds) {
  if (fCallerDelivers) {
    DeliverQueued();
    return true;
  }
  // Written only when it changes: the worker reads it after every batch.
  if (!fHostWaits.load(std::memory_order_relaxed)) fHostWaits.store(true, std::memory_order_relaxed);
  // The system's clock: the plug-in's own may stand still in virtual time.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (Idle()) return true;
    // Said before looking again: a worker that ends its batch after the
    // look sees it and wakes this thread; one that ended before, the look
    // finds idle. A wake-up left over from an earlier wait only brings one
    // more look.
    fIdleWaiting.store(true, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (Idle()) {
      fIdleWaiting.store(false, std::memory_order_relaxed);
      return true;
    }
    const Clock::time_point now = Clock::now();
    if (now >= end) {
      fIdleWaiting.store(false, std::memory_order_relaxed);
      return Idle();
    }
    fIdleSignal.Wait(static_cast<unsigned>(std::chrono::ceil<std::chrono::milliseconds>(end - now).count()));
  }
}
