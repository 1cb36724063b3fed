// The counting semaphore: counts kept in user space in front of the
// system's semaphore must be neither lost nor doubled, whether a waiter
// spins, sleeps or times out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/scnPlatform.h"

#if defined(__linux__)
#include <sched.h>
#include <time.h>
#endif

namespace {

TEST(Semaphore, CountsReleasesBeforeAnyWait) {
  platform::Semaphore s;
  for (int i = 0; i < 3; ++i) s.Release();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.Wait(0)) << i;
  EXPECT_FALSE(s.Wait(0));
  EXPECT_FALSE(s.Wait(5, 100));
}

TEST(Semaphore, TakeUpToTakesWhatThereIsAndLeavesTheRest) {
  platform::Semaphore s;
  EXPECT_EQ(s.TakeUpTo(4), 0u);
  for (int i = 0; i < 3; ++i) s.Release();
  EXPECT_EQ(s.TakeUpTo(0), 0u);
  EXPECT_EQ(s.TakeUpTo(2), 2u);
  EXPECT_EQ(s.TakeUpTo(5), 1u);
  EXPECT_FALSE(s.Wait(0));
  // A waiter that timed out left no debt behind it.
  EXPECT_FALSE(s.Wait(1));
  s.Release();
  EXPECT_EQ(s.TakeUpTo(3), 1u);
}

#if defined(__linux__)
// On one processor the thread that would release can run only once the
// waiter stops: a spin there is pure loss. 50 waits that find nothing, each
// asked to spin 2 ms, would burn at least 100 ms of processor time if they
// spun. Processor time, not the clock: other work may hold the processor.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

TEST(Semaphore, OnOneProcessorAWaitDoesNotSpin) {
  cpu_set_t before, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  {
    platform::Semaphore s;
    const double t0 = ThreadSeconds();
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(s.Wait(0, 2000));
    EXPECT_LT(ThreadSeconds() - t0, 0.050);
  }
  sched_setaffinity(0, sizeof before, &before);
}
#endif

TEST(Semaphore, WaitTimesOutAndStillCountsALaterRelease) {
  platform::Semaphore s;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(s.Wait(20));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(15));
  // The timed-out waiter withdrew: one release is one count, not zero.
  s.Release();
  EXPECT_TRUE(s.Wait(0));
  EXPECT_FALSE(s.Wait(0));
}

TEST(Semaphore, SleepingWaiterIsWoken) {
  platform::Semaphore s;
  std::atomic<bool> got{false};
  unsigned spun = 0;
  std::thread waiter([&] { got = s.Wait(5000, 50, &spun); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  s.Release();
  waiter.join();
  EXPECT_TRUE(got.load());
  EXPECT_EQ(spun, platform::Semaphore::kSlept) << "the count came after the spin";
  EXPECT_FALSE(s.Wait(0));
  s.Release();
  EXPECT_TRUE(s.Wait(5000, 50, &spun));
  EXPECT_EQ(spun, 0u) << "the count was there";
}

// Producers release while consumers take with short waits (so that many
// time out and withdraw while releases arrive): every release is taken once.
TEST(Semaphore, NoCountLostOrDoubledUnderContention) {
  platform::Semaphore s;
  constexpr int kProducers = 3, kPerProducer = 20000, kConsumers = 2;
  std::atomic<int> taken{0};
  std::atomic<bool> produced{false};
  std::vector<std::thread> threads;
  for (int c = 0; c < kConsumers; ++c)
    threads.emplace_back([&, c] {
      for (;;) {
        if (s.Wait(1, c == 0 ? 20 : 0)) {
          taken.fetch_add(1);
        } else if (produced.load()) {
          return;
        }
      }
    });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i) {
        s.Release();
        if (i % 64 == p) std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });
  for (auto& t : producers) t.join();
  produced = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(taken.load(), kProducers * kPerProducer);
  EXPECT_FALSE(s.Wait(0));
}

}  // namespace
