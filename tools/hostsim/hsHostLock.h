// The host's lock: recursive (the plug-in calls the host back from within
// an export the host called), and short to wait for. In batch delivery the
// host goes on with the actions of an instant while the plug-in's worker
// answers its events: each side holds the lock for a microsecond or two, so
// a waiter spins instead of sleeping, and the host lets a waiting worker in
// before it takes the lock again.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace hs {

class HostLock {
 public:
  HostLock();
  // Inline: hostsim takes it hundreds of times a call, and by default only
  // counts (OneThread).
  void lock() {
    if (fOneThread) ++fDepth;
    else LockShared();
  }
  void unlock() {
    if (fOneThread) --fDepth;
    else UnlockShared();
  }
  bool try_lock() {
    if (!fOneThread) return TryLockShared();
    ++fDepth;
    return true;
  }
  // Between two actions: a thread waiting for the lock gets it first.
  void LetWaiterIn() const;
  // With the host and the worker on one processor the holder runs only
  // when the waiter stops: a waiter sleeps at once, and letting it in yields.
  void NoSpinning() { fSpins = 0; }
  // No other thread will take it from now on (the plug-in delivers on the
  // host's thread): holding it is only counted. Called while nobody holds it.
  void OneThread() { fOneThread = true; }

 private:
  std::mutex fMutex;
  std::atomic<std::thread::id> fOwner{};
  int fDepth = 0;  // touched only by the owner
  std::atomic<int> fWaiting{0};
  int fSpins;
  bool fOneThread = false;

  void LockShared();
  void UnlockShared();
  bool TryLockShared();
};

}  // namespace hs
