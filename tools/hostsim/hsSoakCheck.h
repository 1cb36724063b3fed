// The soak's invariants, checked on what one run of a call script produced:
// its trace, its log, the texts the host collected and its FAILED lines.
#pragma once

#include <string>
#include <vector>

#include "hsScript.h"
#include "hsSoakPlan.h"

namespace hs {

struct SoakFinding {
  std::string invariant;  // a short name, the same for every finding of its kind
  std::string detail;
};

// Invariant names, as the soak prints them.
namespace inv {
inline constexpr const char* kSessionEnds = "session-ends-by-own-path";
inline constexpr const char* kNothingAfterEnd = "nothing-after-end";
inline constexpr const char* kTariffSessionOnce = "tariff-session-closed-once";
inline constexpr const char* kTariffCloseOfUnopened = "tariff-close-of-unopened-session";
inline constexpr const char* kServiceOnce = "service-closed-once";
inline constexpr const char* kOutLegReleased = "out-leg-released";
inline constexpr const char* kTimerEnded = "timer-killed-or-fired";
inline constexpr const char* kRefusalIsFailure = "refused-tariff-request-is-failure";
inline constexpr const char* kPinHidden = "pin-hidden";
inline constexpr const char* kBilledWithinConnected = "billed-within-connected";
inline constexpr const char* kBilledCoversConnected = "billed-covers-connected";
inline constexpr const char* kTalkHasService = "talk-has-open-service";
inline constexpr const char* kFixPeriod = "fix-period";
inline constexpr const char* kBalance = "balance-not-negative";
inline constexpr const char* kHostCheck = "host-check";
}  // namespace inv

// `script` is the call script that was run (its called parties and faults
// say which legs the host really seized), `plan` what the soak knows of it.
std::vector<SoakFinding> CheckSoakRun(const std::string& script, const SoakPlan& plan, const ScriptResult& result);

}  // namespace hs
