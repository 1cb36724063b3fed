// The checks of every run: timers and legs left behind, lines nobody can
// release but the host, billing against the connected time.
#include "hsHost.h"

#include <algorithm>

namespace hs {

void Host::SessionEnded(int32_t session) {
  auto it = fSessions.find(session);
  if (it == fSessions.end() || !it->second.open) return;
  it->second.open = false;
  GiveBackRedirectedLegs(session);
  std::vector<int32_t> ids = std::move(it->second.timers);
  it->second.timers.clear();
  std::sort(ids.begin(), ids.end());
  for (int32_t id : ids) {
    auto t = fTimers.find(id);
    if (t == fTimers.end()) continue;
    fLeaks.push_back("timer " + std::to_string(t->first) + " of session " + std::to_string(session) + " (" +
                     std::to_string(t->second.interval) + " ms" + (t->second.periodic ? ", periodic" : "") +
                     ") still running when its session ended");
    DropFiring(t->second);
    fTimers.erase(t);
  }
}

std::vector<std::string> Host::Leaks() const {
  std::lock_guard<HostLock> hold(fLock);
  std::vector<std::string> leaks = fLeaks;
  // A leg whose party hung up is ended by the host itself; every other leg
  // holds a line until the session releases it.
  std::vector<const Node*> held;
  for (const auto& [id, n] : fNodes)
    if (n.handedOut && !n.released && !n.endedByHost) held.push_back(&n);
  std::sort(held.begin(), held.end(), [](const Node* a, const Node* b) { return a->id < b->id; });
  for (const Node* p : held) {
    const Node& n = *p;
    const int32_t id = n.id;
    leaks.push_back((n.out ? "out leg " : "call leg ") + std::to_string(id) + " (" + n.caller + ") of session " +
                      std::to_string(n.session) + " never released");
  }
  return leaks;
}

void Host::LegWithoutSession(int32_t code, const Bytes& record) {
  // A line seized for a session that has ended by the time it is reported
  // (the session gave up waiting for it): nobody can release it but the host.
  if (code != evt::kMakeCallDone || record.size() < kMcOutNode + 4) return;
  Node* n = FindNode(I32(record.data(), kMcOutNode));
  if (!n || !n->out || n->released) return;
  n->endedByHost = true;
  Note("out leg " + std::to_string(n->id) + " seized for session " + std::to_string(n->session) +
       ", which has ended: the host releases it");
}

std::vector<std::string> Host::BillingProblems() const {
  std::lock_guard<HostLock> hold(fLock);
  std::vector<std::string> problems;
  for (const auto& s : fTariff.Services()) {
    auto leg = fServiceLeg.find(s.serviceId);
    const Node* n = nullptr;
    if (leg != fServiceLeg.end()) {
      auto it = fNodes.find(leg->second);
      if (it != fNodes.end()) n = &it->second;
    }
    const int64_t connected =
        n && n->connectedAt >= 0 ? ((n->endedAt >= 0 ? n->endedAt : fNow) - n->connectedAt + 999) / 1000 : 0;
    if (s.secondsBilled > connected + 1)
      problems.push_back("service " + std::to_string(s.serviceId) + " billed " + std::to_string(s.secondsBilled) +
                         " s, but its legs were connected " + std::to_string(connected) + " s");
    // A close that reached the tariff service bills the whole talk, unless
    // the tariff service gave the talk no time at all.
    auto use = fServiceUse.find(s.serviceId);
    const bool givenNothing = s.secondsBilled == 0 && use != fServiceUse.end() && use->second.maxDuration == 0;
    const int64_t joined = n ? (n->JoinedMs(n->endedAt >= 0 ? n->endedAt : fNow) + 999) / 1000 : 0;
    if (s.closes > 0 && !givenNothing && s.secondsBilled + kBillSlackSeconds < joined)
      problems.push_back("service " + std::to_string(s.serviceId) + " billed only " + std::to_string(s.secondsBilled) +
                         " s of the " + std::to_string(joined) + " s its legs were connected");
  }
  // Every talk has a service open at the tariff service from its start to its end.
  std::vector<const Node*> talks;
  for (const auto& [id, n] : fNodes)
    if (n.out && n.connectedAt >= 0 && (n.endedAt >= 0 ? n.endedAt : fNow) - n.connectedAt > kBillSlackSeconds * 1000)
      talks.push_back(&n);
  std::sort(talks.begin(), talks.end(), [](const Node* a, const Node* b) { return a->id < b->id; });
  std::unordered_map<int32_t, std::vector<const ServiceUse*>> usesOf;  // by session
  if (!talks.empty())
    for (const auto& [service, use] : fServiceUse) usesOf[use.session].push_back(&use);
  for (const Node* n : talks) {
    const int64_t end = n->endedAt >= 0 ? n->endedAt : fNow;
    bool covered = false;
    for (const ServiceUse* use : usesOf[n->session])
      covered |= use->createdAt <= n->connectedAt && (use->closedAt < 0 || use->closedAt >= end - kBillSlackSeconds * 1000);
    if (!covered)
      problems.push_back("out leg " + std::to_string(n->id) + " of session " + std::to_string(n->session) + " talked " +
                         std::to_string((end - n->connectedAt + 999) / 1000) + " s with no service open");
  }
  return problems;
}

}  // namespace hs
