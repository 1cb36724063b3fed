#include "hsSequence.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "hsTraceSteps.h"

namespace hs {

namespace {

// Mermaid reads "#" and ";" itself: they are written as entity codes.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '#') out += "#35;";
    else if (c == ';') out += "#59;";
    else out += c;
  }
  return out;
}

std::string Id(const std::string& name) {
  std::string id = "C_";
  for (unsigned char c : name) id += std::isalnum(c) ? static_cast<char>(c) : '_';
  return id;
}

// Commands that move the call, as the host sees them; timers, the log,
// parameters, debug data and the queue are left out.
std::string CommandText(const TraceStep& s) {
  const int32_t node = TraceField(s.fields, "node"), other = TraceField(s.fields, "other");
  switch (s.code) {
    case 0x20030002: return "Answer node " + std::to_string(node);
    case 0x20030003: return "Hold node " + std::to_string(node);
    case 0x20030001: return "Release node " + std::to_string(node);
    case 0x20030005: return "Disconnect node " + std::to_string(node);
    case 0x20030007: return "Connect nodes " + std::to_string(node) + " and " + std::to_string(other);
    case 0x2003000B: return "Transit nodes " + std::to_string(node) + " and " + std::to_string(other);
    case 0x20030006: {
      const auto q = s.fields.find("number=");
      return "MakeCall " + (q == std::string::npos ? std::string() : s.fields.substr(q + 7));
    }
    case 0x20010006: return "Redirect to target " + std::to_string(TraceField(s.fields, "target"));
    case 0x20010007: return "ConfirmRedirect";
    case 0x20010005: return "RequestRedirectList";
    default: return {};
  }
}

}  // namespace

std::string SequenceDiagram(const std::string& output) {
  const std::vector<TraceStep> steps = ReadTrace(output);
  std::vector<std::string> callers;
  std::map<int32_t, std::string> callerOf;  // session -> caller name
  std::map<int32_t, int32_t> callNode;      // session -> the caller's node
  std::map<int32_t, std::set<int32_t>> outNodes;
  std::set<uint32_t> periodic;              // timer ids of periodic timers
  uint32_t timers = 0;
  for (const auto& s : steps)
    if (s.kind == TraceStep::Open && !s.who.empty() &&
        std::find(callers.begin(), callers.end(), s.who) == callers.end())
      callers.push_back(s.who);

  std::string body;
  auto line = [&](const std::string& l) { body += "    " + l + "\n"; };
  // An event is shown only when the plug-in did something visible about it.
  std::string pendingEvent;
  std::string pendingKeys;
  int32_t pendingKeysSession = -1;
  auto flushKeys = [&] {
    if (pendingKeys.empty()) return;
    const std::string who = callerOf.count(pendingKeysSession) ? callerOf[pendingKeysSession] : "caller";
    line(Id(who) + "->>H: presses " + Escape(pendingKeys));
    line("H->>P: " + Escape(pendingKeys.size() > 1 ? "keys " + pendingKeys : "key " + pendingKeys));
    pendingKeys.clear();
  };
  auto visible = [&] {
    flushKeys();
    if (!pendingEvent.empty()) line(pendingEvent);
    pendingEvent.clear();
  };
  for (const auto& s : steps) {
    switch (s.kind) {
      case TraceStep::Open:
        visible();
        if (!s.who.empty()) {
          callerOf[s.session] = s.who;
          line(Id(s.who) + "->>H: calls");
          line("H->>P: opens a \"" + Escape(s.text) + "\" session (" + std::to_string(s.session) + ")");
        } else {
          line("H->>P: opens a \"" + Escape(s.text) + "\" session (" + std::to_string(s.session) + ") for a redirected call");
        }
        break;
      case TraceStep::Event: {
        if (s.code == 0x10030001) callNode[s.session] = TraceField(s.fields, "node");
        if (s.code == 0x1003000D) outNodes[s.session].insert(TraceField(s.fields, "out"));
        // A redirected call arrives without the call-detected event: a leg
        // that is not an outgoing one is the caller's.
        const int32_t node = TraceField(s.fields, "node");
        if (!callNode.count(s.session) && node >= 0 && !outNodes[s.session].count(node)) callNode[s.session] = node;
        const bool isPeriodic = s.code == 0x10020001 && periodic.count(static_cast<uint32_t>(TraceField(s.fields, "id")));
        if (isPeriodic) break;  // the one-second ticks
        const std::string label = EventLabel(s, callNode.count(s.session) ? callNode[s.session] : -1, false);
        if (s.code == 0x10030002 && TraceField(s.fields, "kind") == 1) {
          if (!pendingEvent.empty() || (pendingKeysSession != s.session && !pendingKeys.empty())) visible();
          pendingKeysSession = s.session;
          pendingKeys += label.substr(4);
          break;
        }
        flushKeys();
        pendingEvent = ((s.code & 0xFFFF0000u) == 0x10040000u ? "T-->>P: " : "H->>P: ") + Escape(label);
        break;
      }
      case TraceStep::Command: {
        if (s.code == 0x20020001 && s.result == 0) {
          ++timers;
          if (s.fields.find("periodic") != std::string::npos) periodic.insert(timers);
          break;
        }
        const std::string tariff = TariffName(s.code);
        if (!tariff.empty() && (s.code & 0xFFFF0000u) == 0x20040000u) {
          visible();
          line("P->>T: " + tariff);
          if (s.result == 0) {
            const bool refused = TraceField(s.fields, "failed") > 0;
            line("T-->>P: " + std::string(refused ? "refused, code " + std::to_string(TraceField(s.fields, "result")) : "OK"));
          }
          break;
        }
        const std::string text = CommandText(s);
        if (text.empty()) break;
        visible();
        line("P->>H: " + Escape(text));
        break;
      }
      case TraceStep::StateChange:
        visible();
        line("Note over P: " + Escape(s.text));
        break;
      case TraceStep::Heard:
        visible();
        if (std::find(callers.begin(), callers.end(), s.who) != callers.end())
          line("H->>" + Id(s.who) + ": plays \"" + Escape(s.text) + "\"");
        else
          line("Note over H: plays \"" + Escape(s.text) + "\" to " + Escape(s.who));
        break;
      case TraceStep::HangUp:
        visible();
        line(Id(s.who) + "->>H: hangs up");
        break;
      case TraceStep::Dial:
        visible();
        line("Note over H: dials " + Escape(s.who) + (s.text.empty() ? "" : ": " + Escape(s.text)));
        break;
      case TraceStep::Closed:
        visible();
        line("P->>H: session " + std::to_string(s.session) + " ends");
        break;
    }
  }
  visible();
  std::string out = "```mermaid\nsequenceDiagram\n";
  for (const auto& c : callers) out += "    actor " + Id(c) + " as " + Escape(c) + "\n";
  out += "    participant H as Host\n    participant P as Plug-in\n    participant T as Tariff service\n";
  return out + body + "```\n";
}

bool WriteSequence(const std::string& path, const std::string& title, const std::string& output) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "# " << title << "\n\n" << SequenceDiagram(output);
  return static_cast<bool>(out);
}

}  // namespace hs
