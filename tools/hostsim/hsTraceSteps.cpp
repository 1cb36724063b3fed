/*
 * Reads a run's printed output back into steps and gives events short labels. AroundTrace returns
 * the text on either side of the trace, while ReadTrace takes the part between the titles and
 * turns each recognised line into a TraceStep. EventLabel then works from a step's code and from
 * the fields TraceField picks out of its text. Nothing is kept between calls, but the parsing
 * depends on the exact wording and columns of the printed lines, so a change there has to be
 * matched here.
 */
#include "hsTraceSteps.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace hs {

namespace {
// TracePart skips this title by a fixed length of 7, so the two must change together.
constexpr const char* kTraceTitle = "Trace:\n";
constexpr const char* kSummaryTitle = "Billing summary:";

bool StartsWith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

// Empty without a trace title; without a summary the trace runs to the end of the output.
std::string TracePart(const std::string& output) {
  const auto from = output.find(kTraceTitle);
  if (from == std::string::npos) return {};
  const auto to = output.find(kSummaryTitle, from);
  return output.substr(from + 7, to == std::string::npos ? std::string::npos : to - from - 7);
}
}  // namespace

// Both views point into output, which must outlive them. The trace and its title are in neither.
std::pair<std::string_view, std::string_view> AroundTrace(const std::string& output) {
  const std::string_view all(output);
  const auto from = all.find(kTraceTitle);
  if (from == std::string_view::npos) return {all, {}};
  const auto to = all.find(kSummaryTitle, from);
  return {all.substr(0, from), to == std::string_view::npos ? std::string_view() : all.substr(to)};
}

int32_t TraceField(const std::string& fields, const std::string& name) {
  // The leading space keeps "node" from matching inside a longer name; a field at the very start
  // is tried separately. In "code=12 node=3" the space is at 7, so the value starts at 7 + 4 + 2 =
  // 13.
  const auto at = fields.find(" " + name + "=");
  const std::size_t start = at != std::string::npos          ? at + name.size() + 2
                            : StartsWith(fields, name + "=") ? name.size() + 1
                                                             : std::string::npos;
  // A missing field gives -1, while text that is not a number gives 0.
  if (start == std::string::npos) return -1;
  return static_cast<int32_t>(std::strtol(fields.c_str() + start, nullptr, 10));
}

std::vector<TraceStep> ReadTrace(const std::string& output) {
  std::vector<TraceStep> steps;
  std::istringstream in(TracePart(output));
  std::string line;
  while (std::getline(in, line)) {
    // A line has two spaces, twelve characters of time, a separator and then text from column 15,
    // as in "  12:00:01.250 dial 123". Shorter or unindented lines are skipped.
    if (line.size() < 16 || !StartsWith(line, "  ")) continue;
    TraceStep s;
    s.kind = TraceStep::Command;
    s.time = line.substr(2, 12);
    const std::string t = line.substr(15);
    auto number = [&](std::size_t at) { return static_cast<int32_t>(std::strtol(t.c_str() + at, nullptr, 10)); };
    if (StartsWith(t, "open session ") || StartsWith(t, "redirect: open session ")) {
      s.kind = TraceStep::Open;
      s.session = number(t.find("session ") + 8);
      // Searches from the end, since the quoted scenario name may itself contain " for ".
      const auto forAt = t.rfind(" for ");
      s.who = forAt == std::string::npos ? std::string() : t.substr(forAt + 5);
      const auto q = t.find('"');
      s.text = q == std::string::npos ? std::string() : t.substr(q + 1, t.find('"', q + 1) - q - 1);
    } else if (StartsWith(t, "event 0x")) {
      s.kind = TraceStep::Event;
      s.code = static_cast<uint32_t>(std::strtoul(t.c_str() + 6, nullptr, 16));
      s.session = number(t.find(" to session ") + 12);
      const auto colon = t.find("): ");
      s.fields = colon == std::string::npos ? std::string() : t.substr(colon + 3);
    } else if (StartsWith(t, "command 0x")) {
      s.code = static_cast<uint32_t>(std::strtoul(t.c_str() + 8, nullptr, 16));
      s.session = number(t.find(" of session ") + 12);
      // The last arrow precedes the result, so an arrow inside the fields does no harm.
      const auto arrow = t.rfind(" -> ");
      s.result = arrow == std::string::npos ? -1 : number(arrow + 4);
      const auto colon = t.find(": ");
      // A colon behind the arrow belongs to the result, so such a command has no fields.
      s.fields = colon == std::string::npos || colon > arrow ? std::string() : t.substr(colon + 2, arrow - colon - 2);
      const auto state = s.fields.find("StateChange(State=\"");
      // A command with this code and a quoted state becomes a StateChange; 19 is the length of the
      // text before the state's name.
      if (s.code == 0x20010003 && state != std::string::npos) {
        s.kind = TraceStep::StateChange;
        s.text = s.fields.substr(state + 19, s.fields.find('"', state + 19) - state - 19);
      }
    } else if (StartsWith(t, "play to ")) {
      s.kind = TraceStep::Heard;
      const auto colon = t.find(": ", 8);
      s.who = t.substr(8, colon - 8);
      s.text = colon == std::string::npos ? std::string() : t.substr(colon + 2);
    } else if (t.size() > 9 && t.compare(t.size() - 9, 9, " hangs up") == 0) {
      // Recognised by its ending, so the caller's name is whatever stands before it.
      s.kind = TraceStep::HangUp;
      s.who = t.substr(0, t.size() - 9);
    } else if (StartsWith(t, "dial ")) {
      s.kind = TraceStep::Dial;
      // A dial line may carry a remark: "dial 123: line selection fails" gives who 123 and the
      // remark as text.
      s.who = t.substr(5, t.find(':') == std::string::npos ? std::string::npos : t.find(':') - 5);
      s.text = t.find(':') == std::string::npos ? std::string() : t.substr(t.find(':') + 2);
    } else if (StartsWith(t, "session ") && t.find(" closed") != std::string::npos) {
      s.kind = TraceStep::Closed;
      s.session = number(8);
    } else {
      // Other lines, such as free notes, produce no step.
      continue;
    }
    steps.push_back(s);
  }
  return steps;
}

