#include "callFlow.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "core/scnRecord.h"
#include "scenario/scnScenarioStates.h"
#include "voices/scnVoices.h"
#include "tools/testhost/hostText.h"
#include "tools/hostsim/hsScript.h"
#include "tools/hostsim/hsTraceSteps.h"

namespace callflow {

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct State {
  std::string id;  // ssCall
  int32_t code;
  std::string name;  // display name, UTF-8
};

// The state table: the enumeration's names and codes, and the display names
// the plug-in gives them.
std::vector<State> StateTable(const std::string& sourceDir) {
  std::vector<State> states;
  const std::string header = ReadFile(sourceDir + "/scenario/scnScenarioStates.h");
  const std::regex row(R"(\b(ss[A-Za-z]+) = ([0-9]+),)");
  for (auto it = std::sregex_iterator(header.begin(), header.end(), row); it != std::sregex_iterator(); ++it) {
    const int32_t code = std::stoi((*it)[2]);
    if (!IsScenarioState(code)) continue;  // ssNone: no state
    states.push_back({(*it)[1], code, host::FromCp1251(StateDisplayName(code))});
  }
  return states;
}

// States entered right after their tariff request was sent: the reply that
// follows belongs to the next change.
bool WaitsForTariff(const std::string& id) {
  return id == "ssOpenPin" || id == "ssConvertNumber" || id == "ssTarification" || id == "ssTalkLogging" ||
         id == "ssCloseTarSession";
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// What decides between the ways out of a state, where the observed event
// alone does not say it, and plain words for what the trace calls by its
// mechanism: (from, to) -> observed label -> the label drawn. An entry that no
// run observes any more is reported, so the picture cannot keep a stale one.
using Conditions = std::map<std::pair<std::string, std::string>, std::map<std::string, std::string>>;
const Conditions& EdgeConditions() {
  static const Conditions c = {
      {{"ssCall", "ssCallHeld"}, {{"prompt ended", "call held,\\nqueue busy or tariff slow"}}},
      {{"ssCall", "ssLanguageChoice"}, {{"TarOpenSession OK", "TarOpenSession OK,\\nno preset Language"}}},
      {{"ssCall", "ssWaitPin"}, {{"TarOpenSession OK", "TarOpenSession OK,\\npreset Language"}}},
      {{"ssCall", "ssCloseSession"}, {{"TarOpenSession OK", "TarOpenSession OK,\\npreset Language not in the file"}}},
      {{"ssOpenPin", "ssPrepareService"}, {{"TarAuthorize OK", "TarAuthorize OK,\\nAutoServ0 on"}}},
      {{"ssOpenPin", "ssWaitChoice"}, {{"TarAuthorize OK", "TarAuthorize OK,\\nAutoServ0 off"}}},
      {{"ssOpenPin", "ssWaitPin"}, {{"TarAuthorize refused", "TarAuthorize refused,\\nerrors <= MaxPINErrors"}}},
      {{"ssOpenPin", "ssWaitRedirectList"},
       {{"TarAuthorize refused", "TarAuthorize refused,\\nerrors > MaxPINErrors,\\nExtRedirOnWrongPIN"}}},
      {{"ssWaitPin", "ssWaitPin"}, {{"time-out", "time-out,\\nrepeats <= RepeatCount"}}},
      {{"ssWaitPin", "ssCloseSession"}, {{"time-out", "time-out,\\nrepeats > RepeatCount"}}},
      {{"ssWaitChoice", "ssWaitChoice"}, {{"time-out", "time-out,\\nrepeats <= RepeatCount"}}},
      {{"ssWaitChoice", "ssWaitNumber"}, {{"at once", "at once: no number yet"}}},
      {{"ssWaitNumber", "ssPrepareService"}, {{"key 0", "key 0, AutoServ0 off"}}},
      {{"ssTarification", "ssDialOut"}, {{"TarCreateMTRService OK", "TarCreateMTRService OK,\\ntalk time granted"}}},
      {{"ssTarification", "ssTalkLogging"}, {{"TarCreateMTRService OK", "TarCreateMTRService OK,\\nno talk time"}}},
      {{"ssTalk", "ssTalkLogging"}, {{"tick", "talk limit"}, {"key *", "**"}}},
      {{"ssTalkLogging", "ssWaitChoice"}, {{"TarCloseService OK", "TarCloseService OK,\\nback to the menu"}}},
      {{"ssTalkLogging", "ssCloseOnHangupA"}, {{"TarCloseService OK", "TarCloseService OK,\\nthe caller hung up"}}},
      {{"ssTalkLogging", "ssEmergencyClose"},
       {{"TarCloseService OK", "TarCloseService OK,\\nthe host closed the call"}}},
  };
  return c;
}

// The voice events of the sample file by the numbers a play sends, in every
// language, so that a play in the trace names its event.
std::map<std::string, int> EventsByItems(const std::string& examplesDir) {
  std::map<std::string, int> out;
  tAutoVoiceHolder holder;
  if (holder.LoadVoiceFile(examplesDir, "Default Scenario", nullptr) != arOk) return out;
  for (int32_t language = -1; language <= 15; ++language) {
    if (language >= 0 && !holder.LanguageExists(language)) continue;
    holder.SelectLanguage(language, nullptr);
    for (int event = 0; event <= 50; ++event) {
      const std::string phrase = holder.GetEventPhrase(event);
      uint16_t values[kNumberListEntries];
      if (phrase.empty() || ParseNumberList(phrase.c_str(), values, nullptr) != arOk) continue;
      std::string items;
      for (uint16_t v : values)
        if (v != 0xFFFF) items += (items.empty() ? "" : ",") + std::to_string(v);
      out.emplace(items, event);
    }
  }
  return out;
}

// Keys that lead the same way are one label: "digit" for several of 0-9.
std::string EdgeLabel(const std::set<std::string>& labels) {
  std::set<std::string> shown;
  int digits = 0;
  for (const auto& l : labels)
    if (l.size() == 5 && l.compare(0, 4, "key ") == 0 && l[4] >= '0' && l[4] <= '9') ++digits;
  for (const auto& l : labels) {
    const bool digit = l.size() == 5 && l.compare(0, 4, "key ") == 0 && l[4] >= '0' && l[4] <= '9';
    shown.insert(digit && digits > 1 ? "digit" : l);
  }
  std::string out;
  for (const auto& l : shown) out += (out.empty() ? "" : "\\n") + l;
  return out;
}

}  // namespace

std::string Describe(const Sources& sources, std::vector<std::string>& problems) {
  const std::vector<State> states = StateTable(sources.sourceDir);
  std::map<std::string, std::string> idOfName;
  for (const auto& s : states) idOfName[s.name] = s.id;

  std::vector<std::filesystem::path> scripts;
  for (const auto& e : std::filesystem::directory_iterator(sources.sourceDir + "/examples/calls"))
    if (e.path().extension() == ".call") scripts.push_back(e.path());
  std::sort(scripts.begin(), scripts.end());
  scripts.push_back(sources.sourceDir + "/examples/sample-call.call");  // the sample runs in virtual time too

  std::map<std::pair<std::string, std::string>, std::set<std::string>> edges;
  std::set<std::string> seen;
  const std::map<std::string, int> eventOf = EventsByItems(sources.examplesDir);
  std::map<std::string, std::set<int>> plays;  // state -> the events played as it is entered or while in it
  for (const auto& path : scripts) {
    hs::ScriptOptions options;
    options.pluginDir = sources.pluginDir;
    options.examplesDir = sources.examplesDir;
    options.trace = true;
    const hs::ScriptResult run = hs::RunScript(ReadFile(path.string()), options);
    if (!run.parsed) {
      problems.push_back(path.filename().string() + ": " + (run.failures.empty() ? "" : run.failures.front()));
      continue;
    }
    // Per session: its state, the event being handled, the changes made for
    // it so far, and the tariff replies answered at once in between.
    struct Session {
      std::string state = "ssCall";
      std::string event;
      int changes = 0;
      std::vector<std::string> stretch, previous;
      std::vector<int> playedBefore;  // played in this event's handling before its first change
      int32_t callNode = -1;
      std::set<int32_t> outNodes;
    };
    std::map<int32_t, Session> sessions;
    std::set<uint32_t> periodic;
    uint32_t timers = 0;
    auto change = [&](Session& s, const std::string& to) {
      std::string label;
      if (WaitsForTariff(to))
        label = s.changes == 0         ? s.event
                : s.stretch.size() > 1 ? s.stretch.front()
                : !s.previous.empty()  ? s.previous.back()
                                       : "at once";
      else
        label = !s.stretch.empty()                     ? s.stretch.back()
                : s.changes > 0 && !s.previous.empty() ? s.previous.back()
                : s.changes == 0                       ? s.event
                                                       : "at once";
      edges[{s.state, to}].insert(label);
      if (std::getenv("PINCALL_CALL_FLOW_DEBUG"))
        std::fprintf(stderr, "%s: %s -> %s [%s]\n", path.filename().string().c_str(), s.state.c_str(), to.c_str(),
                     label.c_str());
      seen.insert(s.state);
      seen.insert(to);
      s.previous = s.stretch;
      s.stretch.clear();
      ++s.changes;
      s.state = to;
      // What played just before the change is the new state's prompt.
      for (int e : s.playedBefore) plays[to].insert(e);
      s.playedBefore.clear();
    };
    const std::vector<hs::TraceStep> steps = hs::ReadTrace(run.output);
    // What follows the last event is the host shutting the plug-in down:
    // after a last one-second tick at once, after any other last event once
    // the clock has moved on from the moment that event was handled.
    std::size_t lastEvent = 0;
    std::set<uint32_t> periodicIds;
    for (std::size_t i = 0, count = 0; i < steps.size(); ++i) {
      if (steps[i].kind == hs::TraceStep::Event) lastEvent = i;
      if (steps[i].kind == hs::TraceStep::Command && steps[i].code == 0x20020001 && steps[i].result == 0 && ++count &&
          steps[i].fields.find("periodic") != std::string::npos)
        periodicIds.insert(static_cast<uint32_t>(count));
    }
    std::size_t shutdown = lastEvent + 1;
    const bool lastIsTick = steps.size() > lastEvent && steps[lastEvent].code == 0x10020001 &&
                            periodicIds.count(static_cast<uint32_t>(hs::TraceField(steps[lastEvent].fields, "id")));
    if (!lastIsTick)
      while (shutdown < steps.size() && steps[shutdown].time == steps[lastEvent].time) ++shutdown;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const hs::TraceStep& step = steps[i];
      Session& s = sessions[step.session];
      if (i >= shutdown && s.event != "host shuts down") {
        s.event = "host shuts down";
        s.changes = 0;
        s.stretch.clear();
        s.previous.clear();
      }
      switch (step.kind) {
        case hs::TraceStep::Open:
          s = Session();
          s.event = step.who.empty() ? "redirected call" : "session opened";
          edges[{"start", "ssCall"}].insert(s.event);
          break;
        case hs::TraceStep::Event: {
          if (step.code == 0x10030001) s.callNode = hs::TraceField(step.fields, "node");
          if (step.code == 0x1003000D) s.outNodes.insert(hs::TraceField(step.fields, "out"));
          // A redirected call arrives without the call-detected event: any leg
          // that is not an outgoing one is the caller's.
          const int32_t node = hs::TraceField(step.fields, "node");
          if (s.callNode < 0 && node >= 0 && !s.outNodes.count(node)) s.callNode = node;
          const bool tick =
              step.code == 0x10020001 && periodic.count(static_cast<uint32_t>(hs::TraceField(step.fields, "id")));
          // A play that led to no change belongs to the state it was played in.
          for (int e : s.playedBefore) plays[s.state].insert(e);
          s.playedBefore.clear();
          s.event = hs::EventLabel(step, s.callNode, tick);
          s.changes = 0;
          s.stretch.clear();
          s.previous.clear();
          break;
        }
        case hs::TraceStep::Command:
          if (step.code == 0x20020001 && step.result == 0) {
            ++timers;
            if (step.fields.find("periodic") != std::string::npos) periodic.insert(timers);
          } else if (step.code == 0x20030004) {
            const auto items = step.fields.find("items="), end = step.fields.find(' ', items);
            auto e =
                items == std::string::npos
                    ? eventOf.end()
                    : eventOf.find(step.fields.substr(items + 6, end == std::string::npos ? end : end - items - 6));
            if (e != eventOf.end() && hs::TraceField(step.fields, "node") == s.callNode) {
              if (s.changes == 0) s.playedBefore.push_back(e->second);
              else plays[s.state].insert(e->second);
            }
          } else if ((step.code & 0xFFFF0000u) == 0x20040000u && step.result == 0 &&
                     !hs::TariffName(step.code).empty()) {
            s.stretch.push_back(hs::EventLabel(step, -1, false));
          }
          break;
        case hs::TraceStep::StateChange: {
          auto id = idOfName.find(step.text);
          if (id == idOfName.end()) problems.push_back(path.filename().string() + ": unknown state " + step.text);
          else change(s, id->second);
          break;
        }
        case hs::TraceStep::Closed: change(s, "end"); break;
        // What callers hear and dial shows in the trace's state changes.
        case hs::TraceStep::Heard:
        case hs::TraceStep::HangUp:
        case hs::TraceStep::Dial: break;
      }
    }
  }

