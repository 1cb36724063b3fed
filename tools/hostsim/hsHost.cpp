// What the host collected from a run: log, prompts heard, debug texts,
// probe results, the billing summary; and the voice catalogue it reads.
#include "hsHost.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace hs {

// Turns what a run stored in the host into text and lists for whoever asks, and reads the voice
// catalogue from disk without touching any host state. The Host methods read their shared state
// under fLock, HeardText by way of Heard, so they can be called while a run is still adding to it.
// Log texts and debug texts are kept in Windows-1251 and become UTF-8 only when read here. Leaks
// and billing problems are worked out by fChecks from the legs as they stand at the call.
std::map<std::string, std::string> LoadCatalog(const std::string& path) {
  std::map<std::string, std::string> c;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // The file is opened in binary mode, so a CRLF file still has its '\r' here; left in, it would
    // end up in the words.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    // Only the first tab splits, so the words may contain tabs. A line without a tab is skipped,
    // and a repeated number keeps its last words.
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
  // fNow stands in for the end of a leg that is still connected, so a call during the run bills
  // talks up to the present.
  return fChecks.BillingProblems(fTariff, fNodes, fNow);
}

std::string Host::HeardReport() const {
  std::lock_guard<HostLock> hold(fLock);
  std::string out = "What the callers heard:\n";
  for (const auto& [name, prompts] : fHeard)
    for (const auto& p : prompts) {
      out += "  ";
      out += name;
      out += ": ";
      out += p;
      out += '\n';
    }
  return out;
}

const std::vector<Host::LogLine>& Host::Log() const {
  std::lock_guard<HostLock> hold(fLock);
  fLog.reserve(fLogSent.size());
  // fLog.size() is also the index of the first unconverted line: with 5 converted and 8 sent, only
  // 5 to 7 are converted. This holds because both keep the same order. Growing fLog can move its
  // elements, so references to them last only until a later call converts more.
  for (std::size_t k = fLog.size(); k < fLogSent.size(); ++k) {
    const SentLogLine& l = fLogSent[k];
    std::string text;
    AppendFromCp1251(text, SentText(l));
    fLog.push_back({l.ms, l.session, std::move(text)});
  }
  return fLog;
}

void Host::AppendLog(std::string& out, int64_t startMs, const std::function<void(std::string&)>& full) const {
  std::lock_guard<HostLock> hold(fLock);
  // Room for all of it at once: "  " clock " [" session "] " text, and a
  // quarter more of the text for the bytes the conversion widens (the
  // scenario's Cyrillic texts are about a tenth of its log's bytes).
  // Handed on in pieces: room for one, and for the line that ends it.
  constexpr std::size_t kPrefixRoom = 40, kWideningShare = 4;
  // Without `full`, 1000 lines holding 60000 bytes of text reserve 40000 + 60000 + 15000 = 115000
  // bytes beyond what `out` already has.
  out.reserve(full ? out.size() + 2 * kLogBlock
                   : out.size() + fLogSent.size() * kPrefixRoom + fLogBytes + fLogBytes / kWideningShare);
  for (const SentLogLine& l : fLogSent) {
    // Tested before a line is added, so a piece may pass kLogBlock by part of one line. `full`
    // runs with fLock held and must empty `out`, or it is called again for every further line. The
    // last piece stays in `out` for the caller to write.
    if (full && out.size() >= kLogBlock) full(out);
    out += "  ";
    AppendClockText(out, startMs + l.ms);
    out += " [";
    char number[16];
    // to_chars adds no terminating zero, so the returned end pointer bounds the append; an int32_t
    // needs at most 11 characters.
    out.append(number, std::to_chars(number, number + sizeof number, l.session).ptr);
    out += "] ";
    AppendFromCp1251(out, SentText(l));
    out += '\n';
  }
}

std::vector<std::string> Host::Heard(const std::string& name) const {
  std::lock_guard<HostLock> hold(fLock);
  auto it = fHeard.find(name);
  return it == fHeard.end() ? std::vector<std::string>() : it->second;
}

