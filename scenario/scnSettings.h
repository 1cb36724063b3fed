// The host parameter numbers of the scenario's settings, and the values a
// session reads at its start. The table of the settings themselves (key,
// defaults text, conversion, fallback, field) is in scnDefaultScenario.cpp,
// beside the operations made from it.
#pragma once

#include <cstdint>

#include "scenario/scnWaits.h"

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

// The settings of one session, as Start read them (ms for the waits of the
// menus, seconds for the others). The language is the caller's choice once
// he has made it, and the fix period the tariff service's once it gave one.
struct tScenarioSettings {
  int32_t defaultTO = 0;
  int32_t firstPinTO = 0;
  int32_t numberTO = 0;
  int32_t enterPinTO = 0;
  int32_t language = 0;
  int32_t fixPeriod = 0;
  int32_t warnTime = 0;
  int32_t answerTO = 0;
  int32_t answerTO810 = 0;
  int32_t aonIndex = 0;
  int32_t callCategory = 0;
  int32_t repeatCount = 2;
  int32_t autoServ0 = 0;
  int32_t maratory = 0;
  int32_t maxPinErrors = 0;
  bool redirOnWrongPin = false;
  bool redirOnPinTO = false;
  int32_t redirectionTO = 0;

  // A redirect's wait (s): no wait (0, less, or not a number) would keep a
  // redirect that no target confirms open for ever: it waits the setting's default then.
  int32_t RedirectionSeconds() const { return redirectionTO > 0 ? redirectionTO : waits::kRedirectSecondsWhenUnset; }
};