std::string TariffName(uint32_t code) {
  // Only the low half counts, so 0x10040014 and 0x20040014 share one name.
  switch (code & 0xFFFF) {
    case 0x0002: return "TarOpenSession";
    case 0x0014: return "TarAuthorize";
    case 0x0015: return "TarGetAccountInfo";
    case 0x0019: return "TarConvertNumber";
    case 0x001E: return "TarCreateMTRService";
    case 0x0028: return "TarStartService";
    case 0x0032: return "TarFixService";
    case 0x003C: return "TarCloseService";
    case 0x0063: return "TarCloseSession";
    default: return {};
  }
}

std::string EventLabel(const TraceStep& e, int32_t callNode, bool periodicTimer) {
  const int32_t node = TraceField(e.fields, "node");
  // Without a node field this is false, even if callNode is -1 as well.
  const bool caller = node >= 0 && node == callNode;
  if ((e.code & 0xFFFF0000u) == 0x10040000u || (e.code & 0xFFFF0000u) == 0x20040000u) {
    const int32_t failed = TraceField(e.fields, "failed");
    // A reply without a failed field reads as OK, because TraceField then returns -1.
    return TariffName(e.code) + (failed > 0 ? " refused" : " OK");
  }
  switch (e.code) {
    case 0x10030001: return "call detected";
    case 0x10030002: {
      // The same key order as the table in Host::Press; codes outside 0 to 15 give plain "key".
      static const char kKeys[] = "D1234567890*#ABC";
      const int32_t code = TraceField(e.fields, "code");
      return code >= 0 && code < 16 ? std::string("key ") + kKeys[code] : "key";
    }
    // The same event reads differently on the caller's leg and on a dialled one.
    case 0x10030003: return caller ? "prompt ended" : "called party held";
    case 0x10030005: return caller ? "caller hangs up" : "called party hangs up";
    case 0x10030006: return "caller number";
    case 0x10030007: return "dialling";
    case 0x10030008: return "busy";
    case 0x1003000A: return "answer";
    case 0x1003000B: return "connected";
    case 0x1003000C: return caller ? "caller line error" : "line error";
    case 0x1003000D: return TraceField(e.fields, "failed") > 0 ? "line refused" : "line allocated";
    case 0x1003000E: return "no transit";
    case 0x10020001: return periodicTimer ? "tick" : "time-out";
    case 0x10010001: return "host closes";
    case 0x10010002: return "redirect list";
    case 0x10010003: return "redirect confirmed";
    case 0x10010004: return "redirected call";
    default: {
      char b[24];
      std::snprintf(b, sizeof b, "event 0x%08X", e.code);
      return b;
    }
  }
}

}  // namespace hs
