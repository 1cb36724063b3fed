// A host callback that records every command the plug-in sends, for tests and
// the sample run. One recorder per process: the callback is a plain function.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "tools/wire/wireRecords.h"

namespace host {

struct Command {
  uint32_t handle;
  int32_t session;
  int32_t code;
  std::vector<uint8_t> record;  // empty when the record pointer was null
  bool hadRecord;
  int32_t context;
  int32_t tag;
  bool hadErrOut;
  // Where errOut pointed inside the record, or -1 when it pointed elsewhere.
  long errOffset;
  std::chrono::steady_clock::time_point at;  // when the host received it
};

class Recorder {
 public:
  static Recorder& Instance();
  static int32_t HOST_STDCALL Callback(uint32_t handle, int32_t session, int32_t code, void* record, int32_t context,
                                       int32_t tag, int32_t* errOut);

  void Clear();
  std::vector<Command> Commands();
  std::vector<Command> CommandsOf(int32_t session, int32_t code);
  // Waits until pred(commands) holds or the time is up.
  bool WaitFor(const std::function<bool(const std::vector<Command>&)>& pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits for the n-th probe report of a session (counting from 1).
  bool WaitReports(int32_t session, std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10));

  using Answer = std::function<int32_t(const Command&, void* record, int32_t* errOut)>;
  // How the host answers every command from now on; null answers arOk.
  void SetAnswer(Answer answer);

 private:
  Answer fAnswer;

 public:
 private:
  std::mutex fMutex;
  std::condition_variable fChanged;
  std::vector<Command> fCommands;
};

}  // namespace host
