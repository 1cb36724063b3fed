/*
 * Narrows the process (Windows) or the calling thread (Linux) to a single processor for as long as
 * an object lives. The constructor reads the present mask, picks one processor from it and sets
 * that; only when this succeeds does it keep the old mask, which the destructor puts back. A
 * failure at any step leaves fSaved null, so the destructor then changes nothing.
 */
#include "platform/scnAffinity.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

#include <vector>

namespace platform {

#if defined(_WIN32)

struct OneProcessor::Saved {
  DWORD_PTR mask;
};

OneProcessor::OneProcessor(int which) {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return;
  std::vector<DWORD_PTR> bits;
  // Clearing the lowest set bit steps the loop, and isolating it gives the entry: mask 1010 yields
  // 0010, then 1000.
  for (DWORD_PTR m = process; m != 0; m &= m - 1) bits.push_back(m & ~(m - 1));
  // A 32-bit process sees at most as many processors as its mask has bits.
  const DWORD number = GetCurrentProcessorNumber();
  const DWORD_PTR current = number < sizeof(DWORD_PTR) * 8 ? DWORD_PTR{1} << number : 0;
  const DWORD_PTR chosen = which >= 0                 ? bits[static_cast<unsigned>(which) % bits.size()]
                           : (process & current) != 0 ? current
                                                      : bits[0];
  if (!SetProcessAffinityMask(GetCurrentProcess(), chosen)) return;
  fSaved = new Saved{process};
  fHeld = true;
}

OneProcessor::~OneProcessor() {
  if (fSaved != nullptr) SetProcessAffinityMask(GetCurrentProcess(), fSaved->mask);
  delete fSaved;
}

#else

struct OneProcessor::Saved {
  cpu_set_t set;
};

OneProcessor::OneProcessor(int which) {
  Saved saved;
  CPU_ZERO(&saved.set);
  if (sched_getaffinity(0, sizeof saved.set, &saved.set) != 0) return;
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &saved.set)) cpus.push_back(c);
  if (cpus.empty()) return;
  const int current = sched_getcpu();
  // With processors 0, 2 and 5 allowed, which = 4 takes index 4 % 3 = 1, processor 2.
  const int chosen = which >= 0 ? cpus[static_cast<unsigned>(which) % cpus.size()]
                     : current >= 0 && current < CPU_SETSIZE && CPU_ISSET(current, &saved.set) ? current
                                                                                               : cpus[0];
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(chosen, &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0) return;
  fSaved = new Saved(saved);
  fHeld = true;
}

OneProcessor::~OneProcessor() {
  // Pid 0 means the calling thread, so destroy the object on the thread that made it; threads
  // started meanwhile keep the one processor.
  if (fSaved != nullptr) sched_setaffinity(0, sizeof fSaved->set, &fSaved->set);
  delete fSaved;
}

#endif

}  // namespace platform
