// POSIX side of the platform layer: the development target on Linux.
#if !defined(_WIN32)

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include <errno.h>
#include <limits.h>
#include <semaphore.h>
#include <sched.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/scnGuardedCopy.h"
#include "platform/scnOsSemaphore.h"
#include "platform/scnPlatform.h"
#include "platform/scnVirtualClock.h"

namespace platform {

namespace {
constexpr long kMsPerSecond = 1000, kNsPerMs = 1000000, kNsPerSecond = kMsPerSecond * kNsPerMs;
}  // namespace

// ---- Thread: a std::thread started on the first Resume.
struct Thread::Impl {
  Body body;
  void* arg;
  std::thread thread;
  std::atomic<bool> started{false};
};

Thread::Thread(Body body, void* arg) : fImpl(new Impl{body, arg, {}}) {}
Thread::~Thread() {
  Join();
  delete fImpl;
}
void Thread::Resume() {
  if (fImpl->started.exchange(true)) return;  // once, whoever calls first
  fImpl->thread = std::thread(fImpl->body, fImpl->arg);
}
bool Thread::Suspended() const { return !fImpl->started; }
void Thread::Join() {
  if (fImpl->thread.joinable()) fImpl->thread.join();
}

// ---- The system's semaphore under Semaphore's count
// A POSIX semaphore: its timed wait sleeps at once. The standard library's
// counting semaphore first yields the processor a dozen times, and beside a
// busy thread every yield can hand it over for a whole time slice.
struct detail::OsSemaphore::Impl {
  sem_t sem;
};
detail::OsSemaphore::OsSemaphore() : fImpl(new Impl) { sem_init(&fImpl->sem, 0, 0); }
detail::OsSemaphore::~OsSemaphore() {
  sem_destroy(&fImpl->sem);
  delete fImpl;
}
void detail::OsSemaphore::Release() { sem_post(&fImpl->sem); }
bool detail::OsSemaphore::Wait(unsigned ms) {
  if (ms == 0) {
    while (sem_trywait(&fImpl->sem) != 0)
      if (errno != EINTR) return false;
    return true;
  }
  struct timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += static_cast<time_t>(ms / kMsPerSecond);
  until.tv_nsec += static_cast<long>(ms % kMsPerSecond) * kNsPerMs;
  if (until.tv_nsec >= kNsPerSecond) {
    until.tv_nsec -= kNsPerSecond;
    ++until.tv_sec;
  }
  while (sem_clockwait(&fImpl->sem, CLOCK_MONOTONIC, &until) != 0)
    if (errno != EINTR) return false;
  return true;
}

// ---- Lock
// Re-entrant on top of a plain mutex: the owner check is one relaxed load,
// cheaper than a recursive pthread mutex on every queue hand-off.
constexpr int kLockSpins = 200;
struct Lock::Impl {
  std::mutex m;
  std::atomic<std::thread::id> owner{};
  unsigned depth = 0;
  // Decided at the first wait, not when made (a session makes its own at
  // its start): on one processor the holder runs only once the waiter sleeps.
  std::atomic<int> spins{-1};
};
Lock::Lock() : fImpl(new Impl) {}
Lock::~Lock() { delete fImpl; }
void Lock::Enter() {
  const auto me = std::this_thread::get_id();
  if (fImpl->owner.load(std::memory_order_relaxed) == me) {
    ++fImpl->depth;
    return;
  }
  // Held for a few instructions at a time (a queue hand-off): a short spin
  // costs less than the sleep and the wake of a contended mutex.
  bool taken = fImpl->m.try_lock();
  int spins = taken ? 0 : fImpl->spins.load(std::memory_order_relaxed);
  if (spins < 0) {
    spins = ProcessorsAvailable() > 1 ? kLockSpins : 0;
    fImpl->spins.store(spins, std::memory_order_relaxed);
  }
  for (int i = 0; !taken && i < spins; ++i) {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
    taken = fImpl->m.try_lock();
  }
  if (!taken) fImpl->m.lock();
  fImpl->owner.store(me, std::memory_order_relaxed);
  fImpl->depth = 1;
}
bool Lock::TryEnter() {
  const auto me = std::this_thread::get_id();
  if (fImpl->owner.load(std::memory_order_relaxed) == me) {
    ++fImpl->depth;
    return true;
  }
  if (!fImpl->m.try_lock()) return false;
  fImpl->owner.store(me, std::memory_order_relaxed);
  fImpl->depth = 1;
  return true;
}
void Lock::Leave() {
  if (--fImpl->depth == 0) {
    fImpl->owner.store(std::thread::id(), std::memory_order_relaxed);
    fImpl->m.unlock();
  }
}

// ---- Files and clock
std::string ExecutableDirectory() {
  // Asked at every session's start; the executable does not move.
  static const std::string directory = [] {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string("./");
    std::string path(buf, static_cast<std::size_t>(n));
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
  }();
  return directory;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string NativePath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

namespace {
// Counted from 0000-03-01, so that the leap day ends a year.
constexpr long kDaysPer400Years = 146097, kDays0000To1970 = 719468;
constexpr double kSecondsPerMinute = 60.0, kSecondsPerHour = 3600.0;
// Days from 1970-01-01 to a civil date (proleptic Gregorian).
long DaysFromCivil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * kDaysPer400Years + static_cast<long>(doe) - kDays0000To1970;
}
constexpr long kDays1899To1970 = 25569;
constexpr long kFirstTmYear = 1900;
constexpr double kSecondsPerDay = 86400.0, kMsPerDay = kSecondsPerDay * 1000;
}  // namespace

double LocalDateTime() {
  if (detail::VirtualTime vt; detail::ReadVirtualClock(vt))
    return static_cast<double>(vt.day) + static_cast<double>(vt.milliseconds) / kMsPerDay;
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t t = ts.tv_sec;
  struct tm lt;
  localtime_r(&t, &lt);
  long days = DaysFromCivil(lt.tm_year + kFirstTmYear, static_cast<unsigned>(lt.tm_mon + 1),
                            static_cast<unsigned>(lt.tm_mday)) +
              kDays1899To1970;
  double secs = lt.tm_hour * kSecondsPerHour + lt.tm_min * kSecondsPerMinute + lt.tm_sec +
                static_cast<double>(ts.tv_nsec) / static_cast<double>(kNsPerSecond);
  return static_cast<double>(days) + secs / kSecondsPerDay;
}

uint32_t TickCount() {
  if (detail::VirtualTime vt; detail::ReadVirtualClock(vt)) return static_cast<uint32_t>(vt.milliseconds);
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * kMsPerSecond + static_cast<uint64_t>(ts.tv_nsec) / kNsPerMs;
  return static_cast<uint32_t>(ms);
}

LocaleSeparators CurrentLocaleSeparators() {
  const struct lconv* lc = std::localeconv();
  LocaleSeparators s{'.', 0};
  if (lc != nullptr) {
    if (lc->decimal_point && lc->decimal_point[0]) s.decimal = lc->decimal_point[0];
    if (lc->thousands_sep && lc->thousands_sep[0]) s.thousands = lc->thousands_sep[0];
  }
  return s;
}

void Beep() {
  static const char bel = '\a';
  (void)!write(STDERR_FILENO, &bel, 1);
}

// ---- Fault handler for the guarded copy
unsigned ProcessorsAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int n = CPU_COUNT(&set);
  return n > 0 ? static_cast<unsigned>(n) : 1;
}

