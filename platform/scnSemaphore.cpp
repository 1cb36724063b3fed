// The counting semaphore: a count in user space in front of the system's
// semaphore. Under Wine every release or wait of a Win32 semaphore is a round
// trip through the Wine server; here a release reaches the system only when
// a waiter sleeps, and a wait only when no count is there, even after its
// spin.
#include <atomic>
#include <chrono>
#include <climits>

#include "platform/scnOsSemaphore.h"
#include "platform/scnPlatform.h"

namespace platform {

// count > 0: counts to take; count < 0: that many waiters are on their way
// into, or asleep in, the system's semaphore, which a release then wakes.
struct Semaphore::Impl {
  std::atomic<int32_t> count{0};
  detail::OsSemaphore os;
  // On one processor a spin only keeps the releasing thread from running.
  const bool spins = ProcessorsAvailable() > 1;
};

namespace {
bool TryTake(std::atomic<int32_t>& count) {
  int32_t c = count.load(std::memory_order_relaxed);
  while (c > 0)
    if (count.compare_exchange_weak(c, c - 1, std::memory_order_acquire, std::memory_order_relaxed)) return true;
  return false;
}
}  // namespace

Semaphore::Semaphore() : fImpl(new Impl) {}
Semaphore::~Semaphore() { delete fImpl; }

void Semaphore::Release() {
  int32_t c = fImpl->count.load(std::memory_order_relaxed);
  do {
    if (c == INT32_MAX) return;  // at the maximum, as the system's semaphore refuses it
  } while (!fImpl->count.compare_exchange_weak(c, c + 1, std::memory_order_release, std::memory_order_relaxed));
  if (c < 0) fImpl->os.Release();
}

unsigned Semaphore::TakeUpTo(unsigned n) {
  std::atomic<int32_t>& count = fImpl->count;
  int32_t c = count.load(std::memory_order_relaxed);
  if (n == 0) return 0;
  while (c > 0) {
    const int32_t take = c < static_cast<int32_t>(n) ? c : static_cast<int32_t>(n);
    if (count.compare_exchange_weak(c, c - take, std::memory_order_acquire, std::memory_order_relaxed))
      return static_cast<unsigned>(take);
  }
  return 0;
}

bool Semaphore::Wait(unsigned milliseconds) { return Wait(milliseconds, 0); }

bool Semaphore::Wait(unsigned milliseconds, unsigned spinMicroseconds, unsigned* spun) {
  Impl& s = *fImpl;
  unsigned ignored;
  unsigned& how = spun != nullptr ? *spun : ignored;
  how = 0;
  if (TryTake(s.count)) return true;
  if (spinMicroseconds > 0 && s.spins) {
    // The clock only every kPausesPerClockRead pauses: under Wine each read
    // is a system call.
    constexpr int kPausesPerClockRead = 64;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now(), end = start + std::chrono::microseconds(spinMicroseconds);
    Clock::time_point now = start;
    do {
      for (int i = 0; i < kPausesPerClockRead; ++i) {
        __builtin_ia32_pause();
        if (s.count.load(std::memory_order_relaxed) > 0 && TryTake(s.count)) {
          how = static_cast<unsigned>(std::chrono::duration_cast<std::chrono::microseconds>(now - start).count());
          return true;
        }
      }
      now = Clock::now();
    } while (now < end);
  }
  how = kSlept;
  if (s.count.fetch_sub(1, std::memory_order_acquire) > 0) return true;
  if (s.os.Wait(milliseconds)) return true;
  // Timed out: withdraw from the count, unless a release has already counted
  // this waiter in; then its wake-up is on its way and is taken.
  for (;;) {
    int32_t c = s.count.load(std::memory_order_acquire);
    if (c < 0) {
      if (s.count.compare_exchange_weak(c, c + 1, std::memory_order_relaxed)) return false;
    } else if (s.os.Wait(0)) {
      return true;
    }
  }
}

}  // namespace platform
