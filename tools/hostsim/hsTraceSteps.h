// hostsim's trace read back as steps of a call: what the host delivered,
// what the plug-in asked for, what callers heard, and the state changes
// the plug-in logged. The sequence diagram and the call-flow picture are
// drawn from these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hs {

struct TraceStep {
  enum Kind {
    Open,         // a session opened for a caller (or for a redirected call)
    Event,        // the host delivered an event or a tariff reply
    Command,      // the plug-in sent a command (tariff requests included)
    StateChange,  // a "StateChange" log line
    Heard,        // a caller or called party heard a prompt
    HangUp,       // a caller hung up
    Dial,         // the host dials a called party
    Closed,       // the session ended
  } kind = Command;
  std::string time;  // HH:MM:SS.mmm
  int32_t session = 0;
  uint32_t code = 0;    // event or command code
  std::string fields;   // the trace's decoded fields
  int32_t result = -1;  // a command's result
  std::string who;      // caller name, listener, dialled number
  std::string text;     // state display name, words heard
};

// The steps of the "Trace:" part of hostsim's output.
std::vector<TraceStep> ReadTrace(const std::string& output);

// The parts of the output before and after its "Trace:" part (the second
// empty where there is none).
std::pair<std::string_view, std::string_view> AroundTrace(const std::string& output);

// A tariff request's or reply's name ("TarAuthorize"), empty for other codes.
std::string TariffName(uint32_t code);
// An integer field of a decoded trace text ("node=3" -> 3); -1 when absent.
int32_t TraceField(const std::string& fields, const std::string& name);

// What a person calls an event: "key 5", "time-out", "TarAuthorize OK".
// `callNode` tells the caller's leg from the called party's.
std::string EventLabel(const TraceStep& event, int32_t callNode, bool periodicTimer);

}  // namespace hs
