// The processing log: one line per noteworthy step, with the session's
// identity in front.
#include <cstdio>

#include "scenario/scnDefaultScenario.h"

std::string FormatTraceLine(const std::string& prefix, const std::string& event, const std::string& detail,
                            const std::string& outcome, const std::string& args, const std::string& comment) {
  std::string tail;
  if (!args.empty()) tail = "->" + outcome + "(" + args + ")";
  else if (!outcome.empty()) tail = "->" + outcome;
  std::string line = "[" + prefix + "] " + event;
  if (!tail.empty()) line += "(" + detail + ")" + tail;
  else if (!detail.empty()) line += "(" + detail + ")";
  if (!comment.empty()) line += " //" + comment;
  return line;
}

std::string tAutoDefaultScenario::LogPrefix() const {
  std::string prefix = fCallNode >= 0 ? "Node=" + std::to_string(fCallNode) : std::string();
  prefix += (prefix.empty() ? "Ses=" : ",Ses=") + std::to_string(fSessionNumber);
  if (TarSessionOpen()) prefix += ",tarID=" + std::to_string(fTarSessionId);
  if (fServiceOpen) prefix += ",svcID=" + std::to_string(fTarServiceId);
  if (fOutNode >= 0) prefix += ",outNode=" + std::to_string(fOutNode);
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