  // The host shutting the plug-in down leaves every state the same way: one
  // note, not an arrow from each.
  for (auto it = edges.begin(); it != edges.end();) {
    it->second.erase("host shuts down");
    it = it->second.empty() ? edges.erase(it) : std::next(it);
  }
  // The conditions and plain words, each of which must still be observed.
  for (const auto& [from_to, byLabel] : EdgeConditions())
    for (const auto& [observed, drawn] : byLabel) {
      auto edge = edges.find(from_to);
      if (edge == edges.end() || !edge->second.count(observed)) {
        problems.push_back("call-flow condition " + from_to.first + " -> " + from_to.second + " (" + observed +
                           ") is no longer observed");
        continue;
      }
      edge->second.erase(observed);
      edge->second.insert(drawn);
    }

  std::string out =
      "// The PIN scenario's states (scenario/scnScenarioStates.h) and the transitions hostsim\n"
      "// observes over the example call scripts (examples/calls, examples/sample-call.call),\n"
      "// each labelled with the event, time-out or tariff reply that caused it and what decides\n"
      "// between the ways out; each state names the voice events played as it is entered or\n"
      "// while in it; states no script reaches are dashed. Generated by pincall_call_flow; do\n"
      "// not edit by hand.\n"
      "digraph call_flow {\n"
      "  graph [rankdir=TB, fontname=\"DejaVu Sans\", fontsize=10, nodesep=0.3, ranksep=0.4];\n"
      "  node [shape=box, style=rounded, fontname=\"DejaVu Sans\", fontsize=10];\n"
      "  edge [fontname=\"DejaVu Sans\", fontsize=8];\n"
      "  start [shape=circle, label=\"\", width=0.2, style=filled, fillcolor=black];\n"
      "  end [shape=doublecircle, label=\"\", width=0.15, style=filled, fillcolor=black];\n";
  for (const auto& s : states) {
    std::string played;
    for (int e : plays[s.id]) played += (played.empty() ? "\\nplays " : ", ") + std::to_string(e);
    out += "  " + s.id + " [label=" + Quote(s.id + " (" + std::to_string(s.code) + ")\\n" + s.name + played) +
           (seen.count(s.id) ? "" : ", style=\"rounded,dashed\"") + "];\n";
  }
  out +=
      "  shutdown [shape=note, label=\"host shuts down, in any state:\\nthe session closes its tariff session\\n"
      "(ssCloseTarSession) and ends\"];\n"
      "  shutdown -> ssCloseTarSession [style=dashed, arrowhead=none];\n";
  for (const auto& [from_to, labels] : edges)
    out += "  " + from_to.first + " -> " + from_to.second + " [label=" + Quote(EdgeLabel(labels)) + "];\n";
  return out + "}\n";
}

std::string Draw(const std::string& dotText) {
  const auto dir = std::filesystem::temp_directory_path();
  const std::string in = (dir / "pincall-call-flow.dot").string(), out = (dir / "pincall-call-flow.svg").string();
  std::ofstream(in, std::ios::binary) << dotText;
  std::remove(out.c_str());
  if (std::system(("dot -Tsvg -o '" + out + "' '" + in + "'").c_str()) != 0) return {};
  return ReadFile(out);
}

std::string WithoutGenerator(const std::string& svg) {
  std::string out;
  std::istringstream in(svg);
  std::string line;
  while (std::getline(in, line))
    if (line.find("Generated by graphviz") == std::string::npos) out += line + "\n";
  return out;
}

}  // namespace callflow
