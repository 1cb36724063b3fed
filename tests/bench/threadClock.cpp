/*
 * Reads processor time through Win32 handles or POSIX clock ids, the platform chosen at compile
 * time. A thread binds its own clock, and other threads may then read it, the atomic flag
 * publishing the handle or id; the process total needs no binding.
 */
#include "threadClock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <time.h>
#endif

namespace lat {

#ifdef _WIN32
ThreadClock::~ThreadClock() {
  if (fHandle) CloseHandle(fHandle);
}

void ThreadClock::BindToThisThread() {
  if (Bound()) return;
  HANDLE h = nullptr;
  // GetCurrentThread gives a pseudo-handle that means whichever thread uses it, so a real handle
  // is needed for reads from elsewhere.
  if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &h, 0, FALSE,
                      DUPLICATE_SAME_ACCESS)) {
    fHandle = h;
    fBound.store(true, std::memory_order_release);
  }
}

namespace {
// The system's times count 100 ns.
double Seconds(const FILETIME& kernel, const FILETIME& user) {
  constexpr int kHighShift = 32;
  constexpr double kSecondsPerTick = 1e-7;
  auto ticks = [](const FILETIME& f) {
    // Widened before the shift, which would overflow 32 bits: a high part of 1 adds 4294967296
    // ticks, about 429.5 s.
    return (static_cast<unsigned long long>(f.dwHighDateTime) << kHighShift) | f.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) * kSecondsPerTick;
}
}  // namespace

double ThreadClock::Seconds() const {
  FILETIME created, exited, kernel, user;
  if (!Bound() || !GetThreadTimes(static_cast<HANDLE>(fHandle), &created, &exited, &kernel, &user)) return 0;
  // Qualified because the member's own name hides the free function.
  return lat::Seconds(kernel, user);
}

double ProcessSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  return Seconds(kernel, user);
}
#else
ThreadClock::~ThreadClock() = default;

void ThreadClock::BindToThisThread() {
  if (Bound()) return;
  clockid_t id;
  // On failure the clock stays unbound, so a later call tries again.
  if (pthread_getcpuclockid(pthread_self(), &id) == 0) {
    fClock = static_cast<int>(id);
    fBound.store(true, std::memory_order_release);
  }
}

namespace {
double Seconds(clockid_t clock) {
  constexpr double kSecondsPerNs = 1e-9;
  struct timespec ts;
  if (clock_gettime(clock, &ts) != 0) return 0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * kSecondsPerNs;
}
}  // namespace

double ThreadClock::Seconds() const { return Bound() ? lat::Seconds(static_cast<clockid_t>(fClock)) : 0; }

double ProcessSeconds() { return Seconds(CLOCK_PROCESS_CPUTIME_ID); }
#endif

}  // namespace lat
