/*
 * Receives the plug-in's commands through a plain callback, answers them, and keeps a copy of each
 * for later inspection. One process-wide instance holds the list and the current answer function,
 * both guarded by one mutex. The callback appends a command and then signals the condition
 * variable, which wakes the threads blocked in WaitFor to test their predicate again.
 */
#include "hostRecorder.h"

#include <cstring>

#include "tools/testhost/hostProbe.h"

namespace host {

Recorder& Recorder::Instance() {
  static Recorder r;
  return r;
}

int32_t HOST_STDCALL Recorder::Callback(uint32_t handle, int32_t session, int32_t code, void* record, int32_t context,
                                        int32_t tag, int32_t* errOut) {
  Recorder& r = Instance();
  Command c{handle,
            session,
            code,
            {},
            record != nullptr,
            context,
            tag,
            errOut != nullptr,
            -1,
            std::chrono::steady_clock::now()};
  if (record != nullptr) {
    uint32_t size = hs::U32(record, 0);
    const auto at = reinterpret_cast<const char*>(errOut) - static_cast<const char*>(record);
    // The offset is kept only when all four bytes of the error code lie inside the record: with
    // size 12, offset 8 is kept and 9 leaves -1.
    if (errOut != nullptr && at >= 0 && at + 4 <= static_cast<long>(size)) c.errOffset = static_cast<long>(at);
    const auto* p = static_cast<const uint8_t*>(record);
    // The size field itself has been read, so at least its four bytes are copied even when it
    // claims less.
    c.record.assign(p, p + (size < 4 ? 4 : size));
  }
  int32_t result = hs::kOk;
  std::function<int32_t(const Command&, void*, int32_t*)> answer;
  {
    std::lock_guard<std::mutex> g(r.fMutex);
    // The function is copied under the lock and run after its release, so an answer may itself
    // call SetAnswer or Commands without deadlock.
    answer = r.fAnswer;
  }
  if (answer) {
    result = answer(c, record, errOut);
  } else if (errOut != nullptr) {
    // The plug-in may point errOut into a packed record.
    std::memcpy(errOut, &hs::kErrNone, sizeof hs::kErrNone);
  }
  {
    std::lock_guard<std::mutex> g(r.fMutex);
    // Stored only after the answer has run, so a waiter that sees the command knows its answer is
    // finished, and an answer does not find its own command in the list.
    r.fCommands.push_back(std::move(c));
  }
  r.fChanged.notify_all();
  return result;
}

void Recorder::SetAnswer(Answer answer) {
  std::lock_guard<std::mutex> g(fMutex);
  fAnswer = std::move(answer);
}

// Drops the answer function as well as the commands, so a custom answer must be set again
// afterwards.
void Recorder::Clear() {
  std::lock_guard<std::mutex> g(fMutex);
  fCommands.clear();
  fAnswer = nullptr;
}

std::vector<Command> Recorder::Commands() {
  std::lock_guard<std::mutex> g(fMutex);
  return fCommands;
}

std::vector<Command> Recorder::CommandsOf(int32_t session, int32_t code) {
  std::lock_guard<std::mutex> g(fMutex);
  std::vector<Command> out;
  for (const auto& c : fCommands)
    if (c.session == session && c.code == code) out.push_back(c);
  return out;
}

bool Recorder::WaitFor(const std::function<bool(const std::vector<Command>&)>& pred,
                       std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> g(fMutex);
  // The predicate runs with the mutex held, so it must use the list it is given and not call back
  // into the recorder. On time-out the result is the predicate's last value.
  return fChanged.wait_for(g, timeout, [&] { return pred(fCommands); });
}

bool Recorder::WaitReports(int32_t session, std::size_t n, std::chrono::milliseconds timeout) {
  return WaitFor(
      [&](const std::vector<Command>& cs) {
        std::size_t k = 0;
        for (const auto& c : cs)
          if (c.session == session && c.code == kProbeReport) ++k;
        return k >= n;
      },
      timeout);
}

}  // namespace host
