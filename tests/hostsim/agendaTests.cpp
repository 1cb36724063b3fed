// The virtual-time agenda: instants first, then the window that scheduled
// an action, then the order within the window; dropped actions never run.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tools/hostsim/hsAgenda.h"

namespace {

using Agenda = hs::Agenda<std::string>;

std::vector<std::string> RunAll(Agenda& a) {
  std::vector<std::string> ran;
  while (a.Ready()) ran.push_back(a.Take().what);
  return ran;
}

Agenda::Entry At(int64_t ms, std::string what) { return Agenda::Entry{ms, 0, 0, std::move(what)}; }

TEST(Agenda, InstantsInTimeOrderWhateverOrderTheyWerePut) {
  Agenda a;
  for (int64_t ms : std::vector<int64_t>{700, 100, 400, 100000000000, 0, 400, -5}) a.Put(At(ms, std::to_string(ms)));
  EXPECT_EQ(RunAll(a), (std::vector<std::string>{"-5", "0", "100", "400", "400", "700", "100000000000"}));
}

// What a later window scheduled for an instant runs after what an earlier
// window scheduled for it, even when the earlier window scheduled it later:
// the order cannot depend on when the plug-in's answers came in.
TEST(Agenda, AtOneInstantByWindowThenByOrderWithinTheWindow) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> puts;  // window index (-1 none), action; all at one instant
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"outside every window: in the order put", {{-1, "a"}, {-1, "b"}, {-1, "c"}}, {"a", "b", "c"}},
      {"one window: in the order put", {{0, "a"}, {0, "b"}, {0, "c"}}, {"a", "b", "c"}},
      {"the earlier window first, though it scheduled last",
       {{1, "late-1"}, {1, "late-2"}, {0, "early"}},
       {"early", "late-1", "late-2"}},
      {"windows interleaved", {{2, "c1"}, {0, "a1"}, {1, "b1"}, {0, "a2"}, {2, "c2"}}, {"a1", "a2", "b1", "c1", "c2"}},
      {"outside every window: after every window opened so far",
       {{-1, "outside"}, {1, "b"}, {0, "a"}},
       {"a", "b", "outside"}},
  };
  for (const Case& c : cases) {
    Agenda a;
    for (int w = 0; w < 3; ++w) a.Open();
    for (const auto& [window, what] : c.puts) {
      a.Enter(window);
      a.Put(At(1000, what));
    }
    a.Enter(-1);
    EXPECT_EQ(RunAll(a), c.order) << c.name;
  }
}

TEST(Agenda, ADroppedActionNeverRunsAndTheRestKeepTheirOrder) {
  Agenda a;
  a.Open();
  std::vector<hs::AgendaKey> keys;
  for (int i = 0; i < 6; ++i) keys.push_back(a.Put(At(i % 2 == 0 ? 50 : 80, "x" + std::to_string(i))));
  a.Drop(keys[2]);
  a.Drop(keys[3]);
  a.Drop(keys[3]);  // twice: nothing more
  a.Enter(-1);
  ASSERT_TRUE(a.Ready());
  EXPECT_EQ(a.NextMs(), 50);
  EXPECT_EQ(a.Take().what, "x0");
  a.Drop(keys[0]);  // has run: nothing
  EXPECT_EQ(RunAll(a), (std::vector<std::string>{"x4", "x1", "x5"}));
  // A dropped slot is used again without disturbing what is put after.
  a.Put(At(60, "y"));
  a.Put(At(60, "z"));
  EXPECT_EQ(RunAll(a), (std::vector<std::string>{"y", "z"}));
}

TEST(Agenda, AnInstantDroppedWholeIsPassedOverAndItsBucketServesAnother) {
  Agenda a;
  std::vector<hs::AgendaKey> crowd;
  for (int i = 0; i < 200; ++i) crowd.push_back(a.Put(At(10, "crowd")));  // more than a bucket keeps
  a.Put(At(20, "after"));
  for (const auto& k : crowd) a.Drop(k);
  ASSERT_TRUE(a.Ready());
  EXPECT_EQ(a.NextMs(), 20);
  EXPECT_EQ(a.Take().what, "after");
  EXPECT_FALSE(a.Ready());
  a.Put(At(10, "back at 10"));  // an instant that was emptied gets a bucket again
  a.Put(At(5, "earlier"));
  EXPECT_EQ(RunAll(a), (std::vector<std::string>{"earlier", "back at 10"}));
}

