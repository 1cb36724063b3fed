// The processing log: one line per noteworthy step, with the session's
// identity in front.
#include <cstdio>

#include "scenario/scnDefaultScenario.h"

std::string FormatTraceLine(const std::string& prefix, const std::string& event, const std::string& detail,
                            const std::string& outcome, const std::string& args, const std::string& comment) {
  // Written at every step of a call: one string, grown once.
  std::string line;
  line.reserve(prefix.size() + event.size() + detail.size() + outcome.size() + args.size() + comment.size() + 16);
  line += '[';
  line += prefix;
  line += "] ";
  line += event;
  if (!args.empty() || !outcome.empty()) {
    line += '(';
    line += detail;
    line += ")->";
    line += outcome;
    if (!args.empty()) {
      line += '(';
      line += args;
      line += ')';
    }
  } else if (!detail.empty()) {
    line += '(';
    line += detail;
    line += ')';
  }
  if (!comment.empty()) {
    line += " //";
    line += comment;
  }
  return line;
}

std::string tAutoDefaultScenario::LogPrefix() const {
  std::string prefix;
  prefix.reserve(64);
  auto add = [&prefix](const char* name, auto value) {
    if (!prefix.empty()) prefix += ',';
    prefix += name;
    prefix += '=';
    prefix += std::to_string(value);
  };
  if (fCallNode >= 0) add("Node", fCallNode);
  add("Ses", fSessionNumber);
  if (TarSessionOpen()) add("tarID", fTarSessionId);
  if (fServiceOpen) add("svcID", fTarServiceId);
  if (fOutNode >= 0) add("outNode", fOutNode);
  return prefix;
}

void tAutoDefaultScenario::LogEvent(const std::string& event, const std::string& detail, const std::string& outcome,
                                    const std::string& args, const std::string& comment) {
  WriteLog(FormatTraceLine(LogPrefix(), event, detail, outcome, args, comment));
}

void tAutoDefaultScenario::LogReplyOk(uint32_t procTime, const std::string& event, const std::string& detail,
                                      const std::string& args) {
  LogEvent(event, detail, "OK", args, "ProcTime=" + std::to_string(procTime));
}

void tAutoDefaultScenario::LogReplyFail(uint32_t procTime, const std::string& event, int32_t code,
                                        const std::string& detail) {
  char codes[48];
  std::snprintf(codes, sizeof codes, "Code=%d(0x%X)", code, static_cast<unsigned>(code));
  LogEvent(event, detail, "FAIL", codes, "ProcTime=" + std::to_string(procTime));
}
