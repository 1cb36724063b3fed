// The scenario classes the library offers: each scenario module adds its
// class while the library loads, and the session manager takes them all
// when the plug-in is initialised.
#pragma once

#include <vector>

#include "session/scnScenarioClass.h"

// For a scenario module's static initialiser; returns true so it can
// initialise a flag.
bool AddScenarioClass(const tAutoScenarioClass& cls);

// In the order the modules added them.
const std::vector<const tAutoScenarioClass*>& ScenarioClasses();
