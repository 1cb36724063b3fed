// Sessions through the exports: opening, delivery order, broadcast, close
// requests, shutdown and concurrent host threads.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "itCommon.h"

using namespace host;
using namespace hs;

namespace it {
namespace {

class Sessions : public PluginTest {};

TEST_F(Sessions, OpenGivesTheHandleTheSessionUsesInCallbacks) {
  const uint32_t handle = OpenProbe(5);
  Send(5, 0x10030001);
  ASSERT_TRUE(rec.WaitReports(5, 1));
  EXPECT_EQ(Reports(5)[0].handle, handle);

  uint32_t h2 = 0;
  int32_t err = -1;
  // The sixth argument of the extended open is ignored.
  EXPECT_EQ(Api().autoOpenSessionEx(&h2, 6, "probe SCENARIO", "", &Recorder::Callback, 0x7777, &err), kOk);
  EXPECT_EQ(err, kErrNone);
  EXPECT_NE(h2, 0u);
  EXPECT_NE(h2, handle);
}

struct OpenFailure {
  const char* what;
  const char* scenario;
  const char* params;
  int32_t result;
  int32_t error;
};

class FailedOpen : public PluginTest, public ::testing::WithParamInterface<OpenFailure> {};

// A session that does not open stores a null handle and never reaches the
// host, not even with the closing notice.
TEST_P(FailedOpen, StoresNullAndSendsNothing) {
  const OpenFailure& c = GetParam();
  for (int ex = 0; ex < 2; ++ex) {
    uint32_t handle = 0xFFFFFFFF;
    int32_t err = -1;
    int32_t r = ex ? Api().autoOpenSessionEx(&handle, 9, c.scenario, c.params, &Recorder::Callback, 1, &err)
                   : Api().autoOpenSession(&handle, 9, c.scenario, c.params, &Recorder::Callback, &err);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(err, c.error);
    EXPECT_EQ(handle, 0u);
  }
  // Construction asks the host for parameter 7; nothing else may follow.
  for (const auto& command : rec.Commands()) EXPECT_EQ(command.code, cmd::kParameter) << std::hex << command.code;
  int32_t err = -1;
  EXPECT_EQ(Api().autoProcessMessage(9, 0x10030001, nullptr, 0, -1, &err), kFailed);
  EXPECT_EQ(err, kErrUnknownSession);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedOpen,
    ::testing::Values(OpenFailure{"unknown_scenario", "Nobody", "", kFailed, kErrUnknownScenario},
                      OpenFailure{"null_scenario", nullptr, nullptr, kFailed, kErrUnknownScenario},
                      OpenFailure{"start_fails", "Probe Scenario", "ProbeStart=fail", kFailed, 0x5000001},
                      OpenFailure{"start_throws", "Probe Scenario", "ProbeStart=throw", kException, kErrException},
                      OpenFailure{"class_gives_no_session", "Probe Faulty", "", kFailed, kErrException}),
    [](const auto& row) { return std::string(row.param.what); });

TEST_F(Sessions, MessagesArriveInOrderWithTheirContextAndTag) {
  OpenProbe(3);
  uint8_t small[4] = {4, 0, 0, 0};
  uint8_t zero[4] = {0, 0, 0, 0};
  uint8_t twelve[12] = {12};
  Send(3, 0x10030001, twelve, 11, 21);
  Send(3, 0x10030002, small, 12, 22);
  Send(3, 0x10030003, zero, 13, 23);
  Send(3, 0x10030004, nullptr, 14, 24);
  ASSERT_TRUE(rec.WaitReports(3, 4));
  auto r = Reports(3);
  const int32_t codes[] = {0x10030001, 0x10030002, 0x10030003, 0x10030004};
  const uint32_t sizes[] = {12, 4, 0, 0xFFFFFFFF};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(I32(r[i].record.data(), kRepCode), codes[i]);
    EXPECT_EQ(I32(r[i].record.data(), kRepContext), 11 + i);
    EXPECT_EQ(I32(r[i].record.data(), kRepTag), 21 + i);
    EXPECT_EQ(U32(r[i].record.data(), kRepRecordSize), sizes[i]);
    // The session's message context and tag are the message's while it is handled,
    EXPECT_EQ(I32(r[i].record.data(), kRepMsgContext), 11 + i);
    EXPECT_EQ(I32(r[i].record.data(), kRepMsgTag), 21 + i);
    // and its commands carry them to the host.
    EXPECT_EQ(r[i].context, 11 + i);
    EXPECT_EQ(r[i].tag, 21 + i);
  }
}

TEST_F(Sessions, UnknownSessionQueuesNothing) {
  OpenProbe(1);
  Stall(1, 300);
  const uint32_t before = QueueLength();
  int32_t err = -1;
  uint8_t r[12] = {12};
  EXPECT_EQ(Api().autoProcessMessage(7, 0x10020001, r, 0, -1, &err), kFailed);
  EXPECT_EQ(err, kErrUnknownSession);
  // Session number -1 is only for the shutdown broadcast.
  EXPECT_EQ(Api().autoProcessMessage(-1, 0x10010001, nullptr, 0, -1, &err), kFailed);
  EXPECT_EQ(err, kErrUnknownSession);
  EXPECT_EQ(QueueLength(), before);
}

TEST_F(Sessions, ShutdownBroadcastQueuesOneCopyPerSession) {
  for (int32_t n : {10, 11, 12}) OpenProbe(n);
  Stall(10, 300);
  uint8_t r[16] = {16, 0, 0, 0, 0xAB};
  int32_t err = -1;
  EXPECT_EQ(Api().autoProcessMessage(-1, evt::kShutdown, r, 5, 6, &err), kOk);
  EXPECT_EQ(err, kErrNone);
  EXPECT_EQ(QueueLength(), 3u);
  // Each session ends on it and tells the host.
  ASSERT_TRUE(rec.WaitFor([](const std::vector<Command>& cs) {
    int closed = 0;
    for (const auto& c : cs) closed += c.code == cmd::kClosed;
    return closed == 3;
  }));
  for (int32_t n : {10, 11, 12}) {
    auto reports = Reports(n);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(I32(reports.back().record.data(), kRepCode), evt::kShutdown);
    EXPECT_EQ(U32(reports.back().record.data(), kRepRecordSize), 16u);
    auto closed = rec.CommandsOf(n, cmd::kClosed);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_FALSE(closed[0].hadRecord);
    EXPECT_FALSE(closed[0].hadErrOut);
    // The closing notice carries the closing message's context and tag 0.
    EXPECT_EQ(closed[0].context, 5);
    EXPECT_EQ(closed[0].tag, 0);
  }
}

TEST_F(Sessions, ShutdownBroadcastWithNoSessions) {
  int32_t err = -1;
  EXPECT_EQ(Api().autoProcessMessage(-1, evt::kShutdown, nullptr, 0, -1, &err), kOk);
  EXPECT_EQ(err, kErrNone);
}

TEST_F(Sessions, CloseRequestDropsQueuedMessagesAndRefusesLaterOnes) {
  OpenProbe(4);
  Stall(4, 300);
  Send(4, kProbeClose, nullptr, 9, 8);
  Send(4, 0x10030001);  // queued behind the close: dropped
  ASSERT_TRUE(rec.WaitFor([](const std::vector<Command>& cs) {
    for (const auto& c : cs)
      if (c.code == cmd::kClosed) return true;
    return false;
  }));
  int32_t err = -1;
  EXPECT_EQ(Api().autoProcessMessage(4, 0x10030001, nullptr, 0, -1, &err), kFailed);
  EXPECT_EQ(err, kErrUnknownSession);
  auto reports = Reports(4);
  ASSERT_EQ(reports.size(), 2u);  // the stall and the close
  EXPECT_EQ(I32(reports[1].record.data(), kRepCode), kProbeClose);
  auto closed = rec.CommandsOf(4, cmd::kClosed);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].context, 9);
}

