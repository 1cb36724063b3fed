#include "scnSession.h"

#include <cstdio>

#include "../core/scnRecord.h"
#include "../engine/scnSessionsList.h"

namespace {
constexpr int32_t kCmdSessionClosed = 0x20010001;
constexpr int32_t kEvtClose = 0x10010001;
constexpr int32_t kEvtShutdown = 0x1001000C;
}  // namespace

tAutoScenarioSession::tAutoScenarioSession(tAutoSessionsList* owner, int32_t sessionNumber,
                                           const std::string& params, tAutoHostCallback callback)
    : fOwner(owner), fSessionNumber(sessionNumber), fParams(params), fCallback(callback) {}

tAutoScenarioSession::~tAutoScenarioSession() {
  Close();
  if (fOwner != nullptr) fOwner->RemoveSession(this);
}

void tAutoScenarioSession::Initialize(const tAutoScenarioClass* cls) { fClass = cls; }

void tAutoScenarioSession::Close() {
  if (fClosed) return;
  fClosed = true;
  NotifyClosed();
}

std::string tAutoScenarioSession::ScenarioName() const {
  return fClass != nullptr ? fClass->GetScenarioName() : GetScenarioName();
}

void tAutoScenarioSession::Terminate() { fCloseRequested = true; }

void tAutoScenarioSession::NotifyClosed() {
  if (fCallback == nullptr) return;
  try {
    fCallback(SessionHandle(), fSessionNumber, kCmdSessionClosed, nullptr, fMsgContext, 0, nullptr);
  } catch (...) {
  }
}

int32_t tAutoScenarioSession::SendCommand(int32_t commandCode, void* record, int32_t* errOut) {
  if (fCallback == nullptr) {
    SetError(errOut, aeNoCallback);
    return arFailed;
  }
  try {
    return fCallback(SessionHandle(), fSessionNumber, commandCode, record, fMsgContext, fMsgTag, errOut);
  } catch (...) {
    SetError(errOut, aeException);
    return arException;
  }
}

int32_t tAutoScenarioSession::Start(int32_t* errOut) {
  SetError(errOut, aeNone);
  return arOk;
}

int32_t tAutoScenarioSession::ProcessMessage(int32_t& messageCode, void* /*record*/, int32_t /*context*/,
                                             int32_t /*tag*/, int32_t* errOut) {
  SetError(errOut, aeNone);
  if (messageCode == kEvtClose || messageCode == kEvtShutdown) {
    messageCode = 0;
    Terminate();
  }
  return arOk;
}

std::string tAutoScenarioSession::BaseDebugLines() const {
  char handle[16];
  std::snprintf(handle, sizeof handle, "0x%08X", static_cast<unsigned>(SessionHandle()));
  std::string text;
  auto add = [&](const char* name, const std::string& value) {
    if (value.empty()) return;
    if (!text.empty()) text += "\r\n";
    text += name;
    text += '=';
    text += value;
  };
  add("Scenario", ScenarioName());
  add("Handle", handle);
  add("SessionACT", std::to_string(fSessionNumber));
  return text;
}

int32_t tAutoScenarioSession::WriteDebugText(const std::string& text, char* buffer, int32_t& size,
                                              int32_t* errOut) {
  std::string t = text;
  while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.pop_back();
  const int32_t needed = static_cast<int32_t>(t.size()) + 1;
  if (needed > size) {
    size = needed;
    SetError(errOut, aeBadSize);
    return arFailed;
  }
  if (!platform::GuardedCopy(buffer, t.c_str(), static_cast<std::size_t>(needed))) {
    SetError(errOut, aeException);
    return arException;
  }
  SetError(errOut, aeNone);
  return arOk;
}

int32_t tAutoScenarioSession::GetDebugText(char* buffer, int32_t& size, int32_t* errOut) {
  return WriteDebugText(BaseDebugLines(), buffer, size, errOut);
}
