// The processor time one thread has used, read from any thread: the
// latency bench's account of where its processors went.
#pragma once

#include <atomic>

namespace lat {

class ThreadClock {
 public:
  ThreadClock() = default;
  ~ThreadClock();
  ThreadClock(const ThreadClock&) = delete;
  ThreadClock& operator=(const ThreadClock&) = delete;

  // Binds the clock to the calling thread; once, by one thread.
  void BindToThisThread();
  bool Bound() const { return fBound.load(std::memory_order_acquire); }
  // Seconds of processor time (user and system) the thread has used; 0
  // when unbound or unreadable.
  double Seconds() const;

 private:
  std::atomic<bool> fBound{false};  // set after the handle or clock id
#ifdef _WIN32
  void* fHandle = nullptr;
#else
  int fClock = 0;  // clockid_t
#endif
};

// Seconds of processor time (user and system) the whole process has used,
// all its threads; 0 when unreadable.
double ProcessSeconds();

}  // namespace lat