// The host reuses a session number as soon as the session that had it has
// closed: what was queued for the ended session is dropped, not delivered
// to the new one.
TEST_F(Sessions, MessagesQueuedForAnEndedSessionDoNotReachTheNextWithItsNumber) {
  const uint32_t first = OpenProbe(40);
  std::atomic<uint32_t> second{0};
  rec.SetAnswer([&](const Command& command, void*, int32_t*) {
    if (command.code == cmd::kClosed && command.session == 40 && second == 0) {
      uint32_t h = 0;
      int32_t err = -1;
      Api().autoOpenSession(&h, 40, "Probe Scenario", "", &Recorder::Callback, &err);
      second = h;
    }
    return kOk;
  });
  Stall(40, 300);
  Send(40, kProbeClose, nullptr, 0, 1);
  uint8_t timer[12] = {12};
  Send(40, 0x10020001, timer, 0, 2);  // a timer and a line event of the ended call
  Send(40, 0x10030002, nullptr, 0, 3);
  ASSERT_TRUE(rec.WaitFor([&](const std::vector<Command>&) { return second != 0; }));
  ASSERT_NE(second.load(), first);
  Send(40, 0x10030001, nullptr, 0, 4);  // the new session's own
  ASSERT_TRUE(rec.WaitFor([&](const std::vector<Command>& cs) {
    for (const auto& c : cs)
      if (c.code == kProbeReport && c.handle == second) return true;
    return false;
  }));
  rec.SetAnswer(nullptr);
  std::vector<int32_t> firstTags, secondTags;
  for (const auto& r : Reports(40))
    (r.handle == first ? firstTags : secondTags).push_back(I32(r.record.data(), kRepTag));
  EXPECT_EQ(firstTags, (std::vector<int32_t>{-1, 1})) << "the stall and the close";
  EXPECT_EQ(secondTags, (std::vector<int32_t>{4}));
}

