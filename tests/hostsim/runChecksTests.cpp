// The run's checks on their own: which legs and timers count as left
// behind, and which talks had no service open at the tariff service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/hostsim/hsHostChecks.h"

namespace {

using hs::Bytes;
using hs::RunChecks;
using hs::model::Node;

Node Leg(int32_t id, int32_t session, const std::string& caller, bool out) {
  Node n{id, session, caller};
  n.out = out;
  return n;
}

TEST(RunChecks, LegsHeldByTheSessionAreLeftBehindOthersAreNot) {
  RunChecks checks;
  RunChecks::Nodes nodes;
  nodes[7] = Leg(7, 2, "74950001111", true);  // listed after leg 5 though added first
  nodes[5] = Leg(5, 1, "anna", false);
  Node released = Leg(6, 1, "74950002222", true);
  released.released = true;
  nodes[6] = released;
  Node hungUp = Leg(8, 1, "boris", false);
  hungUp.endedByHost = true;  // the party hung up: the host ends it itself
  nodes[8] = hungUp;
  Node noLine = Leg(9, 3, "74950003333", true);
  noLine.handedOut = false;  // the dial got no line
  nodes[9] = noLine;
  hs::model::Timer timer{1, 1000, true};
  checks.TimerLeftRunning(4, 1, timer);
  EXPECT_EQ(checks.Leaks(nodes), (std::vector<std::string>{
                                     "timer 4 of session 1 (1000 ms, periodic) still running when its session ended",
                                     "call leg 5 (anna) of session 1 never released",
                                     "out leg 7 (74950001111) of session 2 never released",
                                 }));
}

Bytes Reply(std::size_t size, std::size_t idAt, int32_t service) {
  Bytes r = hs::Record(static_cast<uint32_t>(size));
  hs::SetI32(r.data(), idAt, service);
  return r;
}

// A talk of an out leg from 10 s to 40 s of session 1, and what the
// session did with its service meanwhile.
TEST(RunChecks, ATalkNeedsAServiceOpenFromItsStartToItsEnd) {
  constexpr int32_t kService = 0x500;
  struct Case {
    const char* name;
    int64_t createdAt;  // -1: never created
    int32_t result;     // of the creation
    int64_t closedAt;   // -1: never closed
    int32_t session;    // that asked for the service
    bool covered;
  };
  const Case cases[] = {
      {"open throughout", 5000, 0, -1, 1, true},
      {"closed when the talk ended", 5000, 0, 40000, 1, true},
      {"closed within the slack before the end", 5000, 0, 38000, 1, true},
      {"closed well before the end", 5000, 0, 30000, 1, false},
      {"created after the talk began", 15000, 0, -1, 1, false},
      {"creation refused", 5000, 1, -1, 1, false},
      {"another session's service", 5000, 0, -1, 2, false},
      {"no service at all", -1, 0, -1, 1, false},
  };
  for (const Case& c : cases) {
    RunChecks checks;
    if (c.createdAt >= 0)
      checks.TariffAnswered(c.session, hs::tar::kCreateMTRService,
                            Reply(hs::tar::kMtrServiceId + 4, hs::tar::kMtrServiceId, kService), c.result, c.createdAt);
    if (c.closedAt >= 0)
      checks.TariffAnswered(c.session, hs::tar::kCloseService,
                            Reply(hs::tar::kCloseServiceId + 4, hs::tar::kCloseServiceId, kService), 0, c.closedAt);
    RunChecks::Nodes nodes;
    Node talk = Leg(3, 1, "74950001111", true);
    talk.connectedAt = 10000;
    talk.endedAt = 40000;
    nodes[3] = talk;
    const std::vector<std::string> problems = checks.BillingProblems(hs::TariffService(), nodes, 60000);
    if (c.covered) {
      EXPECT_TRUE(problems.empty()) << c.name << ": " << (problems.empty() ? "" : problems[0]);
    } else {
      EXPECT_EQ(problems, std::vector<std::string>{"out leg 3 of session 1 talked 30 s with no service open"})
          << c.name;
    }
  }
}

TEST(RunChecks, ATalkNoLongerThanTheSlackAndACallLegAreNotTalks) {
  RunChecks checks;
  RunChecks::Nodes nodes;
  Node shortTalk = Leg(3, 1, "74950001111", true);
  shortTalk.connectedAt = 10000;
  shortTalk.endedAt = 10000 + RunChecks::kBillSlackSeconds * 1000;
  nodes[3] = shortTalk;
  Node caller = Leg(1, 1, "anna", false);
  caller.connectedAt = 0;
  nodes[1] = caller;
  EXPECT_TRUE(checks.BillingProblems(hs::TariffService(), nodes, 90000).empty());
  // Still connected: the talk runs up to now.
  nodes[3].endedAt = -1;
  EXPECT_EQ(checks.BillingProblems(hs::TariffService(), nodes, 90000),
            std::vector<std::string>{"out leg 3 of session 1 talked 80 s with no service open"});
}

}  // namespace