TEST(Agenda, TheWindowsTraceComesOutInWindowOrderWithoutEmptiedLines) {
  Agenda a;
  const int first = a.Open();
  const int second = a.Open();
  a.WindowAt(second).trace.push_back("second 1");
  a.WindowAt(first).trace.push_back("first 1");
  a.WindowAt(first).trace.push_back("first 2");
  a.WindowAt(second).trace.push_back("second 2");
  a.WindowAt(first).trace[1].clear();  // its event never counted
  std::vector<std::string> trace{"before"};
  a.CloseWindows(trace);
  EXPECT_EQ(trace, (std::vector<std::string>{"before", "first 1", "second 1", "second 2"}));
  EXPECT_EQ(a.WindowCount(), 0u);
  // Window ids go on rising: an action of a new window comes after one put outside before it.
  a.Put(At(1, "outside"));
  a.Enter(a.Open());
  a.Put(At(1, "new window"));
  a.Enter(-1);
  EXPECT_EQ(RunAll(a), (std::vector<std::string>{"outside", "new window"}));
}

// Any mix of puts from any window, drops and takes runs in the order of
// (instant, window, order within the window), as a plain ordered map of the
// same keys does. The mixes are crowded instants where an earlier window's
// actions come after a later window's, as when the worker answers an
// earlier window while the host goes on. Then the same with instants a
// whole number of 2^17 ms apart as well, which share a cell of the agenda's
// table of instants.
TEST(Agenda, RunsLikeAnOrderedMapOfItsKeysUnderAnyMixOfPutsDropsAndTakes) {
  using Key = std::tuple<int64_t, uint64_t, uint64_t>;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    const int64_t apart = seed <= 200 ? 0 : int64_t{1} << 17;
    std::mt19937 random(seed);
    Agenda a;
    std::map<Key, std::string> expected;
    std::vector<hs::AgendaKey> keys;
    int windows = 0;
    int64_t now = 0;  // nothing is put before what has run
    for (int op = 0; op < 400; ++op) {
      const unsigned pick = random() % 16;
      if (pick == 0) {
        a.Open();
        ++windows;
      } else if (pick == 1) {
        a.Enter(windows == 0 ? -1 : static_cast<int>(random() % static_cast<unsigned>(windows + 1)) - 1);
      } else if (pick <= 9) {
        int64_t ms = now + static_cast<int64_t>(random() % 3);
        if (apart != 0) ms += apart * static_cast<int64_t>(random() % 3);
        const std::string what = std::to_string(op);
        const hs::AgendaKey key = a.Put(At(ms, what));
        keys.push_back(key);
        expected[Key{key.ms, key.window, key.sub}] = what;
      } else if (pick <= 11 && !keys.empty()) {
        const hs::AgendaKey key = keys[random() % keys.size()];
        a.Drop(key);
        expected.erase(Key{key.ms, key.window, key.sub});
      } else {
        ASSERT_EQ(a.Ready(), !expected.empty()) << "seed " << seed << " op " << op;
        if (expected.empty()) continue;
        ASSERT_EQ(a.NextMs(), std::get<0>(expected.begin()->first)) << "seed " << seed << " op " << op;
        ASSERT_EQ(a.Next().what, expected.begin()->second) << "seed " << seed << " op " << op;
        now = a.NextMs();
        ASSERT_EQ(a.Take().what, expected.begin()->second) << "seed " << seed << " op " << op;
        expected.erase(expected.begin());
      }
    }
    a.Enter(-1);
    std::vector<std::string> rest;
    for (const auto& [key, what] : expected) rest.push_back(what);
    EXPECT_EQ(RunAll(a), rest) << "seed " << seed;
  }
}

}  // namespace