TEST_F(Sessions, HostCloseMessageEndsTheSession) {
  OpenProbe(8);
  Send(8, evt::kClose, nullptr, 3, 4);
  ASSERT_TRUE(rec.WaitFor([](const std::vector<Command>& cs) {
    for (const auto& c : cs)
      if (c.code == cmd::kClosed && c.session == 8) return true;
    return false;
  }));
  int32_t err = -1;
  EXPECT_EQ(Api().autoProcessMessage(8, 0x10030001, nullptr, 0, -1, &err), kFailed);
  EXPECT_EQ(err, kErrUnknownSession);
}

TEST_F(Sessions, AThrowingHandlerLeavesTheSessionOpen) {
  OpenProbe(2);
  Send(2, kProbeThrow);
  Send(2, 0x10030001);
  ASSERT_TRUE(rec.WaitReports(2, 2));
  EXPECT_EQ(I32(Reports(2)[1].record.data(), kRepCode), 0x10030001);
  EXPECT_TRUE(rec.CommandsOf(2, cmd::kClosed).empty());
}

TEST_F(Sessions, DebugTextThroughTheSessionInfoExport) {
  const uint32_t handle = OpenProbe(17);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", handle);
  const std::string want = "Scenario=Probe Scenario\r\nHandle=" + std::string(hex) + "\r\nSessionACT=17";
  const int32_t n = static_cast<int32_t>(want.size());
  std::vector<char> buf(n + 8, '#');
  int32_t size = n, err = -1;
  EXPECT_EQ(Api().autoGetSessionInfo(17, buf.data(), &size, &err), kFailed);
  EXPECT_EQ(err, kErrBadSize);
  EXPECT_EQ(size, n + 1) << "reports the size it needs";
  EXPECT_EQ(buf[0], '#');
  size = 0;
  EXPECT_EQ(Api().autoGetSessionInfo(17, nullptr, &size, &err), kFailed);
  EXPECT_EQ(err, kErrBadSize);
  EXPECT_EQ(size, n + 1) << "reports the size it needs without a buffer";
  size = n + 1;
  EXPECT_EQ(Api().autoGetSessionInfo(17, buf.data(), &size, &err), kOk);
  EXPECT_EQ(err, kErrNone);
  EXPECT_EQ(std::string(buf.data()), want);
  EXPECT_EQ(buf[n + 1], '#');
  size = n + 8;
  EXPECT_EQ(Api().autoGetSessionInfo(17, buf.data(), &size, &err), kOk);
  EXPECT_EQ(size, n + 1) << "reports the size it needed";
  EXPECT_EQ(Api().autoGetSessionInfo(18, buf.data(), &size, &err), kFailed);
  EXPECT_EQ(err, kErrUnknownSession);
  EXPECT_EQ(Api().autoGetSessionInfo(17, buf.data(), nullptr, &err), kFailed);
  EXPECT_EQ(err, kErrBadSize);
}

