// Win32 side of the platform layer: the product.
#if defined(_WIN32)

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <process.h>

#include <atomic>
#include <limits>

#include "platform/scnGuardedCopy.h"
#include "platform/scnOsSemaphore.h"
#include "platform/scnPlatform.h"
#include "platform/scnVirtualClock.h"

namespace platform {

// ---- Thread: a native thread created suspended.
struct Thread::Impl {
  Body body;
  void* arg;
  HANDLE handle = nullptr;
  std::atomic<bool> suspended{true};
};

namespace {
unsigned __stdcall ThreadEntry(void* p) {
  auto* impl = static_cast<Thread::Impl*>(p);
  impl->body(impl->arg);
  return 0;
}
}  // namespace

Thread::Thread(Body body, void* arg) : fImpl(new Impl{body, arg, nullptr}) {
  uintptr_t h = _beginthreadex(nullptr, 0, ThreadEntry, fImpl, CREATE_SUSPENDED, nullptr);
  fImpl->handle = reinterpret_cast<HANDLE>(h);  // NOLINT(performance-no-int-to-ptr): _beginthreadex returns uintptr_t
}
Thread::~Thread() {
  Join();
  if (fImpl->handle) CloseHandle(fImpl->handle);
  delete fImpl;
}
void Thread::Resume() {
  if (!fImpl->handle || !fImpl->suspended.exchange(false)) return;  // once, whoever calls first
  ResumeThread(fImpl->handle);
}
bool Thread::Suspended() const { return fImpl->suspended; }
void Thread::Join() {
  // A thread never resumed has not run its body; there is nothing to wait for
  // until it is resumed, which the owner does before joining.
  if (fImpl->handle && !fImpl->suspended) WaitForSingleObject(fImpl->handle, INFINITE);
}

// ---- The system's wait under Semaphore's count
// Where the system waits on an address (Windows 8 and later, and Wine, which
// waits on a futex), a sleep and a wake-up touch no kernel object: under
// Wine a semaphore object costs a round trip through the Wine server each
// way, about twice as long. Elsewhere a semaphore object.
namespace {
struct AddressWait {
  LONG(WINAPI* wait)(const void* address, const void* compare, SIZE_T size, const LARGE_INTEGER* timeout) = nullptr;
  void(WINAPI* wake)(const void* address) = nullptr;
};
const AddressWait& Addresses() {
  static const AddressWait a = [] {
    AddressWait w;
    if (HMODULE nt = GetModuleHandleA("ntdll.dll")) {
      w.wait = reinterpret_cast<decltype(w.wait)>(reinterpret_cast<void*>(GetProcAddress(nt, "RtlWaitOnAddress")));
      w.wake = reinterpret_cast<decltype(w.wake)>(reinterpret_cast<void*>(GetProcAddress(nt, "RtlWakeAddressSingle")));
    }
    if (!w.wait || !w.wake) w = AddressWait{};
    return w;
  }();
  return a;
}
}  // namespace

struct detail::OsSemaphore::Impl {
  HANDLE handle = nullptr;      // without waits on an address
  std::atomic<LONG> tokens{0};  // with them: counts released and not yet taken
};
namespace {
// No release is refused for a full count: the most a semaphore object holds.
constexpr LONG kSemaphoreMost = std::numeric_limits<LONG>::max();
// A relative time-out of a wait on an address counts 100 ns.
constexpr LONGLONG k100nsPerMs = 10000;
}  // namespace
detail::OsSemaphore::OsSemaphore() : fImpl(new Impl) {
  if (!Addresses().wait) fImpl->handle = CreateSemaphoreA(nullptr, 0, kSemaphoreMost, nullptr);
}
detail::OsSemaphore::~OsSemaphore() {
  if (fImpl->handle) CloseHandle(fImpl->handle);
  delete fImpl;
}
void detail::OsSemaphore::Release() {
  if (fImpl->handle) {
    ReleaseSemaphore(fImpl->handle, 1, nullptr);
    return;
  }
  fImpl->tokens.fetch_add(1, std::memory_order_release);
  Addresses().wake(&fImpl->tokens);
}
bool detail::OsSemaphore::Wait(unsigned ms) {
  if (fImpl->handle) return WaitForSingleObject(fImpl->handle, ms) == WAIT_OBJECT_0;
  const ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    LONG t = fImpl->tokens.load(std::memory_order_acquire);
    while (t > 0)
      if (fImpl->tokens.compare_exchange_weak(t, t - 1, std::memory_order_acquire, std::memory_order_relaxed))
        return true;
    const ULONGLONG now = GetTickCount64();
    if (ms == 0 || now >= end) return false;
    LARGE_INTEGER timeout;
    timeout.QuadPart = -static_cast<LONGLONG>(end - now) * k100nsPerMs;  // relative, in 100 ns
    Addresses().wait(&fImpl->tokens, &t, sizeof t, &timeout);  // returns on a wake-up, a change or the time-out
  }
}

