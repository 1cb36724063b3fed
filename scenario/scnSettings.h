// The host parameter numbers of the scenario's settings. The table of the
// settings themselves (key, defaults text, conversion, fallback, field) is in
// scnDefaultScenario.cpp, beside the operations made from it.
#pragma once

#include <cstdint>

enum tHostParameter : int32_t {
  hpDefaultTO = 1,
  hpFirstPinTO = 2,
  hpNumberTO = 3,
  hpEnterPinTO = 4,
  hpDbIndex = 7,
  hpAon = 8,
  hpLanguage = 9,
  hpFixPeriod = 11,
  hpWarnTime = 12,
  hpAnswerTO = 13,
  hpAnswerTO810 = 14,
  hpAonIndex = 15,
  hpCallCategory = 16,
  hpRepeatCount = 17,
  hpAutoServ0 = 18,
  hpMaratory = 23,
  hpMaxPinErrors = 24,
  hpExtRedirOnWrongPin = 32,
  hpExtRedirOnPinTO = 33,
  hpExtRedirectionTO = 34,
};