std::string Host::HeardText(const std::string& name) const {
  std::string out;
  // Prompts "a" and "b" give "a / b"; the separator depends on `out` having text, so an empty
  // first prompt leaves none.
  for (const auto& h : Heard(name)) out += (out.empty() ? "" : " / ") + h;
  return out;
}

std::size_t Host::ApproxBytes() const {
  std::lock_guard<HostLock> hold(fLock);
  constexpr std::size_t kTreeNode = 16, kFunction = 32;  // a map entry's links; a small action's closure
  // Up to 15 characters are taken to lie inside the string object, already counted by sizeof, and
  // so add nothing; a capacity of 31 adds 32.
  auto text = [](const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; };
  std::size_t n = fAgenda.ApproxBytes(kFunction);
  for (const auto& [id, node] : fNodes) n += kTreeNode + sizeof(node) + text(node.caller);
  for (const auto& [id, s] : fSessions)
    n += kTreeNode + sizeof(s) + text(s.name) + text(s.scenario) + text(s.debug) + s.timers.capacity() * 4;
  n += fSessionByName.size() * (kTreeNode + 40) + fCallNodeOf.size() * (kTreeNode + 40);
  n += fTimers.size() * (kTreeNode + sizeof(Timer) + 4);
  for (const auto& [name, prompts] : fHeard) {
    n += kTreeNode + 40 + prompts.capacity() * sizeof(std::string);
    for (const auto& p : prompts) n += text(p);
  }
  for (const auto& [name, waiting] : fPromptWaiters)
    n += kTreeNode + 40 + waiting.capacity() * (sizeof(waiting[0]) + kFunction);
  // Log blocks count at full size, even one that is partly filled.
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
  // -1 means no session was ever opened under this name.
  return it == fSessionByName.end() ? -1 : it->second;
}

bool Host::Ended(const std::string& name) const {
  std::lock_guard<HostLock> hold(fLock);
  auto it = fSessionByName.find(name);
  if (it == fSessionByName.end()) return false;
  const SessionState& s = fSessions.at(it->second);
  // A session number can be taken over by a later session, which replaces the name in its entry; a
  // different name therefore means this caller's session is over. An unknown name counts as not
  // ended.
  return s.name != name || !s.open;
}

std::string Host::DebugText(const std::string& name) const {
  std::lock_guard<HostLock> hold(fLock);
  auto it = fSessionByName.find(name);
  return it == fSessionByName.end() ? std::string() : FromCp1251(fSessions.at(it->second).debug);
}

std::string Host::Summary() const {
  std::lock_guard<HostLock> hold(fLock);
  std::ostringstream out;
  out << "Billing summary: " << fTariff.Services().size() << " service(s), " << fTariff.SessionsOpened()
      << " tariff session(s)\n";
  for (const auto& s : fTariff.Services()) {
    char pay[32];
    // Payments are whole ten-thousandths: 10050 prints as 1.0050, the padding keeping the zeros
    // after the point.
    std::snprintf(pay, sizeof pay, "%lld.%04lld", static_cast<long long>(s.payment / 10000),
                  static_cast<long long>(s.payment % 10000));
    out << "  service " << s.serviceId << " to " << s.number << ": granted " << s.grantedSeconds << " s, billed "
        << s.secondsBilled << " s, payment " << pay << "\n";
  }
  for (int64_t id : fTariff.Expired())
    out << "  tariff session " << id
        << " expired by the tariff service: its opening reply never reached the scenario\n";
  return out.str();
}

std::string Host::Collected() const {
  std::lock_guard<HostLock> hold(fLock);
  std::string all;
  // Log() takes fLock again while it is held here, so HostLock has to allow its holder to lock it
  // repeatedly.
  for (const auto& l : Log()) all += l.text + "\n";
  for (const auto& t : fTrace) all += t + "\n";
  std::vector<const SessionState*> sessions;
  for (const auto& [n, s] : fSessions) sessions.push_back(&s);
  // fSessions has no fixed order; sorting by number makes the text the same from run to run. The
  // pointers stay good because fLock is held to the end.
  std::sort(sessions.begin(), sessions.end(),
            [](const SessionState* a, const SessionState* b) { return a->number < b->number; });
  for (const SessionState* s : sessions) all += FromCp1251(s->debug) + "\n";
  return all;
}

}  // namespace hs
