// The two callback lists filled while the library loads: every scenario
// module appends the procedure that registers its class.
#pragma once

#include <vector>

class tAutoSessionsList;

using tAutoProc = void (*)();

std::vector<tAutoProc>& InitializationProcs();
std::vector<tAutoProc>& FinalizationProcs();

// For a scenario module's static initialiser; returns true so it can
// initialise a flag.
bool AddInitializationProc(tAutoProc proc);
bool AddFinalizationProc(tAutoProc proc);

// The manager while the plug-in is initialised, else null.
tAutoSessionsList* CurrentSessionsList();