namespace detail {
namespace {
struct sigaction gOldSegv, gOldBus;
bool gInstalled = false;

void OnFault(int sig, siginfo_t* info, void* ctx) {
  auto* uc = static_cast<ucontext_t*>(ctx);
  const auto ip = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
  if (IsGuardedFault(ip)) {
    uc->uc_mcontext.gregs[REG_EIP] = static_cast<greg_t>(GuardedResume(ip));
    return;
  }
  // Not ours: hand it to whoever had it before.
  const struct sigaction& old = sig == SIGBUS ? gOldBus : gOldSegv;
  if (old.sa_flags & SA_SIGINFO) {
    if (old.sa_sigaction) {
      old.sa_sigaction(sig, info, ctx);
      return;
    }
  } else if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
    old.sa_handler(sig);
    return;
  }
  // Default action: restore it and let the fault happen again.
  sigaction(sig, &old, nullptr);
}
}  // namespace

void InstallFaultHandler() {
  if (gInstalled) return;
  struct sigaction sa {};
  sa.sa_sigaction = OnFault;
  sa.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGSEGV, &sa, &gOldSegv);
  sigaction(SIGBUS, &sa, &gOldBus);
  gInstalled = true;
}

void RemoveFaultHandler() {
  if (!gInstalled) return;
  struct sigaction cur {};
  // Put the old handlers back only if nobody installed another after us.
  if (sigaction(SIGSEGV, nullptr, &cur) == 0 && (cur.sa_flags & SA_SIGINFO) && cur.sa_sigaction == OnFault)
    sigaction(SIGSEGV, &gOldSegv, nullptr);
  if (sigaction(SIGBUS, nullptr, &cur) == 0 && (cur.sa_flags & SA_SIGINFO) && cur.sa_sigaction == OnFault)
    sigaction(SIGBUS, &gOldBus, nullptr);
  gInstalled = false;
}
}  // namespace detail

}  // namespace platform

#endif
