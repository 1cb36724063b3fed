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

// Milliseconds of a trace time HH:MM:SS.mmm; -1 when it does not read.
int64_t TimeMs(const std::string& t) {
  if (t.size() < 12 || t[2] != ':' || t[5] != ':' || t[8] != '.') return -1;
  for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 9u, 10u, 11u})
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return -1;
  return ((std::stoll(t.substr(0, 2)) * 60 + std::stoll(t.substr(3, 2))) * 60 + std::stoll(t.substr(6, 2))) * 1000 +
         std::stoll(t.substr(9, 3));
}

}  // namespace

std::string SequenceDiagram(const std::string& output) {
  const std::vector<TraceStep> steps = ReadTrace(output);
  std::vector<std::string> callers;
  std::map<int32_t, std::string> callerOf;  // session -> caller name
  std::map<int32_t, int32_t> callNode;      // session -> the caller's node
  std::map<int32_t, std::set<int32_t>> outNodes;
  std::set<uint32_t> periodic;  // timer ids of periodic timers
  uint32_t timers = 0;
  for (const auto& s : steps)
    if (s.kind == TraceStep::Open && !s.who.empty() &&
        std::find(callers.begin(), callers.end(), s.who) == callers.end())
      callers.push_back(s.who);
  // With several callers every line of the plug-in names its session.
  const bool several = callers.size() > 1;
  auto tag = [&](int32_t session) { return several ? "[" + std::to_string(session) + "] " : std::string(); };

  std::string body, shownTime;
  // A line at its step's time: a note of the time when it differs from the line before.
  auto line = [&](const std::string& time, const std::string& l) {
    if (!time.empty() && time != shownTime) {
      body += "    Note left of H: " + time + "\n";
      shownTime = time;
    }
    body += "    " + l + "\n";
  };
  // An event is shown only when the plug-in did something visible about it.
  std::string pendingEvent, pendingEventTime;
  int32_t pendingEventSession = -1;
  // The keys of one press come a key gap apart; what the plug-in did between
  // them is shown after the whole press, one press of each session at a time.
  constexpr int64_t kKeyGapMs = 200;
  struct Press {
    std::string keys, time;
    int64_t lastMs = -1;
    std::vector<std::pair<std::string, std::string>> during;  // time, line
  };
  std::map<int32_t, Press> presses;
  auto emit = [&](int32_t session, const std::string& time, const std::string& l) {
    auto p = presses.find(session);
    if (p != presses.end() && !p->second.keys.empty()) p->second.during.emplace_back(time, l);
    else line(time, l);
  };
  auto flushPress = [&](int32_t session) {
    auto p = presses.find(session);
    if (p == presses.end() || p->second.keys.empty()) return;
    Press done = std::move(p->second);
    presses.erase(p);
    const std::string who = callerOf.count(session) ? callerOf[session] : "caller";
    line(done.time, Id(who) + "->>H: presses " + Escape(done.keys));
    line(done.time, "H->>P: " + tag(session) + Escape(done.keys.size() > 1 ? "keys " + done.keys : "key " + done.keys));
    for (const auto& [time, l] : done.during) line(time, l);
  };
  auto showEvent = [&] {
    if (!pendingEvent.empty()) emit(pendingEventSession, pendingEventTime, pendingEvent);
    pendingEvent.clear();
  };
  // A step the caller or the host sees ends that session's press.
  auto outside = [&](int32_t session) {
    showEvent();
    flushPress(session);
  };
  auto sessionOf = [&](const std::string& who) {
    for (const auto& [session, name] : callerOf)
      if (name == who) return session;
    return -1;
  };
  for (const auto& s : steps) {
    const int64_t ms = TimeMs(s.time);
    // A press is over once a key gap has passed without another key.
    std::vector<int32_t> over;
    for (const auto& [session, p] : presses)
      if (ms >= 0 && p.lastMs >= 0 && ms > p.lastMs + kKeyGapMs) over.push_back(session);
    if (!over.empty()) showEvent();
    for (int32_t session : over) flushPress(session);
    switch (s.kind) {
      case TraceStep::Open:
        showEvent();
        if (!s.who.empty()) {
          callerOf[s.session] = s.who;
          line(s.time, Id(s.who) + "->>H: calls");
          line(s.time, "H->>P: opens a \"" + Escape(s.text) + "\" session (" + std::to_string(s.session) + ")");
        } else {
          line(s.time, "H->>P: opens a \"" + Escape(s.text) + "\" session (" + std::to_string(s.session) +
                           ") for a redirected call");
        }
        break;
      case TraceStep::Event: {
        if (s.code == 0x10030001) callNode[s.session] = TraceField(s.fields, "node");
        if (s.code == 0x1003000D) outNodes[s.session].insert(TraceField(s.fields, "out"));
        // A redirected call arrives without the call-detected event: a leg
        // that is not an outgoing one is the caller's.
        const int32_t node = TraceField(s.fields, "node");
        if (!callNode.count(s.session) && node >= 0 && !outNodes[s.session].count(node)) callNode[s.session] = node;
        const bool isPeriodic =
            s.code == 0x10020001 && periodic.count(static_cast<uint32_t>(TraceField(s.fields, "id")));
        if (isPeriodic) break;  // the one-second ticks
        const std::string label = EventLabel(s, callNode.count(s.session) ? callNode[s.session] : -1, false);
        showEvent();
        if (s.code == 0x10030002 && TraceField(s.fields, "kind") == 1) {
          Press& p = presses[s.session];
          if (p.keys.empty()) p.time = s.time;
          p.keys += label.substr(4);
          p.lastMs = ms;
          break;
        }
        pendingEventTime = s.time;
        pendingEventSession = s.session;
        pendingEvent =
            ((s.code & 0xFFFF0000u) == 0x10040000u ? "T-->>P: " : "H->>P: ") + tag(s.session) + Escape(label);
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
          showEvent();
          emit(s.session, s.time, "P->>T: " + tag(s.session) + tariff);
          if (s.result == 0) {
            const bool refused = TraceField(s.fields, "failed") > 0;
            emit(s.session, s.time,
                 "T-->>P: " + tag(s.session) +
                     (refused ? "refused, code " + std::to_string(TraceField(s.fields, "result")) : "OK"));
          }
          break;
        }
        const std::string text = CommandText(s);
        if (text.empty()) break;
        showEvent();
        emit(s.session, s.time, "P->>H: " + tag(s.session) + Escape(text));
        break;
      }
      case TraceStep::StateChange:
        showEvent();
        emit(s.session, s.time, "Note over P: " + tag(s.session) + Escape(s.text));
        break;
      case TraceStep::Heard:
        outside(sessionOf(s.who));
        if (std::find(callers.begin(), callers.end(), s.who) != callers.end())
          line(s.time, "H->>" + Id(s.who) + ": plays \"" + Escape(s.text) + "\"");
        else line(s.time, "Note over H: plays \"" + Escape(s.text) + "\" to " + Escape(s.who));
        break;
      case TraceStep::HangUp:
        outside(sessionOf(s.who));
        line(s.time, Id(s.who) + "->>H: hangs up");
        break;
      case TraceStep::Dial:
        outside(s.session);
        line(s.time, "Note over H: dials " + Escape(s.who) + (s.text.empty() ? "" : ": " + Escape(s.text)));
        break;
      case TraceStep::Closed:
        outside(s.session);
        line(s.time, "P->>H: session " + std::to_string(s.session) + " ends");
        break;
    }
  }
  showEvent();
  while (!presses.empty()) flushPress(presses.begin()->first);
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
