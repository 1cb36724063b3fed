// Opening a session when memory runs out at any one allocation: the open
// fails with an exception code and leaves the manager as it was, so that
// nothing later reaches the session it gave up (a freed session left in the
// manager's table is ended again at the last finalize, and the host with it).
// The whole program allocates through the counting operator new below, so
// this file is a test program of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "core/scnResult.h"
#include "engine/scnExports.h"

namespace {
std::atomic<int> gFailAfter{-1};  // allocations left before one fails; -1 none

void* Allocate(std::size_t size) {
  if (gFailAfter.load(std::memory_order_relaxed) >= 0 && gFailAfter.fetch_sub(1) == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

int32_t SCN_STDCALL Answer(uint32_t, int32_t, int32_t, void*, int32_t, int32_t, int32_t* err) {
  if (err != nullptr) *err = aeNone;
  return arOk;
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

TEST(AllocationFailure, AnOpenThatRunsOutOfMemoryLeavesNothingBehind) {
  int failed = 0;
  bool opened = false;
  for (int n = 0; n < 20000 && !opened; ++n) {
    autoInitialize();
    uint32_t handle = 0;
    int32_t err = 0;
    gFailAfter = n;
    const int32_t r = autoOpenSession(&handle, 7, "Default Scenario", "", &Answer, &err);
    gFailAfter = -1;
    if (r == arOk) opened = true;
    else {
      ASSERT_EQ(r, arException) << "allocation " << n;
      EXPECT_EQ(handle, 0u) << "allocation " << n;
      ++failed;
      // The number is free again: a second open of it works and ends cleanly.
      ASSERT_EQ(autoOpenSession(&handle, 7, "Default Scenario", "", &Answer, &err), arOk) << "allocation " << n;
    }
    autoFinalize();  // ends what is open; a session left in the table would be ended twice
  }
  EXPECT_TRUE(opened);
  EXPECT_GT(failed, 10);
}
