// The names of the scenario's settings, one row each: the host parameter,
// the name hosts and scripts know it by (its key in the parameter text, or
// for those only the host sets, what they set), whether only the host sets
// it, and whether a missing or blank line goes on to the host. The settings
// table of the scenario and hostsim's `param NAME` both read these rows.
#pragma once

#include <cstdint>
#include <iterator>

#include "scenario/scnSettings.h"

struct tSettingName {
  tHostParameter number;
  const char* name;
  bool hostOnly;
  bool asksHost;
};

// clang-format off
inline constexpr tSettingName kSettingNames[] = {
  {hpAonIndex, "AONIndex", false, false},
  {hpAutoServ0, "AutoServ0", false, true},
  {hpCallCategory, "CallCategory", false, false},
  {hpLanguage, "Language", false, false},
  {hpDefaultTO, "DefaultTO", false, true},
  {hpFirstPinTO, "FirstPINTO", false, true},
  {hpNumberTO, "NumberTO", false, true},
  {hpEnterPinTO, "EnterPINTO", false, true},
  {hpFixPeriod, "FixPeriod", true, true},
  {hpWarnTime, "WarnTime", true, true},
  {hpAnswerTO, "AnswerTO", true, true},
  {hpAnswerTO810, "AnswerTO810", true, true},
  {hpRepeatCount, "RepeatCount", false, true},
  {hpMaratory, "Maratory", false, true},
  {hpMaxPinErrors, "MaxPINErrors", false, true},
  {hpExtRedirOnWrongPin, "ExtRedirOnWrongPIN", false, true},
  {hpExtRedirOnPinTO, "ExtRedirOnPinTO", false, true},
  {hpExtRedirectionTO, "ExtRedirectionTO", false, true},
  {hpDbIndex, "DBIndex", false, false},
  {hpAon, "AON", false, true},
};
// clang-format on

// The key of a setting in the parameter text; nullptr for one only the host sets.
constexpr const char* SettingKey(tHostParameter number) {
  for (const auto& n : kSettingNames)
    if (n.number == number) return n.hostOnly ? nullptr : n.name;
  return nullptr;
}
// The name of a setting, also of one only the host sets; nullptr for none.
constexpr const char* SettingName(tHostParameter number) {
  for (const auto& n : kSettingNames)
    if (n.number == number) return n.name;
  return nullptr;
}
constexpr bool SettingAsksHost(tHostParameter number) {
  for (const auto& n : kSettingNames)
    if (n.number == number) return n.asksHost;
  return false;
}
