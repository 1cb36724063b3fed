// Base of every scenario session: one instance serves one call.
#pragma once

#include <cstdint>
#include <string>

#include "../core/scnResult.h"
#include "../platform/scnPlatform.h"
#include "scnHostCallback.h"
#include "scnScenarioClass.h"

class tAutoSessionsList;

class tAutoScenarioSession {
 public:
  tAutoScenarioSession(tAutoSessionsList* owner, int32_t sessionNumber, const std::string& params,
                       tAutoHostCallback callback);
  virtual ~tAutoScenarioSession();
  tAutoScenarioSession(const tAutoScenarioSession&) = delete;
  tAutoScenarioSession& operator=(const tAutoScenarioSession&) = delete;

  // Virtual operations.
  virtual void Terminate();
  virtual void NotifyClosed();
  virtual int32_t SendCommand(int32_t commandCode, void* record, int32_t* errOut);

  // Class operations.
  static std::string GetScenarioName() { return "Abstract scenario"; }
  static std::string GetScenarioDefaults() { return {}; }
  static std::string GetScenarioDebugData() { return {}; }

  virtual int32_t Start(int32_t* errOut);
  virtual int32_t ProcessMessage(int32_t& messageCode, void* record, int32_t context, int32_t tag,
                                 int32_t* errOut);
  // Writes the debug text into a caller's buffer; size is the buffer's size.
  // Safe to call from a host thread while the worker handles a message.
  virtual int32_t GetDebugText(char* buffer, int32_t& size, int32_t* errOut);

  // Non-virtual operations.
  uint32_t SessionHandle() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)); }
  void SetFinished(bool flag) {
    fCloseRequested = flag;
    fKeepTarSession = flag;
  }
  // The name of this session's class.
  std::string ScenarioName() const;

  // Steps the manager runs right after construction and right before
  // destruction, so the most-derived overrides are reached.
  void Initialize(const tAutoScenarioClass* cls);
  void Close();

  bool fCloseRequested = false;
  bool fKeepTarSession = false;
  tAutoSessionsList* fOwner;
  int32_t fSessionNumber;
  int32_t fMsgContext = 0;
  int32_t fMsgTag = -1;
  std::string fParams;
  tAutoHostCallback fCallback;

 protected:
  // Writes text + zero into buffer when it fits (the text-buffer rule of the
  // debug text).
  static int32_t WriteDebugText(const std::string& text, char* buffer, int32_t& size, int32_t* errOut);
  // Base lines: Scenario, Handle, SessionACT.
  std::string BaseDebugLines() const;

 private:
  const tAutoScenarioClass* fClass = nullptr;
  bool fClosed = false;
};
