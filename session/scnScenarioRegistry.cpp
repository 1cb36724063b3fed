#include "session/scnScenarioRegistry.h"

namespace {
// A function-local static exists before the first module adds to it,
// whatever order the linker gave the static initialisers.
std::vector<const tAutoScenarioClass*>& Registry() {
  static std::vector<const tAutoScenarioClass*> classes;
  return classes;
}
}  // namespace

bool AddScenarioClass(const tAutoScenarioClass& cls) {
  Registry().push_back(&cls);
  return true;
}

const std::vector<const tAutoScenarioClass*>& ScenarioClasses() { return Registry(); }
