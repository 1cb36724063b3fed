// A loaded plug-in and its ten exports, called through stdcall pointers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/wire/wireRecords.h"
#include "platform/scnModule.h"

namespace host {

struct Exports {
  void(HOST_STDCALL* autoInitialize)();
  void(HOST_STDCALL* autoFinalize)();
  int32_t(HOST_STDCALL* autoEnumScenarios)(void* entries, uint32_t* count, int32_t* err);
  int32_t(HOST_STDCALL* autoGetScenarioDefaults)(const char* name, char* buf, uint32_t* size, int32_t* err);
  int32_t(HOST_STDCALL* autoGetScenarioDebugData)(const char* name, char* buf, uint32_t* size, int32_t* err);
  int32_t(HOST_STDCALL* autoGetPerformanceInfo)(void* record, int32_t* err);
  int32_t(HOST_STDCALL* autoOpenSession)(uint32_t* session, int32_t number, const char* name, const char* params,
                                         hs::CommandCallback cb, int32_t* err);
  int32_t(HOST_STDCALL* autoOpenSessionEx)(uint32_t* session, int32_t number, const char* name, const char* params,
                                           hs::CommandCallback cb, int32_t reserved, int32_t* err);
  int32_t(HOST_STDCALL* autoProcessMessage)(int32_t number, int32_t code, void* record, int32_t context, int32_t tag,
                                            int32_t* err);
  int32_t(HOST_STDCALL* autoGetSessionInfo)(int32_t number, char* buf, int32_t* size, int32_t* err);
};

struct ExportName {
  const char* name;
  unsigned ordinal;
};
// The interface's names and fixed ordinals.
const std::vector<ExportName>& ExportTable();

class Plugin {
 public:
  // Loads the library and resolves every export by name (and, where the
  // system has them, by ordinal). Problems() lists what went wrong.
  explicit Plugin(const std::string& path);
  bool Ok() const { return fProblems.empty(); }
  const std::vector<std::string>& Problems() const { return fProblems; }
  const Exports& operator*() const { return fExports; }
  const Exports* operator->() const { return &fExports; }
  // Any other export, such as the test build's own; null when absent.
  void* Symbol(const char* name) const { return fModule.Loaded() ? fModule.Symbol(name) : nullptr; }

 private:
  platform::Module fModule;
  Exports fExports{};
  std::vector<std::string> fProblems;
};

// Where the test build and the product lie beside the running program.
std::string TestPluginPath();
std::string ProductPluginPath();

}  // namespace host