// The last autoFinalize frees queued messages undelivered and open sessions
// without a word to the host.
TEST_F(Sessions, FinalizeWithQueuedMessagesAndOpenSessions) {
  OpenProbe(1);
  OpenProbe(2);
  Stall(1, 200);
  for (int i = 0; i < 20; ++i) Send(i % 2 + 1, 0x10030001);
  Api().autoFinalize();
  fInitialized = false;
  for (const auto& c : rec.Commands()) EXPECT_NE(c.code, cmd::kClosed) << "session " << c.session;
  EXPECT_EQ(Reports(1).size(), 1u) << "only the stall was delivered";
  EXPECT_TRUE(Reports(2).empty());
}

// The last autoFinalize wakes a sleeping worker instead of waiting out its
// 20 ms wait on the queue semaphore.
TEST_F(Sessions, FinalizeDoesNotWaitOutTheWorkersWait) {
  auto fastest = std::chrono::steady_clock::duration::max();
  for (int round = 0; round < 5; ++round) {
    if (round > 0) {
      rec.Clear();
      Api().autoInitialize();
    }
    OpenProbe(1);
    Send(1, 0x10030001);
    ASSERT_TRUE(rec.WaitReports(1, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the worker has gone to sleep
    const auto t0 = std::chrono::steady_clock::now();
    Api().autoFinalize();
    fastest = std::min(fastest, std::chrono::steady_clock::now() - t0);
  }
  fInitialized = false;
  EXPECT_LT(fastest, std::chrono::milliseconds(10));
}

// Several host threads submit while the worker delivers; each thread's
// messages reach its session in the order sent, and none is lost.
TEST_F(Sessions, ConcurrentSubmissionsKeepPerSessionOrder) {
  constexpr int kThreads = 4, kEach = 500;
  for (int t = 0; t < kThreads; ++t) OpenProbe(100 + t, "ProbeReport=1");
  OpenProbe(200);
  std::vector<std::thread> threads;
  std::atomic<int> refused{0};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        int32_t err = -1;
        if (Api().autoProcessMessage(100 + t, 0x10030002, nullptr, t, i, &err) != kPending) ++refused;
        // All threads also talk to one shared session.
        if (Api().autoProcessMessage(200, 0x10030002, nullptr, t, i, &err) != kPending) ++refused;
        if (i % 50 == 0) {
          uint8_t perf[8] = {8};
          Api().autoGetPerformanceInfo(perf, nullptr);
        }
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(refused.load(), 0);
  for (int t = 0; t < kThreads; ++t) ASSERT_TRUE(rec.WaitReports(100 + t, kEach));
  ASSERT_TRUE(rec.WaitReports(200, kThreads * kEach));
  for (int t = 0; t < kThreads; ++t) {
    auto r = Reports(100 + t);
    ASSERT_EQ(r.size(), static_cast<std::size_t>(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(I32(r[i].record.data(), kRepTag), i);
  }
  std::vector<int> next(kThreads, 0);
  for (const auto& c : Reports(200)) {
    const int t = I32(c.record.data(), kRepContext);
    ASSERT_EQ(I32(c.record.data(), kRepTag), next[t]++) << "thread " << t;
  }
}

// A host thread reads the debug text of a "Default Scenario" session while
// the worker changes that session's state, message after message, and the
// host answers the state changes' commands by submitting more messages from
// inside the callback: every read is one whole text the session had, no
// race, no deadlock.
TEST_F(Sessions, SessionInfoWhileTheSessionHandlesMessages) {
  constexpr int32_t kCmdDebugData = 0x2001000B, kWaitPin = 5, kWaitNumber = 20;
  uint32_t handle = 0;
  int32_t err = -1;
  ASSERT_EQ(Api().autoOpenSession(&handle, 30, "Default Scenario Probe", "", &Recorder::Callback, &err), kOk);
  OpenProbe(31, "ProbeReport=0");
  auto info = [] {
    char buf[2048];
    int32_t size = sizeof buf, e = -1;
    return Api().autoGetSessionInfo(30, buf, &size, &e) == kOk ? std::string(buf) : std::string();
  };
  RunOp(30, ProbeRun{100, {kWaitPin}});
  const std::string pinText = info();
  RunOp(30, ProbeRun{100, {kWaitNumber}});
  const std::string numberText = info();
  ASSERT_NE(pinText, numberText) << "the state shows in the debug text";
  ASSERT_NE(pinText.find("State="), std::string::npos) << pinText;
  rec.SetAnswer([](const Command& cmd, void*, int32_t*) {
    if (cmd.code == kCmdDebugData && cmd.session == 30)
      Api().autoProcessMessage(31, 0x10030002, nullptr, 0, -1, nullptr);
    return kOk;
  });
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0}, wrong{0}, pinSeen{0}, numberSeen{0};
  std::thread hammer([&] {
    while (!stop) {
      const std::string text = info();
      if (text == pinText) ++pinSeen;
      else if (text == numberText) ++numberSeen;
      else ++wrong;
      ++reads;
    }
  });
  constexpr int kMessages = 2000;
  const std::size_t results = rec.CommandsOf(30, kProbeResult).size();
  std::vector<uint8_t> run(kRunSize, 0);
  SetU32(run.data(), 0, kRunSize);
  SetI32(run.data(), kRunOp, 100);
  for (int i = 0; i < kMessages; ++i) {
    SetI32(run.data(), kRunArgs, i % 2 ? kWaitPin : kWaitNumber);
    Send(30, kProbeRun, run.data());
  }
  EXPECT_TRUE(rec.WaitFor(
      [&](const std::vector<Command>& cs) {
        std::size_t k = 0;
        for (const auto& c : cs) k += c.session == 30 && c.code == kProbeResult;
        return k >= results + kMessages;
      },
      std::chrono::seconds(60)));
  stop = true;
  hammer.join();
  rec.SetAnswer(nullptr);
  EXPECT_EQ(wrong.load(), 0) << "a text the session never had";
  EXPECT_GT(pinSeen.load(), 0);
  EXPECT_GT(numberSeen.load(), 0);
  EXPECT_EQ(info(), pinText) << "the last state set";
}

// The worker starts with the first submission: several host threads making
// their first submissions at the same moment start it exactly once.
TEST_F(Sessions, FirstSubmissionsFromManyThreadsAtOnce) {
  for (int round = 0; round < 20; ++round) {
    if (round > 0) {
      Api().autoFinalize();
      rec.Clear();
      Api().autoInitialize();
    }
    constexpr int kThreads = 8;
    for (int t = 0; t < kThreads; ++t) OpenProbe(300 + t);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        while (!go) std::this_thread::yield();
        Api().autoProcessMessage(300 + t, 0x10030001, nullptr, 0, t, nullptr);
      });
    go = true;
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) ASSERT_TRUE(rec.WaitReports(300 + t, 1)) << "round " << round;
  }
}

}  // namespace
}  // namespace it
