// The checks of every run: timers and legs left behind, and billing against
// the time the legs were connected (no talk without a service open).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "hsModel.h"
#include "tools/wire/wireRecords.h"
#include "hsTariff.h"

namespace hs {

class RunChecks {
 public:
  using Nodes = std::unordered_map<int32_t, model::Node>;
  static constexpr int64_t kBillSlackSeconds = 2;

  // A tariff request as the plug-in sent it, before the tariff service answers it.
  void TariffRequest(int32_t code, const Bytes& request);
  // The tariff service's answer (`result` 0: success) to that request of `session` at `now`.
  void TariffAnswered(int32_t session, int32_t code, const Bytes& reply, int32_t result, int64_t now);
  // A timer still running when its session ended.
  void TimerLeftRunning(int32_t id, int32_t session, const model::Timer& timer);

  // Resources a session left behind: legs never released, timers still
  // running when the session ended. One line each.
  std::vector<std::string> Leaks(const Nodes& nodes) const;
  // Services billed for more seconds than their legs were connected, or
  // for fewer; talks with no service open.
  std::vector<std::string> BillingProblems(const TariffService& tariff, const Nodes& nodes, int64_t now) const;
  std::size_t ApproxBytes() const;
  // The service the session was granted last and has not asked to close; -1: none.
  int32_t OpenServiceOf(int32_t session) const;
  // The session that asked for the service; -1: unknown.
  int32_t SessionOfService(int32_t service) const;

 private:
  // Each service the tariff service created: the session that asked for it,
  // when, and when the session first asked to close it.
  struct ServiceUse {
    int32_t session;
    int64_t createdAt;
    int64_t closedAt = -1;
    int32_t maxDuration = -1;  // of the talk, as the last start or fix reply gave it
  };
  std::map<int32_t, int32_t> fServiceLeg;  // service id -> its out node
  std::map<int32_t, ServiceUse> fServiceUse;
  std::unordered_map<int32_t, int32_t> fOpenService;  // session -> the service it was granted last, until closed
  std::vector<std::string> fLeaks;
};

}  // namespace hs
