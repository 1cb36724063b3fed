// The states of the PIN calling scenario, their codes and display names.
#pragma once

#include <cstdint>

enum tScenarioState : int32_t {
  ssCall = 1,
  ssCallHeld = 2,
  ssDigitsBlocked = 3,
  ssLanguageChoice = 4,
  ssWaitPin = 5,
  ssEnterPin = 6,
  ssOpenPin = 7,
  ssWaitChoice = 8,
  ssWaitNumber = 20,
  ssEnterNumber = 21,
  ssConvertNumber = 22,
  ssTarification = 23,
  ssDialOut = 24,
  ssWaitAnswer = 25,
  ssTalk = 30,
  ssTalkLogging = 40,
  ssPrepareService = 50,
  ssService = 51,
  ssCloseSession = 100,
  ssEmergencyClose = 101,
  ssCloseOnHangupA = 102,
  ssCloseTarSession = 103,
  ssWaitRedirectList = 201,
  ssRedirect = 211,
};

// Sub-states of ssCall.
enum tCallPhase : int32_t { cpWaitCall = 0, cpWaitCallHold = 1, cpWaitAon = 2, cpWaitTarSession = 3 };

// The display name (Windows-1251), or an empty text for any other code.
const char* StateDisplayName(int32_t state);
