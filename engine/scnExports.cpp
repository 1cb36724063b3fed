/*
 * Turns the host's C calls into calls on one shared session manager and answers C++ exceptions
 * with error codes. Apart from the two lifetime exports, a call first loads the manager pointer,
 * answers arException when it is null, and otherwise returns what the manager answers.
 * autoInitialize must therefore come first, and the manager goes away only when autoFinalize has
 * balanced every autoInitialize. Opening a session takes a longer path through Open, which moves
 * texts and handle between host memory and its own variables.
 */
#include "engine/scnExports.h"

#include <atomic>
#include <string>

#include "core/scnRecord.h"
#include "platform/scnPlatform.h"
#include "engine/scnSessionsList.h"
#include "session/scnScenarioRegistry.h"

namespace {
// The host calls the two lifetime exports alone, never alongside others; the
// atomic only keeps the manager pointer's reads clean on other threads.
int32_t gInitCount = 0;
// Owns the manager from the first autoInitialize to the last autoFinalize.
std::atomic<tAutoSessionsList*> gSessionsList{nullptr};

// Gives the same two codes as Caught, so the host cannot tell a missing manager from a fault by
// them.
int32_t NotInitialized(int32_t* errOut) {
  SetError(errOut, aeException);
  return arException;
}

int32_t Caught(int32_t* errOut) {
  SetError(errOut, aeException);
  return arException;
}

// A null text counts as empty; an unreadable one is a fault.
bool ReadText(const char* p, std::string& out) {
  out.clear();
  return p == nullptr || platform::GuardedReadText(p, out);
}

// Reads both texts before the manager takes its lock, so an unreadable one is refused without
// holding up other calls.
int32_t Open(uint32_t* session, int32_t sessionNumber, const char* scenarioName, const char* params,
             tAutoHostCallback callback, int32_t* errOut) {
  tAutoSessionsList* list = gSessionsList.load();
  if (list == nullptr) return NotInitialized(errOut);
  try {
    std::string name, text;
    if (!ReadText(scenarioName, name) || !ReadText(params, text)) return Caught(errOut);
    // Null goes out first: a handle slot that cannot be written is found
    // before a session exists that the host could never address.
    uint32_t handle = 0;
    if (session != nullptr && !platform::GuardedCopy(session, &handle, sizeof handle)) return Caught(errOut);
    // The manager writes the handle without a guard, so it gets this local and not the host's
    // pointer.
    int32_t result = list->OpenSession(sessionNumber, name, text, callback, &handle, errOut);
    // A failed open leaves the handle 0, so the host then reads 0 here too.
    if (session != nullptr) platform::GuardedCopy(session, &handle, sizeof handle);
    return result;
  } catch (...) {
    return Caught(errOut);
  }
}
}  // namespace

// The pointer is only borrowed: the last autoFinalize deletes the manager.
tAutoSessionsList* CurrentSessionsList() { return gSessionsList.load(); }

extern "C" {

void SCN_STDCALL autoInitialize() {
  try {
    if (gInitCount == 0) {
      tAutoSessionsList* list = tAutoSessionsList::Create();
      // A class whose name another took first is not offered.
      for (const tAutoScenarioClass* cls : ScenarioClasses()) list->RegisterScenarioClass(cls);
      // Published after the classes are registered, so no other export finds a half-filled class
      // table.
      gSessionsList.store(list);
    }
    ++gInitCount;
  } catch (...) {
  }
}

void SCN_STDCALL autoFinalize() {
  try {
    // A surplus call is ignored, so the count never drops below 0.
    if (gInitCount <= 0) return;
    // After two autoInitialize calls the first autoFinalize takes the count from 2 to 1 and stops
    // here; the second reaches 0 and deletes the manager.
    if (--gInitCount > 0) return;
    // The pointer is null before the delete starts, so later calls get arException. The delete
    // joins the worker thread and then closes the sessions still open, so it waits for a delivery
    // in progress.
    tAutoSessionsList* list = gSessionsList.exchange(nullptr);
    delete list;
  } catch (...) {
  }
}

int32_t SCN_STDCALL autoEnumScenarios(void* entries, uint32_t* count, int32_t* errOut) {
  tAutoSessionsList* list = gSessionsList.load();
  if (list == nullptr) return NotInitialized(errOut);
  try {
    return list->EnumScenarios(entries, count, errOut);
  } catch (...) {
    return Caught(errOut);
  }
}

int32_t SCN_STDCALL autoGetScenarioDefaults(const char* scenarioName, char* buffer, uint32_t* size, int32_t* errOut) {
  tAutoSessionsList* list = gSessionsList.load();
  if (list == nullptr) return NotInitialized(errOut);
  try {
    return list->GetScenarioText(tAutoSessionsList::ScenarioText::Defaults, scenarioName, buffer, size, errOut);
  } catch (...) {
    return Caught(errOut);
  }
}

int32_t SCN_STDCALL autoGetScenarioDebugData(const char* scenarioName, char* buffer, uint32_t* size, int32_t* errOut) {
  tAutoSessionsList* list = gSessionsList.load();
  if (list == nullptr) return NotInitialized(errOut);
  try {
    return list->GetScenarioText(tAutoSessionsList::ScenarioText::DebugData, scenarioName, buffer, size, errOut);
  } catch (...) {
    return Caught(errOut);
  }
}

int32_t SCN_STDCALL autoGetPerformanceInfo(void* record, int32_t* errOut) {
  tAutoSessionsList* list = gSessionsList.load();
  if (list == nullptr) return NotInitialized(errOut);
  try {
    return list->GetPerformanceInfo(record, errOut);
  } catch (...) {
    return Caught(errOut);
  }
}

int32_t SCN_STDCALL autoOpenSession(uint32_t* session, int32_t sessionNumber, const char* scenarioName,
                                    const char* params, tAutoHostCallback callback, int32_t* errOut) {
  return Open(session, sessionNumber, scenarioName, params, callback, errOut);
}

int32_t SCN_STDCALL autoOpenSessionEx(uint32_t* session, int32_t sessionNumber, const char* scenarioName,
                                      const char* params, tAutoHostCallback callback, int32_t /*reserved*/,
                                      int32_t* errOut) {
  if (gSessionsList.load() == nullptr) return NotInitialized(errOut);
  // autoOpenSession has no such step: there errOut keeps the host's value until something on the
  // way sets it.
  SetError(errOut, aeNone);
  return Open(session, sessionNumber, scenarioName, params, callback, errOut);
}

int32_t SCN_STDCALL autoProcessMessage(int32_t sessionNumber, int32_t messageCode, void* record, int32_t context,
                                       int32_t tag, int32_t* errOut) {
  tAutoSessionsList* list = gSessionsList.load();
  if (list == nullptr) return NotInitialized(errOut);
  try {
    // Only queues the message, with a copy of the record; the session handles it later, outside
    // this call.
    return list->SubmitMessage(sessionNumber, messageCode, record, context, tag, errOut);
  } catch (...) {
    return Caught(errOut);
  }
}

int32_t SCN_STDCALL autoGetSessionInfo(int32_t sessionNumber, char* buffer, int32_t* size, int32_t* errOut) {
  tAutoSessionsList* list = gSessionsList.load();
  if (list == nullptr) return NotInitialized(errOut);
  try {
    return list->GetSessionInfo(sessionNumber, buffer, size, errOut);
  } catch (...) {
    return Caught(errOut);
  }
}

}  // extern "C"
