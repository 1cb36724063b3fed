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
  if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &h, 0, FALSE,
                      DUPLICATE_SAME_ACCESS)) {
    fHandle = h;
    fBound.store(true, std::memory_order_release);
  }
}

double ThreadClock::Seconds() const {
  FILETIME created, exited, kernel, user;
  if (!Bound() || !GetThreadTimes(static_cast<HANDLE>(fHandle), &created, &exited, &kernel, &user)) return 0;
  auto ticks = [](const FILETIME& f) {
    return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;
}

double ProcessSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto ticks = [](const FILETIME& f) {
    return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;
}
#else
ThreadClock::~ThreadClock() = default;

void ThreadClock::BindToThisThread() {
  if (Bound()) return;
  clockid_t id;
  if (pthread_getcpuclockid(pthread_self(), &id) == 0) {
    fClock = static_cast<int>(id);
    fBound.store(true, std::memory_order_release);
  }
}

double ThreadClock::Seconds() const {
  struct timespec ts;
  if (!Bound() || clock_gettime(static_cast<clockid_t>(fClock), &ts) != 0) return 0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double ProcessSeconds() {
  struct timespec ts;
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
#endif

}  // namespace lat
