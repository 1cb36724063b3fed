// One row per state of the PIN scenario: its code, its display name, what
// entering it does and what its time-out does.
#pragma once

#include "scenario/scnScenarioStates.h"

class tAutoDefaultScenario;

struct tStateRow {
  tScenarioState state;
  const char* name;                         // Windows-1251
  void (tAutoDefaultScenario::*enter)();    // run by SetState
  void (tAutoDefaultScenario::*timeout)();  // run when the state timer fires in it
};

// The row of a state; IsScenarioState(state) holds.
const tStateRow& StateRow(tScenarioState state);
