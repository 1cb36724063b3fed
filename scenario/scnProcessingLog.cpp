// The processing log: one line per noteworthy step, with the session's
// identity in front.
#include <array>
#include <cstdio>
#include <cstring>

#include "core/scnIntText.h"

#include "session/scnTariffTable.h"
#include "scenario/scnDefaultScenario.h"

namespace {
// The pieces of what follows "[prefix] " in a processing-log line, in order;
// returns how many.
std::size_t TraceRest(std::string_view* piece, std::string_view event, std::string_view detail,
                      std::string_view outcome, std::string_view args, std::string_view comment) {
  std::size_t n = 0;
  piece[n++] = event;
  if (!args.empty() || !outcome.empty()) {
    piece[n++] = "(";
    piece[n++] = detail;
    piece[n++] = ")->";
    piece[n++] = outcome;
    if (!args.empty()) {
      piece[n++] = "(";
      piece[n++] = args;
      piece[n++] = ")";
    }
  } else if (!detail.empty()) {
    piece[n++] = "(";
    piece[n++] = detail;
    piece[n++] = ")";
  }
  if (!comment.empty()) {
    piece[n++] = " //";
    piece[n++] = comment;
  }
  return n;
}
constexpr std::size_t kMaxPieces = 12;

std::size_t PiecesSize(const std::string_view* piece, std::size_t n) {
  std::size_t total = 0;
  for (std::size_t i = 0; i < n; ++i) total += piece[i].size();
  return total;
}

// The pieces one after another at out, which has room for them all.
void CopyPieces(char* out, const std::string_view* piece, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!piece[i].empty()) std::memcpy(out, piece[i].data(), piece[i].size());
    out += piece[i].size();
  }
}

// One growth of the line for all pieces.
void AppendPieces(std::string& line, const std::string_view* piece, std::size_t n) {
  const std::size_t at = line.size();
  line.resize(at + PiecesSize(piece, n));
  CopyPieces(&line[at], piece, n);
}

// "ProcTime=" and the milliseconds, into a buffer of kProcTimeRoom.
constexpr std::size_t kProcTimeRoom = 32;
std::string_view ProcTimeText(char* buffer, uint32_t procTime) {
  constexpr std::string_view kName = "ProcTime=";
  std::memcpy(buffer, kName.data(), kName.size());
  const char* end = inttext::WriteDecimal(buffer + kName.size(), procTime);
  return {buffer, static_cast<std::size_t>(end - buffer)};
}
// "Node=1,Ses=2,...": the parts that are shown, by their names.
template <class Parts>
std::size_t WritePrefixOf(const Parts& parts, char* out) {
  static constexpr std::array<std::string_view, std::tuple_size_v<Parts>> kNames = {"Node", "Ses", "tarID", "svcID",
                                                                                    "outNode"};
  char* w = out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!parts[i]) continue;
    if (w != out) *w++ = ',';
    std::memcpy(w, kNames[i].data(), kNames[i].size());
    w += kNames[i].size();
    *w++ = '=';
    w = inttext::WriteDecimal(w, *parts[i]);
  }
  return static_cast<std::size_t>(w - out);
}

// Longer lines than any the scenario writes itself go on the heap.
constexpr std::size_t kLineRoom = 512;
}  // namespace

std::string FormatTraceLine(std::string_view prefix, std::string_view event, std::string_view detail,
                            std::string_view outcome, std::string_view args, std::string_view comment) {
  std::string_view piece[kMaxPieces + 3] = {"[", prefix, "] "};
  const std::size_t n = 3 + TraceRest(piece + 3, event, detail, outcome, args, comment);
  std::string line;
  AppendPieces(line, piece, n);
  return line;
}

tAutoDefaultScenario::tLogPrefixParts tAutoDefaultScenario::LogPrefixParts() const {
  tLogPrefixParts parts;
  if (fCallNode >= 0) parts[0] = fCallNode;
  parts[1] = fSessionNumber;
  if (TarSessionOpen()) parts[2] = fTarSessionId;
  if (fLineService) {
    if (*fLineService >= 0) parts[3] = *fLineService;
  } else if (fAttempt.serviceOpen) {
    parts[3] = fTarServiceId;
  }
  if (fAttempt.outNode >= 0) parts[4] = fAttempt.outNode;
  return parts;
}

std::size_t tAutoDefaultScenario::WriteLogPrefix(char* out) const { return WritePrefixOf(LogPrefixParts(), out); }

std::string_view tAutoDefaultScenario::KeptLogPrefix() {
  const tLogPrefixParts parts = LogPrefixParts();
  if (fKeptLogPrefix.size == 0 || parts != fKeptLogPrefix.parts) {
    fKeptLogPrefix.size = WritePrefixOf(parts, fKeptLogPrefix.text);
    fKeptLogPrefix.parts = parts;
  }
  return {fKeptLogPrefix.text, fKeptLogPrefix.size};
}

std::string tAutoDefaultScenario::LogPrefix() const {
  char prefix[kLogPrefixRoom];
  return std::string(prefix, WriteLogPrefix(prefix));
}

void tAutoDefaultScenario::LogEvent(tLogText event, tLogPart detail, tLogPart outcome, tLogPart args,
                                    tLogPart comment) {
  WriteLogLine(LogText(event), detail.View(), outcome.View(), args.View(), comment.View());
}

void tAutoDefaultScenario::WriteLogLine(std::string_view event, std::string_view detail, std::string_view outcome,
                                        std::string_view args, std::string_view comment) {
  // Written at every step of a call: put together on the stack, and on the
  // heap only when a line is longer than any the scenario writes itself.
  std::string_view piece[kMaxPieces + 3] = {"[", KeptLogPrefix(), "] "};
  const std::size_t n = 3 + TraceRest(piece + 3, event, detail, outcome, args, comment);
  const std::size_t total = PiecesSize(piece, n);
  char line[kLineRoom];
  if (total > sizeof line) {
    std::string longLine;
    AppendPieces(longLine, piece, n);
    WriteLog(longLine);
    return;
  }
  CopyPieces(line, piece, n);
  WriteLog(std::string_view(line, total));
}

void tAutoDefaultScenario::LogTariffEvent(int32_t request, tLogPart detail, tLogPart outcome, tLogPart args,
                                          tLogPart comment) {
  const tTariffRequestRow* row = TariffRequestRow(request);
  WriteLogLine(row != nullptr ? row->logName : std::string_view(), detail.View(), outcome.View(), args.View(),
               comment.View());
}

void tAutoDefaultScenario::LogReplyOk(uint32_t procTime, int32_t request, tLogPart detail, tLogPart args) {
  char comment[kProcTimeRoom];
  LogTariffEvent(request, detail, ltOk, args, ProcTimeText(comment, procTime));
}

void tAutoDefaultScenario::LogReplyOk(uint32_t procTime, tLogText event, tLogPart detail, tLogPart args) {
  char comment[kProcTimeRoom];
  LogEvent(event, detail, ltOk, args, ProcTimeText(comment, procTime));
}

void tAutoDefaultScenario::LogReplyFail(uint32_t procTime, int32_t request, int32_t code, tLogPart detail) {
  char codes[sizeof "Code=-2147483648(0xFFFFFFFF)"];
  std::snprintf(codes, sizeof codes, LogText(ltFailCode).data(), code, static_cast<unsigned>(code));
  char comment[kProcTimeRoom];
  LogTariffEvent(request, detail, ltFail, std::string_view(codes), ProcTimeText(comment, procTime));
}

void tAutoDefaultScenario::LogUnexpected(tLogText event, tLogPart args) { LogEvent(event, {}, ltUnexpected, args); }
