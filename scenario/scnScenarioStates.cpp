// The display names of the scenario's states, from their rows.
#include "scenario/scnScenarioStates.h"

#include "scenario/scnStateRows.h"

const char* StateDisplayName(int32_t state) {
  const tStateRow* row = IsScenarioState(state) ? &StateRow(static_cast<tScenarioState>(state)) : nullptr;
  return row != nullptr ? row->name : "";
}
