// The checks of every run: timers and legs left behind, and billing against
// the time the legs were connected (no talk without a service open).
#include "hsHostChecks.h"

#include <algorithm>

namespace hs {

using model::Node;

// Ties the service id at offset 48 to the leg id at offset 60; the 64 bytes asked for cover both
// four-byte reads. The tie is made before the answer is known, so a start that is then refused
// leaves it too, and a later start of the same service replaces the leg.
void RunChecks::TariffRequest(int32_t code, const Bytes& r) {
  if (code == tar::kStartService && r.size() >= 64) fServiceLeg[I32(r.data(), 48)] = I32(r.data(), 60);
}

void RunChecks::TariffAnswered(int32_t session, int32_t code, const Bytes& r, int32_t result, int64_t now) {
  // Who asked for each service and when it was closed, for the talk's check.
  const std::size_t size = r.size();
  // Only a granted service gets an entry, and the later branches look it up, so starts, fixes and
  // closes of an unknown service change nothing.
  if (code == tar::kCreateMTRService && result == 0 && size >= tar::kMtrServiceId + 4) {
    fServiceUse[I32(r.data(), tar::kMtrServiceId)] = ServiceUse{session, now};
    // A second grant takes the place of the first here, while the first keeps its own entry in
    // fServiceUse, still unclosed.
    fOpenService[session] = I32(r.data(), tar::kMtrServiceId);
  }
  // Start and fix replies hold the duration at different offsets, so the size needed depends on
  // the code. The last successful reply wins.
  if ((code == tar::kStartService || code == tar::kFixService) && result == 0 &&
      size >= (code == tar::kStartService ? tar::kStartMaxDur : tar::kFixMaxDur) + 4)
    if (auto use = fServiceUse.find(I32(r.data(), tar::kStartServiceId)); use != fServiceUse.end())
      use->second.maxDuration = I32(r.data(), code == tar::kStartService ? tar::kStartMaxDur : tar::kFixMaxDur);
  // The result is not looked at: asking to close is enough. Only the first close sets the time, so
  // a repeated one cannot move it later.
  if (code == tar::kCloseService && size >= tar::kCloseServiceId + 4)
    if (auto use = fServiceUse.find(I32(r.data(), tar::kCloseServiceId));
        use != fServiceUse.end() && use->second.closedAt < 0) {
      use->second.closedAt = now;
      // Closing an older service must not forget a newer one granted to the same session since.
      if (auto open = fOpenService.find(use->second.session); open != fOpenService.end() && open->second == use->first)
        fOpenService.erase(open);
    }
}

int32_t RunChecks::OpenServiceOf(int32_t session) const {
  const auto open = fOpenService.find(session);
  return open == fOpenService.end() ? -1 : open->second;
}

// Still answers after the service was closed, since entries of fServiceUse are not erased.
int32_t RunChecks::SessionOfService(int32_t service) const {
  const auto use = fServiceUse.find(service);
  return use == fServiceUse.end() ? -1 : use->second.session;
}

// The line is built at once, so nothing refers to the timer afterwards.
void RunChecks::TimerLeftRunning(int32_t id, int32_t session, const model::Timer& timer) {
  fLeaks.push_back("timer " + std::to_string(id) + " of session " + std::to_string(session) + " (" +
                   std::to_string(timer.interval) + " ms" + (timer.periodic ? ", periodic" : "") +
                   ") still running when its session ended");
}

std::vector<std::string> RunChecks::Leaks(const Nodes& nodes) const {
  std::vector<std::string> leaks = fLeaks;
  // A leg whose party hung up is ended by the host itself; every other leg
  // holds a line until the session releases it.
  std::vector<const Node*> held;
  for (const auto& [id, n] : nodes)
    if (n.handedOut && !n.released && !n.endedByHost) held.push_back(&n);
  // The map's order is arbitrary; sorting by id makes the report the same from run to run.
  std::sort(held.begin(), held.end(), [](const Node* a, const Node* b) { return a->id < b->id; });
  for (const Node* p : held) {
    const Node& n = *p;
    const int32_t id = n.id;
    leaks.push_back((n.out ? "out leg " : "call leg ") + std::to_string(id) + " (" + n.caller + ") of session " +
                    std::to_string(n.session) + " never released");
  }
  return leaks;
}

// Checks each service against its leg, then each talk against its session's services. A leg that
// has not ended is measured up to `now`.
std::vector<std::string> RunChecks::BillingProblems(const TariffService& tariff, const Nodes& nodes,
                                                    int64_t now) const {
  std::vector<std::string> problems;
  for (const auto& s : tariff.Services()) {
    auto leg = fServiceLeg.find(s.serviceId);
    const Node* n = nullptr;
    if (leg != fServiceLeg.end()) {
      auto it = nodes.find(leg->second);
      if (it != nodes.end()) n = &it->second;
    }
    // Begun seconds count whole: 4001 ms gives 5, so 6 billed seconds pass and 7 are reported.
    // With no leg known, or one never connected, it is 0.
    const int64_t connected =
        n && n->connectedAt >= 0 ? ((n->endedAt >= 0 ? n->endedAt : now) - n->connectedAt + 999) / 1000 : 0;
    if (s.secondsBilled > connected + 1)
      problems.push_back("service " + std::to_string(s.serviceId) + " billed " + std::to_string(s.secondsBilled) +
                         " s, but its legs were connected " + std::to_string(connected) + " s");
    // A close that reached the tariff service bills the whole talk, unless
    // the tariff service gave the talk no time at all.
    auto use = fServiceUse.find(s.serviceId);
    const bool givenNothing = s.secondsBilled == 0 && use != fServiceUse.end() && use->second.maxDuration == 0;
    const int64_t joined = n ? (n->JoinedMs(n->endedAt >= 0 ? n->endedAt : now) + 999) / 1000 : 0;
    // With 10 s joined, 8 billed seconds pass and 7 are reported.
    if (s.closes > 0 && !givenNothing && s.secondsBilled + kBillSlackSeconds < joined)
      problems.push_back("service " + std::to_string(s.serviceId) + " billed only " + std::to_string(s.secondsBilled) +
                         " s of the " + std::to_string(joined) + " s its legs were connected");
  }
  // Every talk has a service open at the tariff service from its start to its end.
  std::vector<const Node*> talks;
  // A talk of exactly 2000 ms is still left out.
  for (const auto& [id, n] : nodes)
    if (n.out && n.connectedAt >= 0 && (n.endedAt >= 0 ? n.endedAt : now) - n.connectedAt > kBillSlackSeconds * 1000)
      talks.push_back(&n);
  std::sort(talks.begin(), talks.end(), [](const Node* a, const Node* b) { return a->id < b->id; });
  std::unordered_map<int32_t, std::vector<const ServiceUse*>> usesOf;  // by session
  if (!talks.empty())
    for (const auto& [service, use] : fServiceUse) usesOf[use.session].push_back(&use);
  for (const Node* n : talks) {
    const int64_t end = n->endedAt >= 0 ? n->endedAt : now;
    bool covered = false;
    // One service must span the whole talk; two in succession do not add up. For a talk from 10000
    // to 70000 ms, a service created by 10000 and closed at 68000 covers it, one closed at 67999
    // does not.
    for (const ServiceUse* use : usesOf[n->session])
      covered |=
          use->createdAt <= n->connectedAt && (use->closedAt < 0 || use->closedAt >= end - kBillSlackSeconds * 1000);
    if (!covered)
      problems.push_back("out leg " + std::to_string(n->id) + " of session " + std::to_string(n->session) + " talked " +
                         std::to_string((end - n->connectedAt + 999) / 1000) + " s with no service open");
  }
  return problems;
}

// An estimate: a fixed overhead for each map entry, and a string's heap block only when its
// capacity exceeds 15 characters.
std::size_t RunChecks::ApproxBytes() const {
  constexpr std::size_t kTreeNode = 16;
  std::size_t n = fServiceLeg.size() * (kTreeNode + 8) + fServiceUse.size() * (kTreeNode + sizeof(ServiceUse) + 4) +
                  fOpenService.size() * (kTreeNode + 8);
  for (const auto& l : fLeaks) n += sizeof(l) + (l.capacity() > 15 ? l.capacity() + 1 : 0);
  return n;
}

}  // namespace hs
