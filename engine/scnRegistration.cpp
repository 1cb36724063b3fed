#include "engine/scnRegistration.h"

// Function-local statics exist before the first scenario module appends,
// whatever order the linker gave the static initialisers.
std::vector<tAutoProc>& InitializationProcs() {
  static std::vector<tAutoProc> procs;
  return procs;
}

std::vector<tAutoProc>& FinalizationProcs() {
  static std::vector<tAutoProc> procs;
  return procs;
}

bool AddInitializationProc(tAutoProc proc) {
  InitializationProcs().push_back(proc);
  return true;
}

bool AddFinalizationProc(tAutoProc proc) {
  FinalizationProcs().push_back(proc);
  return true;
}
