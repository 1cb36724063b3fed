#include "hsShortSlices.h"

#if defined(__linux__)
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#endif

namespace hs {

void AskShortSlices() {
#if defined(__linux__) && defined(SYS_sched_getattr) && defined(SYS_sched_setattr)
  // The system's scheduling attributes, first version of the record.
  struct Attributes {
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtimeNs;  // for the ordinary policies: the slice asked for
    uint64_t deadlineNs;
    uint64_t periodNs;
  };
  constexpr uint32_t kOrdinary = 0, kBatch = 3;
  constexpr uint64_t kSliceNs = 100000;  // the shortest the system grants
  Attributes a{};
  if (syscall(SYS_sched_getattr, 0, &a, sizeof a, 0) != 0) return;
  if (a.policy != kOrdinary && a.policy != kBatch) return;
  a.size = sizeof a;
  a.flags = 0;
  a.runtimeNs = kSliceNs;
  (void)syscall(SYS_sched_setattr, 0, &a, 0);  // refused on an older system: nothing changes
#endif
}

}  // namespace hs