// ---- Lock
namespace {
// Spins of a contended section before it waits on its event.
constexpr DWORD kLockSpinCount = 4000;
}  // namespace
struct Lock::Impl {
  CRITICAL_SECTION cs;
  std::atomic<bool> spinDecided{false};
};
Lock::Lock() : fImpl(new Impl) { InitializeCriticalSection(&fImpl->cs); }
Lock::~Lock() {
  DeleteCriticalSection(&fImpl->cs);
  delete fImpl;
}
void Lock::Enter() {
  if (TryEnterCriticalSection(&fImpl->cs)) return;
  // Held for a few instructions at a time (a queue hand-off): a short spin
  // costs less than the wait on the section's event. Decided at the first
  // wait, not when made (a session makes its own at its start): on one
  // processor the holder runs only once the waiter sleeps.
  if (!fImpl->spinDecided.exchange(true, std::memory_order_relaxed))
    SetCriticalSectionSpinCount(&fImpl->cs, ProcessorsAvailable() > 1 ? kLockSpinCount : 0);
  EnterCriticalSection(&fImpl->cs);
}
void Lock::Leave() { LeaveCriticalSection(&fImpl->cs); }
bool Lock::TryEnter() { return TryEnterCriticalSection(&fImpl->cs) != 0; }

// ---- Files and clock
std::string ExecutableDirectory() {
  // Asked at every session's start; the executable does not move.
  static const std::string directory = [] {
    char buf[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
    std::string path(buf, n);
    auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  }();
  return directory;
}

bool FileExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string NativePath(std::string path) { return path; }

namespace {
constexpr double kMsPerDay = 86400000.0;
// FILETIME counts 100 ns from 1601-01-01; 1899-12-30 is 109205 days later.
constexpr double k100nsPerDay = 864000000000.0, kDays1601To1899 = 109205.0;
}  // namespace

double LocalDateTime() {
  if (detail::VirtualTime vt; detail::ReadVirtualClock(vt))
    return static_cast<double>(vt.day) + static_cast<double>(vt.milliseconds) / kMsPerDay;
  SYSTEMTIME st;
  GetLocalTime(&st);
  FILETIME ft;
  SystemTimeToFileTime(&st, &ft);
  ULARGE_INTEGER u;
  u.LowPart = ft.dwLowDateTime;
  u.HighPart = ft.dwHighDateTime;
  const double days = static_cast<double>(u.QuadPart) / k100nsPerDay;
  return days - kDays1601To1899;
}

uint32_t TickCount() {
  if (detail::VirtualTime vt; detail::ReadVirtualClock(vt)) return static_cast<uint32_t>(vt.milliseconds);
  return GetTickCount();
}

namespace {
// Room for a separator: the system's are at most four characters with the null.
constexpr int kSeparatorBuffer = 8;
}  // namespace

LocaleSeparators CurrentLocaleSeparators() {
  LocaleSeparators s{'.', 0};
  char buf[kSeparatorBuffer];
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, sizeof buf) > 1) s.decimal = buf[0];
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, buf, sizeof buf) > 1) s.thousands = buf[0];
  return s;
}

void Beep() { MessageBeep(MB_OK); }

// ---- Fault handler for the guarded copy
unsigned ProcessorsAvailable() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
  unsigned n = 0;
  for (; process != 0; process &= process - 1) ++n;
  return n > 0 ? n : 1;
}

namespace detail {
namespace {
PVOID gHandler = nullptr;

LONG CALLBACK OnException(EXCEPTION_POINTERS* ep) {
  const DWORD code = ep->ExceptionRecord->ExceptionCode;
  if ((code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_IN_PAGE_ERROR || code == STATUS_GUARD_PAGE_VIOLATION) &&
      IsGuardedFault(ep->ContextRecord->Eip)) {
    ep->ContextRecord->Eip = static_cast<DWORD>(GuardedResume(ep->ContextRecord->Eip));
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}
}  // namespace

void InstallFaultHandler() {
  if (!gHandler) gHandler = AddVectoredExceptionHandler(1, OnException);
}
void RemoveFaultHandler() {
  if (gHandler) RemoveVectoredExceptionHandler(gHandler);
  gHandler = nullptr;
}
}  // namespace detail

}  // namespace platform

#endif
