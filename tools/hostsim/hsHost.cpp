// What the host collected from a run: log, prompts heard, debug texts,
// probe results, the billing summary; and the voice catalogue it reads.
#include "hsHost.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace hs {

// Reads one entry per line, the key up to the first tab and the text after it, so further tabs
// stay in the text. Empty lines, lines starting with '#' and lines without a tab are skipped, and
// a repeated key keeps its last text. A file that cannot be opened gives an empty map, which only
// read tells apart from a file without entries.
std::map<std::string, std::string> LoadCatalog(const std::string& path, bool* read) {
  std::map<std::string, std::string> c;
  std::ifstream in(path, std::ios::binary);
  if (read != nullptr) *read = static_cast<bool>(in);
  std::string line;
  while (std::getline(in, line)) {
    // The stream is binary, so a CRLF file leaves its '\r' on the line; it would otherwise end up
    // in the text and make a blank line look filled.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    if (tab != std::string::npos) c[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return c;
}

std::vector<std::string> Host::Leaks() const {
  std::lock_guard<HostLock> hold(fLock);
  return fChecks.Leaks(fNodes);
}

std::vector<std::string> Host::BillingProblems() const {
  std::lock_guard<HostLock> hold(fLock);
  return fChecks.BillingProblems(fTariff, fNodes, fNow);
}

std::string Host::HeardReport() const {
  std::lock_guard<HostLock> hold(fLock);
  std::string out = "What the callers heard:\n";
  for (const auto& [name, prompts] : fHeard)
    for (const auto& p : prompts) {
      out += "  ";
      // Prompt times count from the start of the run; adding startMs gives the same clock as the
      // trace lines that Note stamps.
      AppendClockText(out, fConfig.startMs + p.ms);
      out += ' ';
      out += name;
      out += ": ";
      out += p.words;
      out += '\n';
    }
  return out;
}

// Converts only the lines sent since the last call and keeps the result in fLog, so repeated calls
// stay cheap. The reference outlives the lock: a later call may append to the vector and move its
// elements.
const std::vector<Host::LogLine>& Host::Log() const {
  std::lock_guard<HostLock> hold(fLock);
  fLog.reserve(fLogSent.size());
  // Line k of fLog is line k of fLogSent. This holds only while sent lines are appended, never
  // removed or reordered.
  for (std::size_t k = fLog.size(); k < fLogSent.size(); ++k) {
    const SentLogLine& l = fLogSent[k];
    std::string text;
    AppendFromCp1251(text, SentText(l));
    fLog.push_back({l.ms, l.session, std::move(text)});
  }
  return fLog;
}

// Writes the log straight into out without filling fLog. With full given, out is handed over
// whenever it has reached kLogBlock before the next line; full has to empty it, or it is called
// again for every further line. What follows the last hand-over stays in out for the caller. full
// runs with the lock held.
void Host::AppendLog(std::string& out, int64_t startMs, const std::function<void(std::string&)>& full) const {
  std::lock_guard<HostLock> hold(fLock);
  // Room for all of it at once: "  " clock " [" session "] " text, and a
  // quarter more of the text for the bytes the conversion widens (the
  // scenario's Cyrillic texts are about a tenth of its log's bytes).
  // Handed on in pieces: room for one, and for the line that ends it.
  constexpr std::size_t kPrefixRoom = 40, kWideningShare = 4;
  // For example, 100 lines with 8000 bytes of text reserve 100 * 40 + 8000 + 2000 = 14000 bytes
  // beyond what out already holds.
  out.reserve(full ? out.size() + 2 * kLogBlock
                   : out.size() + fLogSent.size() * kPrefixRoom + fLogBytes + fLogBytes / kWideningShare);
  for (const SentLogLine& l : fLogSent) {
    if (full && out.size() >= kLogBlock) full(out);
    out += "  ";
    AppendClockText(out, startMs + l.ms);
    out += " [";
    char number[16];
    // to_chars writes no terminating zero, so the returned end pointer gives the length.
    out.append(number, std::to_chars(number, number + sizeof number, l.session).ptr);
    out += "] ";
    AppendFromCp1251(out, SentText(l));
    out += '\n';
  }
}

std::vector<std::string> Host::Heard(const std::string& name) const {
  std::lock_guard<HostLock> hold(fLock);
  std::vector<std::string> words;
  if (auto it = fHeard.find(name); it != fHeard.end())
    for (const auto& p : it->second) words.push_back(p.words);
  return words;
}

// Joins the prompts in the order heard, as in "one / two"; a name that heard nothing gives an
// empty string. Heard takes the lock and returns copies, so none is needed here.
std::string Host::HeardText(const std::string& name) const {
  std::string out;
  for (const auto& h : Heard(name)) out += (out.empty() ? "" : " / ") + h;
  return out;
}

// An estimate from element counts and capacities, not a measurement: the allocator's own overhead
// is left out. A container added to Host has to be added here too, or its growth goes unseen.
std::size_t Host::ApproxBytes() const {
  std::lock_guard<HostLock> hold(fLock);
  constexpr std::size_t kTreeNode = 16, kFunction = 32;  // a map entry's links; a small action's closure
  // A short string lives inside its string object, which sizeof has already counted; only a longer
  // one has a heap block, its capacity plus the terminating zero.
  auto text = [](const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; };
  std::size_t n = fAgenda.ApproxBytes(kFunction);
  for (const auto& [id, node] : fNodes) n += kTreeNode + sizeof(node) + text(node.caller);
  for (const auto& [id, s] : fSessions)
    n += kTreeNode + sizeof(s) + text(s.name) + text(s.scenario) + text(s.debug) + s.timers.capacity() * 4;
  n += fSessionByName.size() * (kTreeNode + 40) + fCallNodeOf.size() * (kTreeNode + 40);
  n += fTimers.size() * (kTreeNode + sizeof(Timer) + 4);
  for (const auto& [name, prompts] : fHeard) {
    n += kTreeNode + 40 + prompts.capacity() * sizeof(model::Prompt);
    for (const auto& p : prompts) n += text(p.words);
  }
  for (const auto& [name, waiting] : fPromptWaiters)
    n += kTreeNode + 40 + waiting.capacity() * (sizeof(waiting[0]) + kFunction);
  // Log blocks count whole, however little of the last is used. fLog adds to the sum only after
  // Log() has converted lines into it.
  n += fLogSent.size() * sizeof(SentLogLine) + fLogBlocks.size() * kLogBlock + fLog.capacity() * sizeof(LogLine);
  for (const auto& l : fLog) n += text(l.text);
  n += fRedirects.size() * (kTreeNode + sizeof(Redirect)) + fChecks.ApproxBytes();
  for (const auto& [session, replies] : fLastReplies) {
    n += kTreeNode + 40;
    for (const auto& [code, record] : replies) n += kTreeNode + 8 + record.capacity();
  }
  return n + fTariff.ApproxBytes();
}

std::vector<Host::ProbeResult> Host::ProbeResults(const std::string& name) const {
  std::lock_guard<HostLock> hold(fLock);
  auto s = fSessionByName.find(name);
  if (s == fSessionByName.end()) return {};
  auto r = fProbeResults.find(s->second);
  return r == fProbeResults.end() ? std::vector<ProbeResult>() : r->second;
}

int32_t Host::SessionOf(const std::string& name) const {
  std::lock_guard<HostLock> hold(fLock);
  auto it = fSessionByName.find(name);
  return it == fSessionByName.end() ? -1 : it->second;
}

// False for a name that never had a session, so a caller still to come does not count as ended.
// True once the session is closed or carries another name.
bool Host::Ended(const std::string& name) const {
  std::lock_guard<HostLock> hold(fLock);
  auto it = fSessionByName.find(name);
  if (it == fSessionByName.end()) return false;
  // at() throws if the session is absent: whatever fSessionByName points to must stay in
  // fSessions, closed or not.
  const SessionState& s = fSessions.at(it->second);
  return s.name != name || !s.open;
}

std::string Host::DebugText(const std::string& name) const {
  std::lock_guard<HostLock> hold(fLock);
  auto it = fSessionByName.find(name);
  return it == fSessionByName.end() ? std::string() : FromCp1251(fSessions.at(it->second).debug);
}

namespace {
// Formats an amount held in ten-thousandths: 12345 gives "1.2345". The sign is written apart
// because the whole part of -5000 is 0 and would lose it; the result is "-0.5000".
std::string Money(int64_t v) {
  char b[32];
  std::snprintf(b, sizeof b, "%s%lld.%04lld", v < 0 ? "-" : "", static_cast<long long>((v < 0 ? -v : v) / 10000),
                static_cast<long long>((v < 0 ? -v : v) % 10000));
  return b;
}

// How a dial attempt ended as the host saw it: the called party answered,
// or what it was told to do, or no leg was ever dialled for the service.
std::string EndReason(const model::Node* leg) {
  if (leg == nullptr || leg->dialled < 0) return "not dialled";
  // Tested before the kind of callee, so a Flaky leg that did connect counts as answered.
  if (leg->connectedAt >= 0) return "answered";
  switch (static_cast<Callee::Kind>(leg->dialled)) {
    case Callee::Busy:
    case Callee::Engaged: return "busy";
    case Callee::NoFreeLines: return "no free line";
    case Callee::BadNumber: return "bad number";
    case Callee::LineError: return "line error";
    case Callee::Answers:  // released before its answer
    case Callee::Flaky:
    case Callee::NoAnswer: break;
  }
  return "no answer";
}

// The reasons of a failed dial attempt, in the order the statistics list them.
constexpr const char* kFailures[] = {"no free line", "bad number", "line error", "not dialled"};

// A line of the statistics: its name, and its value at the right.
void Count(std::ostringstream& out, const char* name, const std::string& value) {
  char b[96];
  // The name is padded to 18 characters and the value set right in 12; a longer name pushes its
  // value out of the column.
  std::snprintf(b, sizeof b, "  %-18s%12s\n", name, value.c_str());
  out << b;
}

// A CSV field, quoted when it holds a comma, a quote or a line end.
std::string Field(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  // A quote inside the field is doubled: a"b becomes "a""b".
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}
}  // namespace

// Gives one record per tariff service, in the order of Services(), including services for which no
// leg was dialled.
std::vector<CallRecord> Host::CallRecords() const {
  std::lock_guard<HostLock> hold(fLock);
  // Each service's out leg: the last one dialled under it.
  std::unordered_map<int32_t, const Node*> legOf;
  // The highest node id wins, so the choice does not depend on the order in which fNodes is
  // walked. The pointers lead into fNodes and are good only under the lock.
  for (const auto& [id, n] : fNodes)
    if (n.out && n.service >= 0 && (!legOf.count(n.service) || legOf[n.service]->id < id)) legOf[n.service] = &n;
  std::vector<CallRecord> records;
  records.reserve(fTariff.Services().size());
  for (const auto& s : fTariff.Services()) {
    CallRecord r;
    r.service = s.serviceId;
    // A service whose session is not found keeps its record, with caller and from left unset.
    if (auto session = fSessions.find(fChecks.SessionOfService(s.serviceId)); session != fSessions.end()) {
      r.caller = session->second.name;
      r.from = session->second.from;
    }
    r.number = s.number;
    r.grantedSeconds = s.grantedSeconds;
    r.billedSeconds = s.secondsBilled;
    r.payment = s.payment;
    const auto leg = legOf.find(s.serviceId);
    const Node* n = leg == legOf.end() ? nullptr : leg->second;
    // Talk time is rounded up to whole seconds: 60000 ms gives 60, 60001 ms gives 61. A leg that
    // is still connected is counted up to fNow.
    if (n && n->connectedAt >= 0) r.talkSeconds = ((n->endedAt >= 0 ? n->endedAt : fNow) - n->connectedAt + 999) / 1000;
    r.endReason = EndReason(n);
    records.push_back(std::move(r));
  }
  return records;
}

// The columns must keep the order of the header. End reasons go out unquoted because EndReason
// yields only fixed phrases without commas or quotes; talkSeconds is not written.
void WriteCallRecordsCsv(std::ostream& out, const std::vector<CallRecord>& records) {
  out << "service,caller,from,number,granted,billed,payment,end reason\r\n";
  for (const auto& r : records)
    out << r.service << ',' << Field(r.caller) << ',' << Field(r.from) << ',' << Field(r.number) << ','
        << r.grantedSeconds << ',' << r.billedSeconds << ',' << Money(r.payment) << ',' << r.endReason << "\r\n";
}

std::string Host::Summary() const {
  const std::vector<CallRecord> records = CallRecords();
  std::lock_guard<HostLock> hold(fLock);
  std::ostringstream out;
  out << "Billing summary: " << fTariff.Services().size() << " service(s), " << fTariff.SessionsOpened()
      << " tariff session(s)\n";
  for (const auto& s : fTariff.Services()) {
    char pay[32];
    std::snprintf(pay, sizeof pay, "%lld.%04lld", static_cast<long long>(s.payment / 10000),
                  static_cast<long long>(s.payment % 10000));
    out << "  service " << s.serviceId << " to " << s.number << ": granted " << s.grantedSeconds << " s, billed "
        << s.secondsBilled << " s, payment " << pay << "\n";
  }
  for (int64_t id : fTariff.Expired())
    out << "  tariff session " << id
        << " expired by the tariff service: its opening reply never reached the scenario\n";
  // The run's calls counted as a load tester counts them: every service a
  // dial attempt, by how it ended, and the time and money of them all.
  std::map<std::string, int> ended;
  int64_t talk = 0, billed = 0, money = 0;
  for (const auto& r : records) {
    // The reasons are matched by their text. Those of EndReason are "answered", "busy", "no
    // answer" and the four in kFailures, so these lines add up to the dial attempts; a new reason
    // must be added below or to kFailures, or it drops out of the sum.
    ++ended[r.endReason];
    talk += r.talkSeconds;
    billed += r.billedSeconds;
    money += r.payment;
  }
  int failed = 0;
  for (const char* reason : kFailures) failed += ended[reason];
  out << "Call statistics:\n";
  Count(out, "calls", std::to_string(fCallsArrived));
  Count(out, "dial attempts", std::to_string(records.size()));
  Count(out, "answered", std::to_string(ended["answered"]));
  Count(out, "busy", std::to_string(ended["busy"]));
  Count(out, "no answer", std::to_string(ended["no answer"]));
  Count(out, "failed", std::to_string(failed));
  // The breakdown is indented under "failed" and lists only reasons that occurred.
  for (const char* reason : kFailures)
    if (ended[reason] > 0) Count(out, (std::string("  ") + reason).c_str(), std::to_string(ended[reason]));
  Count(out, "talk seconds", std::to_string(talk));
  Count(out, "billed seconds", std::to_string(billed));
  Count(out, "money", Money(money));
  return out.str();
}

// The lock is held across the call to Log(), which takes it again, so HostLock has to let its
// owner re-enter. Of the trace only committed lines appear; those still in an agenda window come
// with CommitTrace.
std::string Host::Collected() const {
  std::lock_guard<HostLock> hold(fLock);
  std::string all;
  for (const auto& l : Log()) all += l.text + "\n";
  for (const auto& t : fTrace) all += t + "\n";
  std::vector<const SessionState*> sessions;
  for (const auto& [n, s] : fSessions) sessions.push_back(&s);
  // Sorted by number, so the text does not depend on the order in which fSessions is walked.
  std::sort(sessions.begin(), sessions.end(),
            [](const SessionState* a, const SessionState* b) { return a->number < b->number; });
  for (const SessionState* s : sessions) all += FromCp1251(s->debug) + "\n";
  return all;
}

}  // namespace hs
