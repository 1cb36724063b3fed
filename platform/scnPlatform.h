// The one place that knows the operating system. Everything else talks to these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Thread created suspended; Resume starts it; Join waits for the body to return.
class Thread {
 public:
  using Body = void (*)(void* arg);
  Thread(Body body, void* arg);  // created suspended
  ~Thread();                     // joins if still running
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  void Resume();  // starts the body once; later calls do nothing
  bool Suspended() const;
  void Join();  // returns at once if never resumed

  struct Impl;

 private:
  Impl* fImpl;
};

// Counting semaphore: initial 0, maximum 0x7FFFFFFF. A release or a wait
// that finds a count costs no system call; the system is asked only to put a
// waiter to sleep and to wake it.
class Semaphore {
 public:
  Semaphore();
  ~Semaphore();
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  void Release();                    // by one
  bool Wait(unsigned milliseconds);  // true when a count was taken
  // Waits for a count up to spinMicroseconds on the processor before it
  // sleeps: a release within that time costs neither side a system call.
  // `spun`, when given, tells how the count came: about how many
  // microseconds into the spin, or kSlept.
  static constexpr unsigned kSlept = ~0u;
  bool Wait(unsigned milliseconds, unsigned spinMicroseconds, unsigned* spun = nullptr);
  // Takes as many counts as there are, up to n, without waiting.
  unsigned TakeUpTo(unsigned n);

 private:
  struct Impl;
  Impl* fImpl;
};

// Re-entrant lock.
class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  void Enter();
  void Leave();
  bool TryEnter();  // false when another thread holds it

 private:
  struct Impl;
  Impl* fImpl;
};

class LockGuard {
 public:
  explicit LockGuard(Lock& lock) : fLock(lock) { fLock.Enter(); }
  ~LockGuard() { fLock.Leave(); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  Lock& fLock;
};

// Directory of the host's executable, with a trailing separator.
std::string ExecutableDirectory();
bool FileExists(const std::string& path);
// A path as the file system here takes it: paths are kept with backslashes,
// as the host gives them; a POSIX system wants slashes.
std::string NativePath(std::string path);

// Local date and time as days since 1899-12-30, time of day as the fraction.
double LocalDateTime();
// Milliseconds since some fixed point; wraps at 2^32.
uint32_t TickCount();

struct LocaleSeparators {
  char decimal;
  char thousands;  // 0 when the locale has none
};
LocaleSeparators CurrentLocaleSeparators();

void Beep();

// Processors this process may run on (its affinity), at least 1.
unsigned ProcessorsAvailable();

// A clock that a test host sets instead of the system's: milliseconds since
// the local day `baseDay` (days since 1899-12-30) began. Only the test build
// of the plug-in exposes it; a negative count turns it off. Whole days, and
// milliseconds below 2^44.
void SetVirtualClock(double baseDay, int64_t milliseconds);

// Memory access that survives an invalid caller pointer: a fault makes the
// call return false instead of killing the host. The page is the unit of
// access rights on both systems, so copies never fault part-way for reasons
// other than a bad pointer.
bool GuardedCopy(void* dst, const void* src, std::size_t n);
// Writes n zero bytes; false when any of them is unwritable.
bool GuardedZero(void* dst, std::size_t n);
// One 32-bit field in the machine's (little-endian) order, read or written
// by a single guarded instruction: the size fields and error codes of every
// message.
namespace detail {
extern "C" int pc_guarded_load32(const void* src, uint32_t* out) asm("pc_guarded_load32");
extern "C" int pc_guarded_store32(void* dst, uint32_t value) asm("pc_guarded_store32");
}  // namespace detail
inline bool GuardedLoad32(const void* src, uint32_t& out) {
  return src != nullptr && detail::pc_guarded_load32(src, &out) != 0;
}
inline bool GuardedStore32(void* dst, uint32_t value) {
  return dst != nullptr && detail::pc_guarded_store32(dst, value) != 0;
}
// Reads a zero-terminated text, or its first `bound` bytes when no zero
// comes before; reads no byte after the terminator or the bound. False, with
// `out` empty, when any byte it reads is unreadable.
bool GuardedReadText(const char* src, std::string& out, std::size_t bound = SIZE_MAX);

}  // namespace platform
