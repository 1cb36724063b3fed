// Keeping a host and the plug-in's worker on one processor. In virtual time
// they take turns: on one processor no message, record or session state
// moves between processor caches, which on a shared machine costs more than
// the work. Used by the test host's tools, never by the plug-in.
#pragma once

namespace platform {

class OneProcessor {
 public:
  // Keeps the calling thread, and the threads it creates from now on, on one
  // of the processors it may use: the `which`-th of them, counted round, or
  // the one it runs on now when `which` is negative. The whole process under
  // Windows.
  explicit OneProcessor(int which);
  ~OneProcessor();  // gives the calling thread back the processors it had
  OneProcessor(const OneProcessor&) = delete;
  OneProcessor& operator=(const OneProcessor&) = delete;

  bool Held() const { return fHeld; }

 private:
  struct Saved;
  Saved* fSaved = nullptr;
  bool fHeld = false;
};

}  // namespace platform
