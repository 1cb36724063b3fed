/*
 * Loads a plug-in library and binds its exports to typed function pointers, driven by one table of
 * names and ordinals. Whatever fails on the way is collected as text rather than thrown, and an
 * empty list is what Ok() reports as success. Check Ok() before calling through the plug-in, since
 * an export that was not found stays a null pointer.
 */
#include "hostPlugin.h"

namespace host {

// The order of the rows matters: the constructor binds by position in this table, not by ordinal.
// Row 4, for example, is autoGetScenarioDebugData, whose ordinal is 1.
const std::vector<ExportName>& ExportTable() {
  static const std::vector<ExportName> table = {
      {"autoInitialize", 10},          {"autoFinalize", 9},
      {"autoEnumScenarios", 8},        {"autoGetScenarioDefaults", 7},
      {"autoGetScenarioDebugData", 1}, {"autoGetPerformanceInfo", 6},
      {"autoOpenSession", 5},          {"autoOpenSessionEx", 4},
      {"autoProcessMessage", 3},       {"autoGetSessionInfo", 2},
  };
  return table;
}

Plugin::Plugin(const std::string& path) : fModule(path) {
  if (!fModule.Loaded()) {
    fProblems.push_back("cannot load " + path + ": " + fModule.Error());
    // Every pointer in fExports is still null here, from its empty initializer.
    return;
  }
  void* slots[10] = {};
  const auto& table = ExportTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    void* byName = fModule.Symbol(table[i].name);
    if (!byName) fProblems.push_back(std::string("missing export ") + table[i].name);
    if (platform::Module::HasOrdinals()) {
      void* byOrdinal = fModule.Ordinal(table[i].ordinal);
      // Both lookups must give the same address. An export missing both ways compares equal as
      // null, so it is reported once, by name only.
      if (byOrdinal != byName)
        fProblems.push_back(std::string("ordinal ") + std::to_string(table[i].ordinal) + " is not " + table[i].name);
    }
    slots[i] = byName;
  }
  // Each index repeats the row's place in ExportTable(); moving a row without changing these lines
  // would put a function behind a pointer of another signature.
  fExports.autoInitialize = reinterpret_cast<decltype(fExports.autoInitialize)>(slots[0]);
  fExports.autoFinalize = reinterpret_cast<decltype(fExports.autoFinalize)>(slots[1]);
  fExports.autoEnumScenarios = reinterpret_cast<decltype(fExports.autoEnumScenarios)>(slots[2]);
  fExports.autoGetScenarioDefaults = reinterpret_cast<decltype(fExports.autoGetScenarioDefaults)>(slots[3]);
  fExports.autoGetScenarioDebugData = reinterpret_cast<decltype(fExports.autoGetScenarioDebugData)>(slots[4]);
  fExports.autoGetPerformanceInfo = reinterpret_cast<decltype(fExports.autoGetPerformanceInfo)>(slots[5]);
  fExports.autoOpenSession = reinterpret_cast<decltype(fExports.autoOpenSession)>(slots[6]);
  fExports.autoOpenSessionEx = reinterpret_cast<decltype(fExports.autoOpenSessionEx)>(slots[7]);
  fExports.autoProcessMessage = reinterpret_cast<decltype(fExports.autoProcessMessage)>(slots[8]);
  fExports.autoGetSessionInfo = reinterpret_cast<decltype(fExports.autoGetSessionInfo)>(slots[9]);
}

// The directory and file name are joined as they are, so ProgramDirectory() has to end with a
// separator.
std::string TestPluginPath() {
#if defined(_WIN32)
  return platform::ProgramDirectory() + "pincall_test.dll";
#else
  return platform::ProgramDirectory() + "libpincall_test.so";
#endif
}

std::string ProductPluginPath() {
#if defined(_WIN32)
  return platform::ProgramDirectory() + "pincall.dll";
#else
  return platform::ProgramDirectory() + "libpincall.so";
#endif
}

}  // namespace host
