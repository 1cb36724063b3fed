#include <gtest/gtest.h>

#include "engine/scnWorkerSpin.h"

namespace {
// The worker spins only while messages have been coming close together, and
// never longer than the bound; after a wait in which none came it sleeps at
// once.
TEST(WorkerSpin, SpinsOnlyWhileMessagesComeCloseTogether) {
  struct Case {
    const char* what;
    uint32_t gapUs;  // every message came this long after the wait began
    bool spins;
  };
  const Case cases[] = {
      {"waiting already", 0, true},
      {"10 us apart", 10, true},
      {"30 us apart", 30, true},
      {"100 us apart: sleep", 100, false},
      {"a millisecond apart: sleep", 1000, false},
  };
  for (const Case& c : cases) {
    tWorkerSpin spin;
    EXPECT_EQ(spin.SpinUs(), 0u) << c.what << ": a new worker sleeps";
    for (int i = 0; i < 40; ++i) spin.Came(c.gapUs);
    EXPECT_EQ(spin.SpinUs() > 0, c.spins) << c.what;
    EXPECT_LE(spin.SpinUs(), tWorkerSpin::kMostUs) << c.what;
    if (c.spins) {
      EXPECT_GE(spin.SpinUs(), c.gapUs) << c.what << ": long enough for the usual gap";
    }
    spin.NoneCame();
    EXPECT_EQ(spin.SpinUs(), 0u) << c.what << ": none came";
  }
}

// One message slept for among close ones does not stop the spin, but a run
// of them does; messages waiting at once bring it back.
TEST(WorkerSpin, FollowsTheUsualGapNotTheLast) {
  tWorkerSpin spin;
  for (int i = 0; i < 40; ++i) spin.Came(5);
  spin.Slept();
  EXPECT_GT(spin.SpinUs(), 0u);
  for (int i = 0; i < 10; ++i) spin.Slept();
  EXPECT_EQ(spin.SpinUs(), 0u);
  for (int i = 0; i < 20; ++i) spin.Came(0);
  EXPECT_GT(spin.SpinUs(), 0u);
}

// A host that waits for every answer before it gives the next message makes
// the next wait spin however far apart messages came; the spin after it
// follows the usual gap again, so a host that stops leaves the worker asleep.
TEST(WorkerSpin, SpinsForTheNextMessageOnlyWhileAHostWaits) {
  struct Case {
    const char* what;
    void (*after)(tWorkerSpin&);
    bool spinsAfter;
  };
  const Case cases[] = {
      {"none came", [](tWorkerSpin& s) { s.NoneCame(); }, false},
      {"slept before it came", [](tWorkerSpin& s) { s.Slept(); }, false},
      {"came 5 us into the spin", [](tWorkerSpin& s) { s.Came(5); }, true},
  };
  for (const Case& c : cases) {
    tWorkerSpin spin;
    for (int i = 0; i < 40; ++i) spin.Slept();
    ASSERT_EQ(spin.SpinUs(), 0u) << c.what;
    spin.HostWaits();
    EXPECT_EQ(spin.SpinUs(), tWorkerSpin::kWhileHostWaitsUs) << c.what;
    c.after(spin);
    for (int i = 0; c.spinsAfter && i < 40; ++i) spin.Came(5);
    EXPECT_EQ(spin.SpinUs() > 0, c.spinsAfter) << c.what;
    EXPECT_LE(spin.SpinUs(), tWorkerSpin::kMostUs) << c.what;
  }
}
}  // namespace
