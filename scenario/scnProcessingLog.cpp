// The processing log: one line per noteworthy step, with the session's
// identity in front.
#include <array>
#include <cstdio>
#include <cstring>

#include "core/scnIntText.h"
#include "core/scnWire.h"

#include "session/scnCommandRecords.h"
#include "session/scnTariffTable.h"
#include "scenario/scnDefaultScenario.h"

namespace {
// What follows "[prefix] " in a processing-log line, into out (anything with
// << of a string_view).
template <class Out>
void PutTraceRest(Out& out, std::string_view event, std::string_view detail, std::string_view outcome,
                  std::string_view args, std::string_view comment) {
  out << event;
  if (!args.empty() || !outcome.empty()) {
    out << "(" << detail << ")->" << outcome;
    if (!args.empty()) out << "(" << args << ")";
  } else if (!detail.empty()) {
    out << "(" << detail << ")";
  }
  if (!comment.empty()) out << " //" << comment;
}

// Appends to a string.
struct tStringWriter {
  std::string& text;
  tStringWriter& operator<<(std::string_view piece) {
    text += piece;
    return *this;
  }
};

// "ProcTime=" and the milliseconds, into a buffer of kProcTimeRoom.
constexpr std::size_t kProcTimeRoom = 32;
std::string_view ProcTimeText(char* buffer, uint32_t procTime) {
  constexpr std::string_view kName = "ProcTime=";
  std::memcpy(buffer, kName.data(), kName.size());
  const char* end = inttext::WriteDecimal(buffer + kName.size(), procTime);
  return {buffer, static_cast<std::size_t>(end - buffer)};
}
// "Node=1,Ses=2,...": the parts that are shown, by their names.
std::size_t WritePrefixOf(const tAutoDefaultScenario::tLogPrefixParts& parts, char* out) {
  static constexpr std::array<std::string_view, tAutoDefaultScenario::tLogPrefixParts::kParts> kNames = {
      "Node", "Ses", "tarID", "svcID", "outNode"};
  char* w = out;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (!parts.Shown(i)) continue;
    if (w != out) *w++ = ',';
    std::memcpy(w, kNames[i].data(), kNames[i].size());
    w += kNames[i].size();
    *w++ = '=';
    w = inttext::WriteDecimal(w, parts.value[i]);
  }
  return static_cast<std::size_t>(w - out);
}

// Pieces one after another into a text field, cut where the field ends.
class tFieldWriter {
 public:
  tFieldWriter(char* field, std::size_t capacity) : fAt(field), fLeft(capacity) {}
  tFieldWriter& operator<<(std::string_view piece) {
    const std::size_t n = piece.size() < fLeft ? piece.size() : fLeft;
    if (n != 0) std::memcpy(fAt, piece.data(), n);
    fAt += n;
    fLeft -= n;
    return *this;
  }
  char* End() const { return fAt; }

 private:
  char* fAt;
  std::size_t fLeft;
};
}  // namespace

std::string FormatTraceLine(std::string_view prefix, std::string_view event, std::string_view detail,
                            std::string_view outcome, std::string_view args, std::string_view comment) {
  std::string line;
  tStringWriter out{line};
  out << "[" << prefix << "] ";
  PutTraceRest(out, event, detail, outcome, args, comment);
  return line;
}

tAutoDefaultScenario::tLogPrefixParts tAutoDefaultScenario::LogPrefixParts() const {
  tLogPrefixParts parts;
  if (fCallNode >= 0) parts.Show(0, fCallNode);
  parts.Show(1, fSessionNumber);
  if (TarSessionOpen()) parts.Show(2, fTarSessionId);
  if (fLineService) {
    if (*fLineService >= 0) parts.Show(3, *fLineService);
  } else if (fAttempt.serviceOpen) {
    parts.Show(3, fTarServiceId);
  }
  if (fAttempt.outNode >= 0) parts.Show(4, fAttempt.outNode);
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

void tAutoDefaultScenario::LogEvent(tLogText event, tLogPart detail, tLogPart outcome, tLogPart args,
                                    tLogPart comment) {
  WriteLogLine(LogText(event), detail.View(), outcome.View(), args.View(), comment.View());
}

void tAutoDefaultScenario::WriteLogLine(std::string_view event, std::string_view detail, std::string_view outcome,
                                        std::string_view args, std::string_view comment) {
  // Written at every step of a call: put together in the record's line field
  // itself, cut where the field ends.
  uint8_t record[cmd::LogRecord::kSize];
  wire::PutU32(record, 0, sizeof record);
  tFieldWriter line(reinterpret_cast<char*>(record + cmd::LogRecord::kLine), cmd::LogRecord::kLineChars);
  line << "[" << KeptLogPrefix() << "] ";
  PutTraceRest(line, event, detail, outcome, args, comment);
  // The record is zero after the line, as a zeroed record is; the time is
  // written when it is sent.
  std::memset(line.End(), 0, static_cast<std::size_t>(reinterpret_cast<char*>(record + sizeof record) - line.End()));
  SendLogRecord(record);
}

void tAutoDefaultScenario::LogTariffEvent(int32_t request, tLogPart detail, tLogPart outcome, tLogPart args,
                                          tLogPart comment) {
  // A request without a row is still logged, with an empty event name.
  const tTariffRequestRow* row = TariffRequestRow(request);
  WriteLogLine(row != nullptr ? row->logName : std::string_view(), detail.View(), outcome.View(), args.View(),
               comment.View());
}

void tAutoDefaultScenario::LogReplyOk(uint32_t procTime, int32_t request, tLogPart detail, tLogPart args) {
  // Declared here because the comment passed on is a view into it, read before the call returns.
  char comment[kProcTimeRoom];
  LogTariffEvent(request, detail, ltOk, args, ProcTimeText(comment, procTime));
}

void tAutoDefaultScenario::LogReplyOk(uint32_t procTime, tLogText event, tLogPart detail, tLogPart args) {
  char comment[kProcTimeRoom];
  LogEvent(event, detail, ltOk, args, ProcTimeText(comment, procTime));
}

void tAutoDefaultScenario::LogReplyFail(uint32_t procTime, int32_t request, int32_t code, tLogPart detail) {
  // Sized by the longest text expected, with its closing zero; snprintf cuts anything longer.
  char codes[sizeof "Code=-2147483648(0xFFFFFFFF)"];
  // The format comes from the text table, so ltFailCode must be zero-terminated and take a signed,
  // then an unsigned value. Both are the same 32 bits: -1 is also 0xFFFFFFFF.
  std::snprintf(codes, sizeof codes, LogText(ltFailCode).data(), code, static_cast<unsigned>(code));
  char comment[kProcTimeRoom];
  LogTariffEvent(request, detail, ltFail, std::string_view(codes), ProcTimeText(comment, procTime));
}

// The detail is empty, so the arrow form prints bare parentheses after the event:
// "event()->outcome(args)".
void tAutoDefaultScenario::LogUnexpected(tLogText event, tLogPart args) { LogEvent(event, {}, ltUnexpected, args); }
