/*
 * A recursive lock built on a plain mutex: the stored owner id tells a nested call, which only
 * counts depth, from a first one, which must take the mutex.
 */
#include "hsHostLock.h"

namespace hs {

namespace {
inline void Pause() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}
constexpr int kSpins = 20000;  // then sleep in the mutex: the other side is not running
}  // namespace

HostLock::HostLock() : fSpins(kSpins) {}

bool HostLock::TryLockShared() {
  const std::thread::id me = std::this_thread::get_id();
  // Relaxed order is enough: only this thread stores its own id, so a match cannot be another's.
  if (fOwner.load(std::memory_order_relaxed) == me) {
    ++fDepth;
    return true;
  }
  if (!fMutex.try_lock()) return false;
  fOwner.store(me, std::memory_order_relaxed);
  fDepth = 1;
  return true;
}

void HostLock::LockShared() {
  const std::thread::id me = std::this_thread::get_id();
  if (fOwner.load(std::memory_order_relaxed) == me) {
    ++fDepth;
    return;
  }
  if (!fMutex.try_lock()) {
    fWaiting.fetch_add(1, std::memory_order_relaxed);
    bool taken = false;
    // With fSpins at 0 the loop is skipped and the thread blocks at once.
    for (int i = 0; i < fSpins && !taken; ++i) {
      Pause();
      taken = fMutex.try_lock();
    }
    if (!taken) fMutex.lock();
    fWaiting.fetch_sub(1, std::memory_order_relaxed);
  }
  fOwner.store(me, std::memory_order_relaxed);
  fDepth = 1;
}

void HostLock::UnlockShared() {
  if (--fDepth > 0) return;
  // Cleared before the mutex is freed; later, it could wipe the id the next owner has stored.
  fOwner.store(std::thread::id(), std::memory_order_relaxed);
  fMutex.unlock();
}

void HostLock::LetWaiterIn() const {
  if (fSpins == 0) {
    if (fWaiting.load(std::memory_order_relaxed) > 0) std::this_thread::yield();
    return;
  }
  // Bounded: a waiter that never gets to run costs at most fSpins pauses.
  for (int i = 0; i < fSpins && fWaiting.load(std::memory_order_relaxed) > 0; ++i) Pause();
}

}  // namespace hs
