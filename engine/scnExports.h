// The ten functions the host calls.
#pragma once

#include <cstdint>

#include "platform/scnCallConv.h"
#include "session/scnHostCallback.h"

class tAutoSessionsList;

// The manager while the plug-in is initialised, else null (for the test
// build's own exports).
tAutoSessionsList* CurrentSessionsList();

extern "C" {
SCN_EXPORT void SCN_STDCALL autoInitialize();
SCN_EXPORT void SCN_STDCALL autoFinalize();
// With null entries, count just receives the number of classes. Otherwise it is the capacity going
// in and the entries filled coming out: room for 2 of 5 classes gives 2 and arOk.
SCN_EXPORT int32_t SCN_STDCALL autoEnumScenarios(void* entries, uint32_t* count, int32_t* errOut);
// size counts the terminator: a text of 3 characters needs 4. If the buffer is too small, the
// answer is aeBadSize and size stays unchanged.
SCN_EXPORT int32_t SCN_STDCALL autoGetScenarioDefaults(const char* scenarioName, char* buffer, uint32_t* size,
                                                       int32_t* errOut);
SCN_EXPORT int32_t SCN_STDCALL autoGetScenarioDebugData(const char* scenarioName, char* buffer, uint32_t* size,
                                                        int32_t* errOut);
// The record starts with its own size. A size of 8 or more receives the count of waiting messages
// at offset 4; 4 or less receives nothing, yet still arOk.
SCN_EXPORT int32_t SCN_STDCALL autoGetPerformanceInfo(void* record, int32_t* errOut);
SCN_EXPORT int32_t SCN_STDCALL autoOpenSession(uint32_t* session, int32_t sessionNumber, const char* scenarioName,
                                               const char* params, tAutoHostCallback callback, int32_t* errOut);
SCN_EXPORT int32_t SCN_STDCALL autoOpenSessionEx(uint32_t* session, int32_t sessionNumber, const char* scenarioName,
                                                 const char* params, tAutoHostCallback callback, int32_t reserved,
                                                 int32_t* errOut);
// An accepted message answers arPending, not arOk; the shutdown broadcast to session -1 answers
// arOk.
SCN_EXPORT int32_t SCN_STDCALL autoProcessMessage(int32_t sessionNumber, int32_t messageCode, void* record,
                                                  int32_t context, int32_t tag, int32_t* errOut);
SCN_EXPORT int32_t SCN_STDCALL autoGetSessionInfo(int32_t sessionNumber, char* buffer, int32_t* size, int32_t* errOut);
}
