/*
 * Reads a simulation script line by line into settings, timed actions and end-of-run checks, runs
 * a Host with them, and gathers failures and output in one result. Each line is split into words
 * and looked up in a keyword table whose reader functions fill a shared Reader; a reader that
 * meets a bad word throws ScriptError, which the loop records against that line before it goes on
 * to the next. Actions are closures stored with the time of the latest `at`. No host is built
 * unless the reading gave no error. The order is then fixed: setup, actions, run, checks,
 * shutdown, billing and leaks, output.
 */
#include "hsScript.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <set>
#include <functional>
#include <iostream>
#include <sstream>
#include <string_view>

#include "platform/scnModule.h"
#include "tools/testhost/hostProbe.h"
#include "hsHostParameters.h"

namespace hs {

namespace {

// Whether the next word of a line that holds `w` so far is the keys of a
// press, where "#" is a key and not the start of a comment.
bool KeysComeNext(const std::vector<std::string>& w) {
  // `press Anna #` reaches the third word with two words read, so "#" is a key. In `press Anna 12
  // # note` three words are read by then, and the same sign starts a comment.
  return (w.size() == 2 && w[0] == "press") || (w.size() == 3 && w[0] == "after-prompt" && w[2] == "press");
}

// Words of a line; "quoted text" is one word. "#" starts a comment at the
// start of a line or after a blank, except as the keys of a press.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    // The comment test needs the words read so far, so it can't be made on the raw line
    // beforehand.
    if (i >= line.size() || (line[i] == '#' && !KeysComeNext(w))) break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') {
        // Inside quotes a backslash is dropped and the character after it is taken as it stands,
        // whatever it is: two backslashes give one. Outside quotes a backslash is an ordinary
        // character.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;  // \" stands for a quote
        word += line[i++];
      }
      // Steps over the closing quote. Without one the word runs to the end of the line and i ends
      // one past the size, which the `<` tests of both loops allow for.
      ++i;
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
    }
    // Pushed even when empty, so "" counts as a word: readers can tell an empty text from an
    // absent one by the word count.
    w.push_back(word);
  }
  return w;
}

// A line that cannot be read: what was expected there.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A whole number, decimal or 0x hexadecimal (0 octal, as C reads it).
int64_t Int64(const std::string& s) {
  // strtoll reports overflow through errno alone and does not reset it, so a leftover ERANGE would
  // otherwise fail a good number.
  errno = 0;
  char* end = nullptr;
  const long long v = s.empty() ? 0 : std::strtoll(s.c_str(), &end, 0);
  // Has to come before the next test: for an empty text strtoll was not called and `end` is still
  // null.
  if (s.empty()) throw ScriptError("a number was expected");
  // `*end` catches trailing characters, as in "12x", and words that are no number at all, where
  // `end` stays at the start. The blank test is needed because strtoll skips leading blanks, which
  // a quoted word can hold.
  if (*end != '\0' || errno == ERANGE || std::isspace(static_cast<unsigned char>(s[0])))
    throw ScriptError("a number was expected, not " + Quoted(s));
  return v;
}
// A 32-bit field: larger numbers keep their low 32 bits, as the host's records do.
int32_t Int(const std::string& s) { return static_cast<int32_t>(Int64(s)); }
// Like Int64, with `what` naming the expected thing in the error. The isfinite test refuses "inf",
// "nan" and values too large for a double, which strtod accepts without a trailing character.
double Real(const std::string& s, const char* what) {
  char* end = nullptr;
  const double v = s.empty() ? 0 : std::strtod(s.c_str(), &end);
  if (s.empty()) throw ScriptError(std::string(what) + " was expected");
  if (*end != '\0' || !std::isfinite(v) || std::isspace(static_cast<unsigned char>(s[0])))
    throw ScriptError(std::string(what) + " was expected, not " + Quoted(s));
  return v;
}
// Seconds to whole milliseconds; adding 0.5 before the cut rounds to the nearest, so "1.2346"
// becomes 1235.
int64_t Ms(const std::string& seconds) {
  return static_cast<int64_t>(Real(seconds, "a time in seconds") * 1000.0 + 0.5);
}
// A money amount with up to four decimals, in 1/10000 units, without floating point.
int64_t Money(const std::string& s) {
  // The sign is taken off first and put back at the end. For "-0.5" the whole part is 0 and would
  // carry no sign of its own.
  const bool neg = !s.empty() && s[0] == '-';
  const std::string t = neg ? s.substr(1) : s;
  const auto point = t.find('.');
  const std::string whole = t.substr(0, point), given = point == std::string::npos ? "" : t.substr(point + 1);
  const auto digits = [](const std::string& d) { return d.find_first_not_of("0123456789") == std::string::npos; };
  // At most 14 digits before the point: times 10000 that stays below 10^18, which an int64_t
  // holds. An empty decimal part passes, so "1" and "1." are both amounts, while ".5" is refused.
  if (whole.empty() || !digits(whole) || !digits(given) || whole.size() > 14)
    throw ScriptError(s.empty() ? "an amount such as 1.50 was expected"
                                : "an amount such as 1.50 was expected, not " + Quoted(s));
  // Padding and cutting to four digits gives the decimals their weight: "1.5" has "5000" and makes
  // 15000, "1.05" has "0500" and makes 10500. Digits past the fourth are dropped, not rounded.
  const std::string frac = (given + "0000").substr(0, 4);
  const int64_t v = std::stoll(whole) * 10000 + std::stoll(frac);
  return neg ? -v : v;
}
// The inverse of Money, with four decimals. The sign is written apart because -5000 / 10000 is 0
// and would print without it; -5000 gives "-0.5000".
std::string MoneyText(int64_t v) {
  char b[32];
  std::snprintf(b, sizeof b, "%s%lld.%04lld", v < 0 ? "-" : "", static_cast<long long>((v < 0 ? -v : v) / 10000),
                static_cast<long long>((v < 0 ? -v : v) % 10000));
  return b;
}
// A script line can't hold a line break, so `|` stands for one: "a=1|b=2" becomes "a=1\r\nb=2",
// the form WithParam and ParamValue take apart.
std::string Params(const std::string& lines) {
  std::string out;
  for (char c : lines) out += c == '|' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// An injected fault: `fault refuse CODE [TIMES] [from SECONDS]`, `fault tariff-never`, `fault tariff-late SECONDS`,
// `fault delay CODE MS`, `fault fail CODE RESULT [TIMES]`, `fault tariff-stop AT`,
// `fault makecall-at-once [ERROR]`.
void ParseFault(const std::vector<std::string>& w, HostConfig& config) {
  // A missing word reads as empty, so optional arguments can be tested without looking at the word
  // count first.
  auto arg = [&](std::size_t i) { return i < w.size() ? w[i] : std::string(); };
  const std::string& kind = arg(1);
  // The arguments each fault needs.
  const std::pair<const char*, std::size_t> needs[] = {{"refuse", 3},          {"tariff-never", 2}, {"tariff-late", 3},
                                                       {"delay", 4},           {"fail", 4},         {"tariff-stop", 3},
                                                       {"makecall-at-once", 2}};
  // The counts include "fault" and the kind. An unknown kind matches no entry here and falls
  // through to the error at the end of the chain.
  for (const auto& [name, words] : needs)
    if (kind == name && w.size() < words)
      throw ScriptError("fault " + kind + ": an argument is missing (hostsim --script-reference: fault)");
  if (kind == "refuse") {
    // CODE [TIMES] [from SECONDS]
    const int32_t code = Int(arg(2));
    config.refuse.insert(code);
    // `next` moves past TIMES only when it is given. `fault refuse 0x20030006 2 from 10` stores 2
    // times and, from word 4, 10000 ms; without the 2, "from" is found at word 3 and refuseTimes
    // gets no entry.
    std::size_t next = 3;
    if (!arg(next).empty() && arg(next) != "from") config.refuseTimes[code] = Int(arg(next++));
    if (arg(next) == "from") {
      if (arg(next + 1).empty()) throw ScriptError("fault refuse: from needs the time in seconds");
      config.refuseFromMs[code] = Ms(arg(next + 1));
    }
  } else if (kind == "tariff-never") config.tariffNever = true;
  else if (kind == "tariff-late") config.tariffLateMs = Ms(arg(2));
  else if (kind == "delay") config.delay[Int(arg(2))] = Int(arg(3));
  else if (kind == "fail") config.failReply[Int(arg(2))] = {Int(arg(3)), arg(4).empty() ? -1 : Int(arg(4))};
  else if (kind == "tariff-stop") config.tariffStopMs = Ms(arg(2));
  else if (kind == "makecall-at-once") {
    config.makeCallAtOnce = true;
    // No ERROR is stored as 0. `delay` above takes its time in milliseconds as written, while
    // tariff-late, tariff-stop and `from` take seconds and go through Ms.
    config.makeCallAtOnceError = arg(2).empty() ? 0 : Int(arg(2));
  } else
    throw ScriptError("unknown fault " + Quoted(kind) +
                      ": refuse, tariff-never, tariff-late, delay, fail, tariff-stop or makecall-at-once expected");
}

// What the script's lines set up, before the run.
struct Reader {
  // Filled while reading and handed to the Host after the last line, which is why a setting holds
  // from the start of the run wherever its line stands.
  HostConfig config;
  std::string plugin = "test";
  std::string defaultScenario = "Default Scenario";
  std::vector<Account> accounts;
  std::vector<ConversionRule> conversions;
  std::vector<Rate> rates;
  struct Action {
    int64_t ms;
    std::function<void(Host&)> run;
  };
  // Kept in script order, not sorted by time; each carries its own moment.
  std::vector<Action> actions;
  // Run once, after the simulated time is over; each adds its complaint to the list it is given
  // and adds nothing when it holds.
  std::vector<std::function<void(Host&, std::vector<std::string>&)>> checks;
  std::vector<std::pair<int, std::string>> knownLeaks;  // line, text of a leak the script expects
  std::vector<ScriptDiagnostic> warnings;
  std::set<std::string> voiceFiles;  // as the sessions name them to the plug-in
  std::string catalogPath;
  // `at` is the time given to the next action. runUntil below zero means that no `run` line was
  // read, and `last` is the greatest `at` so far, from which the default end is reckoned.
  int64_t at = 0, runUntil = -1, last = 0;
  bool trace = false;
  int32_t processingTime = 15;
  // Borrowed from the caller of RunScript and set before the first line is read; the readers use
  // it without a null test.
  const ScriptOptions* options = nullptr;
  // The line being read.
  int lineNo = 0;
  std::string line;
  std::vector<std::string> w;
  // Out of range gives an empty string, by value. Readers use this to let an absent argument fail
  // in Int, Ms or Money with a message of what was expected.
  std::string arg(std::size_t i) const { return i < w.size() ? w[i] : std::string(); }
  // Callers the script calls, and the lines that press keys for a caller.
  std::set<std::string> callers;
  // Looked at after the last line, so a press may stand above the call that opens its caller.
  std::vector<std::pair<int, std::string>> pressers;
  // The keys of a press: at least one, each a key of the telephone.
  std::string Keys(std::size_t i) {
    const std::string keys = arg(i);
    if (keys.empty()) throw ScriptError("press without keys: write them after the caller's name");
    for (char c : keys)
      if (std::string("0123456789*#ABCDabcd").find(c) == std::string::npos)
        throw ScriptError("press: \"" + std::string(1, c) + "\" is no key (keys are 0-9, *, #, A-D)");
    // Word 1 is the caller in both `press NAME KEYS` and `after-prompt NAME press KEYS`; just the
    // index of the keys differs.
    pressers.push_back({lineNo, arg(1)});
    return keys;
  }
  // The time is copied now, so a later `at` line does not move an action already stored.
  void Act(std::function<void(Host&)> run) { actions.push_back({at, std::move(run)}); }
  void Act(int64_t ms, std::function<void(Host&)> run) { actions.push_back({ms, std::move(run)}); }
};

// A parameter text "k=v\r\nk=v" with `key` set to `value`: each line of
// that key (the plug-in compares keys without regard to case) takes it, and
// the text gains one when it has none.
std::string WithParam(const std::string& text, const std::string& key, const std::string& value) {
  // Rebuilds the text line by line. "A=1\r\nb=2" with key B and value 3 gives "A=1\r\nB=3": the
  // other line is kept, and the key takes the spelling passed in.
  std::string out;
  bool set = false;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    // Skips the two characters of the line break. At the last line this goes past the end of the
    // text, which ends the loop.
    at = end + 2;
    const auto eq = line.find('=');
    const std::string k = line.substr(0, eq);
    // The test for "=" is needed because without one `k` is the whole line, and a bare word equal
    // to the key would be replaced.
    const bool same =
        eq != std::string::npos && k.size() == key.size() &&
        std::equal(k.begin(), k.end(), key.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    if (!out.empty()) out += "\r\n";
    out += same ? key + "=" + value : line;
    set |= same;
  }
  // Here `set` is false when no line had the key. The line break is left out for an empty text,
  // which would otherwise begin with a blank line.
  if (!set) out += (out.empty() ? "" : "\r\n") + key + "=" + value;
  return out;
}

// Keys are compared as in WithParam, without regard to case. A missing key and one with an empty
// value both give an empty string, and RunParams treats the two alike.
std::string ParamValue(const std::string& text, const std::string& key) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    if (line.size() > key.size() && line[key.size()] == '=' &&
        std::equal(key.begin(), key.end(), line.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return line.substr(key.size() + 1);  // the first, as the plug-in reads it
  }
  return {};
}

// The file name as the voice holder completes it: ".vcs" when it has no extension.
std::string VoiceFileName(std::string name) {
  // A dot counts as an extension only after the last slash: "..\voices\main" has its last dot
  // before it and becomes "..\voices\main.vcs", while "main.vcs" is left alone.
  const auto slash = name.find_last_of("\\/");
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) name += ".vcs";
  return name;
}

}  // namespace

// Gives the parameter text a session is opened with and notes its voice file in `voiceFiles`.
// Three sources are laid over each other: the call's own params, then options.params, then
// options.voiceFile, so the later one wins.
std::string RunParams(const std::string& params, const std::string& scenario, const ScriptOptions& options,
                      std::set<std::string>& voiceFiles) {
  std::string text = params;
  for (const auto& [key, value] : options.params) text = WithParam(text, key, value);
  if (!options.voiceFile.empty()) {
    // The plug-in reads the file its session names from the host program's
    // folder: a file elsewhere is named by its path from there.
    namespace fs = std::filesystem;
    fs::path file(options.voiceFile);
    // A folder means one file per session: its own VCSFileName, or the scenario's name, looked for
    // in that folder. Only the last part of the name is used, since the given folder takes the
    // place of the session's.
    if (fs::is_directory(file)) {
      const std::string own = ParamValue(text, "VCSFileName");
      file /= fs::path(VoiceFileName(own.empty() ? scenario : own)).filename();
    }
    std::error_code failed;
    // The base is resolved first, links included, so that the steps up and down are counted from
    // the real folder. The calls with `failed` report errors there and do not throw.
    const fs::path from = fs::weakly_canonical(fs::path(platform::ProgramDirectory()), failed);
    const fs::path relative = fs::relative(fs::absolute(file, failed), from, failed);
    // fs::relative gives an empty path when there is no way between the two, as between drives on
    // Windows, or when it fails; the file is then named as given.
    text = WithParam(text, "VCSFileName", relative.empty() ? file.string() : relative.string());
  }
  // Read back from the finished text, so the set holds the name after the overrides. Without a
  // name the scenario's stands in. Several calls with the same file leave one entry.
  const std::string named = ParamValue(text, "VCSFileName");
  voiceFiles.insert(named.empty() ? scenario : named);
  return text;
}

namespace {

// The kind decides which arguments count. `callee 100 answers 3 talk 20` rings for 3000 ms and
// sets talkMs to 20000; the ring time must be given there, because Ms refuses an empty text.
void ReadCallee(Reader& r) {
  Callee c;
  const std::string kind = r.arg(2);
  if (kind == "answers") {
    c.kind = Callee::Answers;
    c.ringMs = Ms(r.arg(3));
    if (r.arg(4) == "talk") c.talkMs = Ms(r.arg(5));
  } else if (kind == "busy") {
    c.kind = Callee::Busy;
    // Kinds with a default ring time put it in as text, so a given and a default value take the
    // same path: 1 s for busy and lineerror, 2 s for flaky.
    c.ringMs = Ms(r.arg(3).empty() ? "1" : r.arg(3));
  } else if (kind == "engaged") c.kind = Callee::Engaged;
  else if (kind == "flaky") {
    c.kind = Callee::Flaky;
    c.failures = Int(r.arg(3));
    c.ringMs = Ms(r.arg(4).empty() ? "2" : r.arg(4));
  } else if (kind == "noanswer") c.kind = Callee::NoAnswer;
  else if (kind == "nofreelines") c.kind = Callee::NoFreeLines;
  else if (kind == "badnumber") c.kind = Callee::BadNumber;
  else if (kind == "lineerror") {
    c.kind = Callee::LineError;
    c.ringMs = Ms(r.arg(3).empty() ? "1" : r.arg(3));
  } else
    throw ScriptError("unknown callee behaviour " + Quoted(kind) +
                      ": answers, busy, engaged, flaky, noanswer, nofreelines, badnumber or lineerror expected");
  // A later line for the same number replaces the earlier one, as there is one entry per number
  // for the whole run.
  r.config.callees[r.arg(1)] = c;
}

void ReadAccount(Reader& r) {
  const auto& w = r.w;
  Account a;
  a.pin = r.arg(1);
  a.balance = Money(r.arg(2));
  for (std::size_t i = 3; i < w.size(); i += 2) {
    // Makes sure that the values exist before the branches index them: one word after each option,
    // two after `last`.
    if (i + 1 >= w.size() || (w[i] == "last" && i + 2 >= w.size()))
      throw ScriptError("account: " + w[i] + " needs its value");
    if (w[i] == "currency") a.currency = Int(w[i + 1]);
    else if (w[i] == "kind") a.kind = Int(w[i + 1]);
    else if (w[i] == "refuse") a.refusal = Int(w[i + 1]);
    else if (w[i] == "wrong") a.wrongPins = Int(w[i + 1]);
    else if (w[i] == "last" && i + 2 < w.size()) {
      // The last service: its day number with the time as fraction, and its payment.
      a.hasLastService = true;
      a.lastServiceTime = Real(w[i + 1], "a day number");
      a.lastPayment = Money(w[i + 2]);
      // `last` uses three words where the loop steps by two. In `account 1 5 last 45000.5 1.50
      // kind 2` it stands at 3, i becomes 4, and the step leads to `kind` at 6.
      ++i;
    } else
      throw ScriptError("unknown account option " + Quoted(w[i]) + ": currency, kind, refuse, wrong or last expected");
  }
  r.accounts.push_back(a);
}

void ReadCall(Reader& r) {
  const auto& w = r.w;
  const std::string name = r.arg(1), from = r.arg(3);
  if (r.arg(2) != "from")
    throw ScriptError("expected call NAME from NUMBER, not " + Quoted(r.arg(2)) + " after the name");
  // The default scenario is copied as it is at this line; a later `scenario` line affects the
  // calls after it.
  std::string scenario = r.defaultScenario, params;
  int32_t number = 0;
  bool arrives = true;
  for (std::size_t i = 4; i < w.size(); i += 2) {
    if (w[i] == "silent") {
      arrives = false;  // the session opens and waits: no call arrives in it
      // `silent` is one word and the loop steps by two, so going back one makes the net step one
      // and the next option is read at its proper place.
      --i;
      continue;
    }
    if (i + 1 >= w.size()) throw ScriptError("call: " + w[i] + " needs its value");
    if (w[i] == "scenario") scenario = w[i + 1];
    else if (w[i] == "params") params = Params(w[i + 1]);
    else if (w[i] == "session") number = Int(w[i + 1]);  // a number the host may give again once free
    else throw ScriptError("unknown call option " + Quoted(w[i]) + ": scenario, params, session or silent expected");
  }
  // Done while reading, not at the call's time, so that the voice files of the whole script are
  // known before the run and a failure is reported against this line.
  params = RunParams(params, scenario, *r.options, r.voiceFiles);
  // Entered after the options were read: a call line with an error leaves its name unknown, and
  // presses for that name are reported too.
  r.callers.insert(name);
  // Captures copies, because the closure runs long after this function's locals are gone. A number
  // of 0 means that no session number was named.
  r.Act([=](Host& h) { h.OpenCall(name, from, scenario, params, number, arrives); });
}

// Bare words are 32-bit values laid in a row from offset 4; words with "@" and "=" go to offsets
// of their own. `event A 0x10030002 7 5 i64@12=9` puts 7 at 4, 5 at 8 and 9 at 12, in a record of
// 20 bytes.
void ReadEvent(Reader& r) {
  const auto& w = r.w;
  const std::string name = r.arg(1);
  const int32_t code = Int(r.arg(2));
  std::vector<int32_t> values;
  // Fields at offsets of their own: i32@OFFSET=V, i64@OFFSET=V, u8@OFFSET=V.
  struct Field {
    uint32_t offset, width;
    int64_t value;
  };
  std::vector<Field> fields;
  // `reach` is the end of the field that goes furthest, so the record can be made large enough
  // before anything is written.
  uint32_t size = 0, reach = 0;
  for (std::size_t i = 3; i < w.size(); ++i) {
    const std::size_t at = w[i].find('@'), eq = w[i].find('=');
    if (w[i].rfind("size=", 0) == 0) {
      size = static_cast<uint32_t>(Int(w[i].substr(5)));
    } else if (at != std::string::npos && eq != std::string::npos && eq > at) {
      const std::string type = w[i].substr(0, at);
      const uint32_t width = type == "i32" ? 4 : type == "i64" ? 8 : type == "u8" ? 1 : 0;
      if (width == 0) throw ScriptError("unknown field type " + Quoted(type) + ": i32, i64 or u8 expected");
      const auto offset = static_cast<uint32_t>(Int(w[i].substr(at + 1, eq - at - 1)));
      fields.push_back({offset, width, Int64(w[i].substr(eq + 1))});
      reach = std::max(reach, offset + width);
    } else {
      values.push_back(Int(w[i]));
    }
  }
  // The largest of three needs wins: the size asked for (13 without one), the values in a row, and
  // the fields. The leading 4 in the second keeps room for the size field that Record writes, even
  // when there are no values.
  size = std::max<uint32_t>({size ? size : 13, 4 + 4 * static_cast<uint32_t>(values.size()), reach});
  Bytes rec = Record(size);
  for (std::size_t i = 0; i < values.size(); ++i) SetI32(rec.data(), 4 + 4 * i, values[i]);
  // Written after the values, so a field wins where the two overlap; one at offset 0 replaces the
  // size that Record put there.
  for (const Field& f : fields) {
    if (f.width == 8) SetI64(rec.data(), f.offset, f.value);
    else if (f.width == 4) SetI32(rec.data(), f.offset, static_cast<int32_t>(f.value));
    else rec[f.offset] = static_cast<uint8_t>(f.value);
  }
  r.Act([=](Host& h) { h.SendEvent(name, code, rec); });
}

// Replies and events out of turn; the host fills in the ids when it sends them.
OutOfTurn ReadHow(const Reader& r, std::size_t at) {
  // Left unset because it is read only after ParseOutOfTurn has accepted the word; any other word
  // throws.
  OutOfTurn how;
  if (!ParseOutOfTurn(r.arg(at), how)) throw ScriptError("repeat, unasked or other expected, not " + Quoted(r.arg(at)));
  return how;
}

void ReadReply(Reader& r) {
  const std::string name = r.arg(1);
  const TariffReplyKind* kind = FindTariffReplyKind(r.arg(2));
  if (!kind) throw ScriptError("a tariff request such as TarCreateMTRService expected, not " + Quoted(r.arg(2)));
  // The closure keeps the request code, and the host gets a plain number when the action runs.
  const int32_t request = kind->request;
  const OutOfTurn how = ReadHow(r, 3);
  // Set while reading, before the host is built, so it is in force from the start of the run and
  // not from the moment of this action.
  r.config.keepReplies = true;
  r.Act([=](Host& h) { h.SendReply(name, request, how); });
}

void ReadCompletion(Reader& r) {
  const std::string name = r.arg(1);
  const OutOfTurn how = ReadHow(r, 2);
  r.config.keepReplies = true;
  r.Act([=](Host& h) { h.SendCompletion(name, how); });
}

void ReadRedirectEvent(Reader& r) {
  const std::string name = r.arg(1), kind = r.arg(2);
  // Checked here so that a mistyped kind is an error of its line, found before the run starts.
  if (kind != "arrival" && kind != "confirm" && kind != "list")
    throw ScriptError("arrival, confirm or list expected, not " + Quoted(kind));
  r.Act([=](Host& h) { h.SendRedirectEvent(name, kind); });
}

void ReadProbe(Reader& r) {
  // Makes the probe scenario of the test build run one operation.
  const auto& w = r.w;
  const std::string name = r.arg(1);
  Bytes rec = Record(host::kRunSize);
  SetI32(rec.data(), host::kRunOp, Int(r.arg(2)));
  // Counts the numeric arguments apart from the word index, so a text= among them leaves no gap:
  // in `probe A 3 7 text=hi 9` the 7 is argument 0 and the 9 argument 1.
  std::size_t n = 0;
  for (std::size_t i = 3; i < w.size(); ++i) {
    // PutText writes at most 255 bytes and a closing zero into the 256. The conversion comes
    // first, so that limit counts bytes of the converted text.
    if (w[i].rfind("text=", 0) == 0) PutText(rec.data(), host::kRunText1, 256, ToCp1251(w[i].substr(5)));
    else SetI32(rec.data(), host::kRunArgs + 4 * n++, Int(w[i]));
  }
  r.Act([=](Host& h) { h.SendEvent(name, host::kProbeRun, rec); });
}

// The words each expectation takes after "expect": its kind, then these.
struct ExpectForm {
  const char* kind;
  const char* form;
  // The exact number of words on the line, "expect" and the kind included. `form` is what the
  // error message shows.
  std::size_t words;
};
constexpr ExpectForm kExpectForms[] = {
    {"log", "expect log \"TEXT\"", 3},
    {"no-log", "expect no-log \"TEXT\"", 3},
    {"heard", "expect heard NAME \"WORDS\"", 4},
    {"trace", "expect trace \"TEXT\"", 3},
    {"ended", "expect ended NAME", 3},
    {"open", "expect open NAME", 3},
    {"billed", "expect billed NUMBER SECONDS", 4},
    {"balance", "expect balance PIN AMOUNT", 4},
    {"services", "expect services N", 3},
    {"leak", "expect leak \"TEXT\"", 3},
};

// Checks the line's form now and stores a closure for the end of the run. `leak` alone goes to
// another list, because leaks are compared after the shutdown and the checks run before it.
void ReadExpect(Reader& r) {
  const std::string what = r.arg(1), a2 = r.arg(2), a3 = r.arg(3);
  const ExpectForm* form = nullptr;
  for (const auto& f : kExpectForms)
    if (what == f.kind) form = &f;
  if (form == nullptr)
    throw ScriptError((what.empty() ? std::string("a kind of expectation") : "unknown expectation " + Quoted(what)) +
                      ": log, no-log, heard, trace, ended, open, billed, balance, services or leak expected");
  // An expectation without its argument, or with an empty text, would hold whatever the run did.
  if (r.w.size() < form->words) throw ScriptError(std::string("expected ") + form->form);
  if (r.w.size() > form->words) throw ScriptError(std::string("expected ") + form->form + ", and nothing after it");
  // The word count is exact at this point, so the last word is the argument being looked for, the
  // one that has to hold something.
  if (r.w.back().empty()) throw ScriptError(std::string("expected ") + form->form + ": an empty text always holds");
  // The three conversions are made for their errors alone: a bad number is reported before the
  // run, and the closures below can convert the same text again without throwing.
  if (what == "billed") Int(a3);
  if (what == "balance") Money(a3);
  if (what == "services") Int(a2);
  // A copy, since r.lineNo has moved on by the time the check runs; `where` carries it into the
  // closures.
  const int at2 = r.lineNo;
  auto where = [at2](const std::string& s) { return "line " + std::to_string(at2) + ": " + s; };
  auto& checks = r.checks;
  if (what == "log")
    checks.push_back([=](Host& h, std::vector<std::string>& f) {
      for (const auto& l : h.Log())
        if (l.text.find(a2) != std::string::npos) return;
      f.push_back(where("no log line holds \"" + a2 + "\""));
    });
  else if (what == "no-log")
    checks.push_back([=](Host& h, std::vector<std::string>& f) {
      // Adds a failure for each line that holds the text and does not stop at the first, so the
      // report shows how many there were.
      for (const auto& l : h.Log())
        if (l.text.find(a2) != std::string::npos) f.push_back(where("a log line holds \"" + a2 + "\""));
    });
  else if (what == "heard")
    checks.push_back([=](Host& h, std::vector<std::string>& f) {
      if (h.HeardText(a2).find(a3) == std::string::npos)
        f.push_back(where(a2 + " did not hear \"" + a3 + "\" (heard: " + h.HeardText(a2) + ")"));
    });
  else if (what == "trace")
    checks.push_back([=](Host& h, std::vector<std::string>& f) {
      for (const auto& t : h.Trace())
        if (t.find(a2) != std::string::npos) return;
      f.push_back(where("no trace line holds \"" + a2 + "\""));
    });
  else if (what == "ended")
    checks.push_back([=](Host& h, std::vector<std::string>& f) {
      if (!h.Ended(a2)) f.push_back(where("the session of " + a2 + " did not end"));
    });
  else if (what == "open")
    checks.push_back([=](Host& h, std::vector<std::string>& f) {
      // Two conditions: the session has not ended, and the caller has a session number of 0 or
      // more.
      if (h.Ended(a2) || h.SessionOf(a2) < 0) f.push_back(where("the session of " + a2 + " is not open"));
    });
  else if (what == "billed")
    checks.push_back([=](Host& h, std::vector<std::string>& f) {
      // One service with this number and exactly these seconds is enough, whatever other services
      // to the number were billed.
      for (const auto& s : h.Tariff().Services())
        if (s.number == a2 && s.secondsBilled == Int(a3)) return;
      f.push_back(where("no service to " + a2 + " billed " + a3 + " s"));
    });
  else if (what == "balance")
    checks.push_back([=](Host& h, std::vector<std::string>& f) {
      const Account* acc = h.Tariff().AccountByPin(a2);
      // Compared in units of 1/10000, so "1.5" and "1.5000" are the same balance. An unknown PIN
      // fails as well, with "unknown" in place of the amount.
      if (!acc || acc->balance != Money(a3))
        f.push_back(where("balance of the account is " + (acc ? MoneyText(acc->balance) : "unknown") + ", not " + a3));
    });
  else if (what == "leak") r.knownLeaks.push_back({r.lineNo, a2});
  else if (what == "services")
    checks.push_back([=](Host& h, std::vector<std::string>& f) {
      if (static_cast<int>(h.Tariff().Services().size()) != Int(a2))
        f.push_back(where(std::to_string(h.Tariff().Services().size()) + " services, not " + a2));
    });
}

// The script's keywords: each with its arguments, its meaning (the script
// reference prints these) and its reader.
struct Keyword {
  std::string_view word;  // compared at every line of a script: its length first
  // Checked before `read` is called. A reader may therefore index that many words, but has to ask
  // for the optional ones through arg().
  std::size_t words;      // the fewest words of its line, the keyword too
  const char* synopsis;
  const char* meaning;
  // A plain function pointer, so the lambdas of the table can't capture anything; whatever a line
  // leaves behind has to go into the Reader.
  void (*read)(Reader&);
};

// The one place to add a command: the lookup, the spelling hint and the printed reference are all
// taken from this table, in this order. The two texts become cells of a Markdown table, so a `|`
// inside one must be written `\|`, as the synopsis of `call` does.
const Keyword kKeywords[] = {
    {"plugin", 2, "`plugin test` / `plugin product` / `plugin PATH`", "which build to load (default: the test build)",
     [](Reader& r) { r.plugin = r.arg(1); }},
    {"virtual", 2, "`virtual on` / `virtual off`", "virtual or real time",
     [](Reader& r) {
       if (r.arg(1) != "on" && r.arg(1) != "off") throw ScriptError("expected virtual on or virtual off");
       r.config.virtualTime = r.arg(1) == "on";
     }},
    {"scenario", 2, "`scenario \"NAME\"`", "scenario of the calls that follow (default \"Default Scenario\")",
     [](Reader& r) { r.defaultScenario = r.arg(1); }},
    {"catalog", 2, "`catalog FILE`", "words of the voice messages, relative to `--examples`",
     [](Reader& r) {
       bool read = false;
       // The folder and the name are simply joined, so examplesDir has to end with its separator.
       const std::string path = r.options->examplesDir + r.arg(1);
       r.config.catalog = LoadCatalog(path, &read);
       // An empty path tells beforeRun that no catalogue was read; the run still goes ahead, with
       // a warning.
       r.catalogPath = read ? path : std::string();
       if (!read)
         r.warnings.push_back({r.lineNo, "cannot read the catalogue " + path + ": voice numbers are shown as numbers"});
     }},
    {"item-ms", 2, "`item-ms N`", "length of one voice item (default 1000), for the whole run",
     [](Reader& r) { r.config.itemMs = Int(r.arg(1)); }},
    {"param", 3, "`param N VALUE` / `param N \"TEXT\"` / `param NAME VALUE`",
     "a numbered host parameter, for the whole run (whatever `at` it follows); a name stands for the number the PIN "
     "scenario asks for (table below)",
     [](Reader& r) {
       const std::string& which = r.arg(1);
       const bool number = std::isdigit(static_cast<unsigned char>(which[0])) || which[0] == '-';
       int32_t id = number ? Int(which) : 0;
       // HostParameterNumber throws for an unknown name. It is caught here to give a message that
       // names the word and says where the names are listed.
       try {
         if (!number) id = HostParameterNumber(which);
       } catch (const std::exception&) {
         throw ScriptError("unknown host parameter " + which +
                           ": a number or a name of the table of hostsim --script-reference expected");
       }
       // Words has already removed the quotes, so the raw line decides: `param 5 "12"` is the text
       // 12 and `param 5 12` the number.
       if (r.line.find('"') != std::string::npos) r.config.textParameters[id] = ToCp1251(r.arg(2));
       else r.config.intParameters[id] = Int(r.arg(2));
     }},
    {"queue-capacity", 2, "`queue-capacity N`",
     "calls admitted by the call-hold queue before others wait, for the whole run",
     [](Reader& r) { r.config.queueCapacity = Int(r.arg(1)); }},
    {"redirect-target", 3, "`redirect-target T P [\"SCENARIO\"]`",
     "an entry of the redirect list and the scenario that receives it",
     [](Reader& r) {
       r.config.redirectTargets.push_back({Int(r.arg(1)), Int(r.arg(2))});
       // Without a scenario of its own the entry takes the default as it stands at this line. The
       // map goes by target alone, so a second line for the same target replaces the scenario.
       r.config.redirectScenario[Int(r.arg(1))] = r.arg(3).empty() ? r.defaultScenario : r.arg(3);
     }},
    {"callee", 3,
     "`callee NUMBER answers RING [talk SECONDS]` / `callee NUMBER busy RING` / `engaged` / `noanswer` / "
     "`nofreelines` / `badnumber` / `lineerror RING` / `flaky N [RING]`",
     "the called party rings, answers, and optionally hangs up after the talk; or a busy tone after dialling, the "
     "call refused as busy (`aeBusy`), no answer, no free line, a bad number, a line error, N line selections "
     "failing with an unexpected error before it answers; `*` stands for any number",
     ReadCallee},
    {"account", 3, "`account PIN BALANCE [currency C] [kind K] [refuse CODE] [wrong N] [last DAY PAYMENT]`",
     "a tariff account, there from the start of the run; BALANCE with up to four decimals, below zero a debt; `refuse` "
     "answers every authorisation with that code, "
     "`wrong` answers the first N as a wrong PIN, `last` gives a last service",
     ReadAccount},
    {"rate", 3, "`rate PREFIX PRICE [fix SECONDS]`",
     "price per minute for numbers with that prefix, and the fix period, for the whole run",
     [](Reader& r) {
       // The price is kept in 1/10000 units: `rate 7 1.50 fix 30` stores 15000 and 30. Without
       // `fix` the period is 60 seconds.
       r.rates.push_back({r.arg(1), Money(r.arg(2)), r.arg(3) == "fix" ? Int(r.arg(4)) : 60});
     }},
    {"convert", 4, "`convert PREFIX DIAL TARIFF`",
     "number conversion: the prefix and its replacements, for the whole run",
     [](Reader& r) {
       r.conversions.push_back({r.arg(1), r.arg(2), r.arg(3)});
     }},
    {"tariff", 2, "`tariff sync` / `tariff async MS`",
     "how the tariff service answers: at once or MS later, for the whole run",
     [](Reader& r) {
       if (r.arg(1) != "sync" && r.arg(1) != "async") throw ScriptError("expected tariff sync or tariff async MS");
       r.config.tariffAsync = r.arg(1) == "async";
       // `tariff async` without a time leaves the delay at what the configuration already had.
       if (!r.arg(2).empty()) r.config.tariffDelayMs = Int(r.arg(2));
     }},
    {"processing-time", 2, "`processing-time MS`",
     "the processing time the tariff service reports, for the whole run (whatever `at` it follows)",
     [](Reader& r) { r.processingTime = Int(r.arg(1)); }},
    {"fault", 2,
     "`fault refuse CODE [TIMES] [from SECONDS]` / `fault tariff-never` / `fault tariff-late SECONDS` / `fault delay "
     "CODE MS` / "
     "`fault fail CODE RESULT [TIMES]` / `fault tariff-stop AT` / `fault makecall-at-once [ERROR]`",
     "injected faults: a command (tariff requests too) answered arFailed with an error and its record untouched "
     "(every time, or its first TIMES times; with `from`, counted from that time of the run on); "
     "tariff requests never answered, or answered late; a command answered arPending and completed MS later "
     "(MakeCall: its whole line, the dialling report too); a tariff request the tariff service answers with a "
     "failed reply of result code RESULT (every time, or its first TIMES times); the tariff service no longer "
     "answering from AT seconds "
     "on; MakeCall answered at once with a leg, arOk or arFailed with ERROR. A tariff session whose opening reply "
     "never reached the scenario is expired by the tariff service 150 s after it opened (listed in the billing "
     "summary). Each fault holds for the whole run, from the time it names where it names one",
     [](Reader& r) { ParseFault(r.w, r.config); }},
    {"trace", 2, "`trace on` / `trace on ids`",
     "include the trace in the output; `ids` also names the service of every service request and reply",
     [](Reader& r) {
       // Refuses `ids` after `off`, as well as any second word other than `ids`.
       if ((r.arg(1) != "on" && r.arg(1) != "off") || (!r.arg(2).empty() && (r.arg(1) != "on" || r.arg(2) != "ids")))
         throw ScriptError("expected trace on, trace on ids or trace off");
       r.trace = r.arg(1) != "off";
       // Set anew by each trace line, so a plain `trace on` after `trace on ids` turns the ids off
       // again.
       r.config.traceIds = r.arg(2) == "ids";
     }},
    {"at", 2, "`at SECONDS`", "time of the actions that follow", [](Reader& r) { r.at = Ms(r.arg(1)); }},
    {"call", 4, "`call NAME from NUMBER [scenario \"S\"] [params \"k=v\\|k=v\"] [session N] [silent]`",
     "a call arrives; `session N` gives it that session number, also one whose session has just ended; `silent` "
     "only opens the session, and no call arrives in it",
     ReadCall},
    {"press", 2, "`press NAME DIGITS`", "the caller presses keys (0-9, *, #, A-D; `press NAME #` presses \"#\")",
     [](Reader& r) {
       // Keys are checked and copied while reading; a wrong key is therefore an error of the line,
       // not something found during the run.
       const std::string name = r.arg(1), digits = r.Keys(2);
       r.Act([=](Host& h) { h.Press(name, digits); });
     }},
    {"hangup", 2, "`hangup NAME`", "the caller hangs up",
     [](Reader& r) {
       const std::string name = r.arg(1);
       r.Act([=](Host& h) { h.HangUp(name); });
     }},
    {"close", 2, "`close NAME`", "the host closes the caller's session",
     [](Reader& r) {
       const std::string name = r.arg(1);
       r.Act([=](Host& h) { h.CloseSession(name); });
     }},
    {"after-prompt", 3, "`after-prompt NAME press DIGITS` / `after-prompt NAME hangup` / `after-prompt NAME none`",
     "the caller acts when a prompt he hears has ended; several such lines wait for successive prompt ends",
     [](Reader& r) {
       // Keys is called for `press` alone, since it refuses an empty text and also enters the
       // caller among the pressers.
       const std::string name = r.arg(1), what = r.arg(2), digits = what == "press" ? r.Keys(3) : std::string();
       r.Act([=](Host& h) {
         // Two steps: at its time the action registers an inner closure with the host, which runs
         // at the end of a prompt. The texts are copied into it because it outlives this call; the
         // host is held by reference.
         h.AfterPrompt(name, [&h, name, what, digits] {
           if (what == "press") h.Press(name, digits);
           else if (what == "hangup") h.HangUp(name);
           // "none": the caller only listens to that prompt
         });
       });
     }},
    {"topup", 3, "`topup PIN AMOUNT`", "money paid into an account at that moment",
     [](Reader& r) {
       const std::string pin = r.arg(1);
       // Converted once here, so that a bad amount is reported before the run and the closure
       // holds the finished number.
       const int64_t amount = Money(r.arg(2));
       r.Act([=](Host& h) { h.Tariff().TopUp(pin, amount); });
     }},
    {"hangup-random", 4, "`hangup-random NAME FROM TO [SEED]`", "a hang-up at a repeatable random moment",
     [](Reader& r) {
       // A moment drawn from [from, to) seconds, the same for the same seed.
       const std::string name = r.arg(1);
       const int64_t from = Ms(r.arg(2)), to = Ms(r.arg(3));
       uint32_t seed = static_cast<uint32_t>(Int(r.arg(4).empty() ? "1" : r.arg(4)));
       // One multiply and add in unsigned arithmetic, where overflow wraps and is well defined.
       // The result depends on the seed alone, which is what makes a run repeatable.
       seed = seed * 1664525u + 1013904223u;
       // For 10 to 12 seconds and seed 1 the product and sum give 1015568748; its remainder by
       // 2000 is 748, so the moment is 10748 ms. When `to` is not after `from` the moment is
       // `from`, which also avoids a remainder by zero.
       const int64_t moment = from + (to > from ? static_cast<int64_t>(seed % static_cast<uint32_t>(to - from)) : 0);
       // Uses the drawn moment in place of the current `at`, so an `at` line above has no effect
       // on this hang-up.
       r.Act(moment, [=](Host& h) { h.HangUp(name); });
     }},
    {"event", 3, "`event NAME CODE [size=N] [I32 ...] [i32@OFFSET=V] [i64@OFFSET=V] [u8@OFFSET=V]`",
     "a raw event to the caller's session (values from offset 4, and fields at offsets of their own; at least 13 "
     "bytes)",
     ReadEvent},
    {"reply", 4, "`reply NAME REQUEST repeat` / `reply NAME REQUEST unasked` / `reply NAME REQUEST other`",
     "a full tariff reply out of turn to the caller's session, REQUEST a name such as `TarCreateMTRService` or its "
     "code: the last reply to it the session was given, again; a successful one naming the session's own tariff "
     "session and service; or one naming ids the tariff service never gave out. A successful `TarCloseSession` "
     "naming the session's own tariff session, which the tariff service still has open, closes it there",
     ReadReply},
    {"makecall-done", 3, "`makecall-done NAME repeat` / `makecall-done NAME unasked` / `makecall-done NAME other`",
     "a MakeCall completion out of turn: the session's last one, again; a successful one naming its current out "
     "leg; or one naming a leg the host seizes for it unasked, which the session has to release",
     ReadCompletion},
    {"redirect-event", 3, "`redirect-event NAME arrival` / `redirect-event NAME confirm` / `redirect-event NAME list`",
     "a redirect event outside a redirect: an arrival handing the session its own call leg again, a confirmation, "
     "or the redirect list; under a redirect id the host never gave out",
     ReadRedirectEvent},
    {"probe", 3, "`probe NAME OP [ARGS ...] [text=...]`", "the test build's probe scenario runs an operation",
     ReadProbe},
    {"show-defaults", 2, "`show-defaults \"SCENARIO\"`", "put a scenario's defaults text into the output",
     [](Reader& r) {
       const std::string scenario = r.arg(1);
       r.Act([=](Host& h) { h.Show("defaults of \"" + scenario + "\"", h.ScenarioDefaults(scenario)); });
     }},
    {"show-info", 2, "`show-info NAME`", "put a session's debug text into the output",
     [](Reader& r) {
       const std::string name = r.arg(1);
       r.Act([=](Host& h) { h.Show("session information of " + name, h.SessionInfo(name)); });
     }},
    {"run", 2, "`run SECONDS`", "run until then (default: the last action plus a minute)",
     [](Reader& r) { r.runUntil = Ms(r.arg(1)); }},
    {"expect", 2,
     "`expect log \"TEXT\"` / `expect no-log \"TEXT\"` / `expect heard NAME \"WORDS\"` / `expect trace \"TEXT\"` / "
     "`expect ended NAME` / `expect open NAME` / `expect billed NUMBER SECONDS` / `expect balance PIN AMOUNT` / "
     "`expect services N` / `expect leak \"TEXT\"`",
     "a log line holds (or no line holds) the text; the caller heard the words; the trace holds the text; the "
     "caller's session ended or is still open; billing; a known leak the run must show (see below), which is then "
     "not reported",
     ReadExpect},
};

const Keyword* FindKeyword(const std::string& word) {
  for (const auto& k : kKeywords)
    if (word == k.word) return &k;
  return nullptr;
}

// The keyword a mistyped one was meant to be: the nearest within two edits.
std::string NearestKeyword(const std::string& word) {
  std::string best;
  // Starting at 3 with a strict `<` lets through distances of 0 to 2 and keeps the first of
  // several equally near keywords. An empty result means no hint.
  std::size_t bestDistance = 3;
  for (const auto& k : kKeywords) {
    const std::string_view w = k.word;
    // One row of the edit distance table is enough: row[j] is the cost of turning the part of
    // `word` read so far into the first j letters of `w`. It starts as the cost of adding j
    // letters to nothing.
    std::vector<std::size_t> row(w.size() + 1);
    for (std::size_t j = 0; j <= w.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= word.size(); ++i) {
      // The value up and to the left, saved before it is overwritten; `above` does the same for
      // the next column.
      std::size_t diagonal = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= w.size(); ++j) {
        const std::size_t above = row[j];
        // The cheapest of dropping a letter, adding one, or exchanging one, the last being free
        // when the letters agree. "hangpu" is 2 away from "hangup", because a swap of neighbours
        // counts as two exchanges.
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (word[i - 1] == w[j - 1] ? 0 : 1)});
        diagonal = above;
      }
    }
    if (row[w.size()] < bestDistance) bestDistance = row[w.size()], best = std::string(w);
  }
  return best;
}

}  // namespace

// Gives "FILE:LINE: error: TEXT", the shape that editors and build tools commonly turn into a jump
// to the line.
std::string FormatDiagnostic(const std::string& file, const ScriptDiagnostic& d, bool error) {
  return file + ":" + std::to_string(d.line) + ": " + (error ? "error: " : "warning: ") + d.message;
}

void PrintScriptReference(std::ostream& out) {
  out << "| line | meaning |\n|---|---|\n";
  for (const auto& k : kKeywords) out << "| " << k.synopsis << " | " << k.meaning << " |\n";
  out << "\nHost parameter names of `param`:\n\n| name | number |\n|---|---|\n";
  for (const auto& p : HostParameterNames()) out << "| `" << p.name << "` | " << p.number << " |\n";
}

// Reads the whole script first and returns early when any line failed. `parsed` tells the two
// kinds of failure apart: it is false for errors of the script and stays true when the host or the
// run failed.
ScriptResult RunScript(const std::string& text, const ScriptOptions& options) {
  ScriptResult result;
  Reader r;
  r.trace = options.trace;
  r.options = &options;
  // Line by line, straight from the text: a large script is megabytes.
  for (std::size_t at = 0; at < text.size();) {
    // find gives npos for a last line without a line break; the minimum turns that into the end of
    // the text, and `at` then goes past it and ends the loop.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    r.line.assign(text, at, end - at);
    at = end + 1;
    ++r.lineNo;
    // Scripts with Windows line ends leave a carriage return here. The keywords read the raw line
    // too, so it is removed from that and not just from the words.
    if (!r.line.empty() && r.line.back() == '\r') r.line.pop_back();
    r.w = Words(r.line);
    if (r.w.empty()) continue;
    try {
      const Keyword* k = FindKeyword(r.w[0]);
      if (!k) {
        const std::string near = NearestKeyword(r.w[0]);
        throw ScriptError("unknown command " + Quoted(r.w[0]) + (near.empty() ? "" : " (did you mean " + near + "?)") +
                          "; hostsim --script-reference lists the commands");
      }
      if (r.w.size() < k->words) throw ScriptError(std::string("expected ") + k->synopsis);
      k->read(r);
    } catch (const ScriptError& e) {
      // Reading goes on after an error, so one attempt lists every bad line. What a failed reader
      // left in the Reader does no harm, because nothing is run from it. This catch has to stand
      // before the one for std::exception, its base class.
      result.errors.push_back({r.lineNo, e.what()});
    } catch (const std::exception& e) {  // a number out of range, a bad allocation: still this line's
      result.errors.push_back({r.lineNo, std::string("cannot be read (") + e.what() + ")"});
    }
    // The maximum is needed because `at` may go back: after `at 10` and `at 5` the run still lasts
    // until 70 seconds.
    r.last = std::max(r.last, r.at);
  }
  for (const auto& [line, name] : r.pressers)
    if (!r.callers.count(name))
      result.errors.push_back({line, "press for " + name + ", whom no call line of the script opens"});
  // The press errors were added after those of the other lines; sorting puts them back among them.
  std::stable_sort(result.errors.begin(), result.errors.end(),
                   [](const ScriptDiagnostic& a, const ScriptDiagnostic& b) { return a.line < b.line; });
  result.warnings = std::move(r.warnings);
  result.parsed = result.errors.empty();
  // Failures too, so that whoever asks only whether the run failed hears of them.
  for (const auto& e : result.errors) result.failures.push_back("line " + std::to_string(e.line) + ": " + e.message);
  if (!result.parsed) return result;
  // Called once per script that was read without error, before a host exists, with the sorted list
  // of voice files, each name once.
  if (options.beforeRun)
    options.beforeRun(ScriptPlan{std::vector<std::string>(r.voiceFiles.begin(), r.voiceFiles.end()), r.catalogPath});
  HostConfig& config = r.config;
  const std::string& plugin = r.plugin;

  // For the two named builds the program's folder is cut off the front of the path and pluginDir
  // put in its place. Any other word is joined to pluginDir as written, so that has to end with
  // its separator or be empty.
  config.pluginPath =
      options.pluginDir + (plugin == "test"      ? host::TestPluginPath().substr(platform::ProgramDirectory().size())
                           : plugin == "product" ? host::ProductPluginPath().substr(platform::ProgramDirectory().size())
                                                 : plugin);
  config.batchDelivery = !options.messageByMessage;
  config.oneProcessor = options.oneProcessor;
  config.onHostThread = options.onHostThread;
  config.processor = options.processor;
  // Declared after the Reader and therefore destroyed before it, so what the Reader holds stays in
  // place for the host's whole life.
  Host host(config);
  if (!host.Ok()) {
    for (const auto& p : host.Problems()) result.failures.push_back(p);
    return result;
  }
  host.SetTrace(r.trace);
  host.Tariff().SetProcessingTime(r.processingTime);
  // Accounts, conversions and rates are in place before any time passes, so no action can run
  // ahead of them.
  for (auto& a : r.accounts) host.Tariff().AddAccount(a);
  for (auto& c : r.conversions) host.Tariff().AddConversion(c);
  for (auto& rate : r.rates) host.Tariff().AddRate(rate);
  for (auto& a : r.actions) {
    auto run = a.run;
    host.At(a.ms, [&host, run] { run(host); });
  }
  // `run 0` counts as given. Otherwise the run goes on for 60 seconds after the greatest `at`,
  // which leaves the last action time to have its effect.
  const int64_t until = r.runUntil >= 0 ? r.runUntil : r.last + 60000;
  if (options.progress) {
    // Runs in slices of a minute to have something to report: for 150 seconds they end at 60000,
    // 120000 and 150000. The minimum keeps the last slice from going past the end.
    for (int64_t t = 0; t < until; t += 60000) {
      host.RunUntil(std::min(until, t + 60000));
      std::fprintf(stderr, "\r%s of %s", ClockText(std::min(until, t + 60000)).c_str(), ClockText(until).c_str());
    }
    std::fprintf(stderr, "\n");
  } else {
    host.RunUntil(until);
  }
  // Assertions look at the run as it stands at its end, before the host
  // shuts the plug-in down.
  for (auto& c : r.checks) c(host, result.failures);
  host.Finish();
  // Collected, like the billing problems and leaks below, after Finish, so that what the shutdown
  // did is included.
  if (options.collect) result.collected = host.Collected();
  // Billing loses nothing, whatever ended the calls.
  for (const auto& broken : host.Tariff().CheckInvariants()) result.failures.push_back("billing: " + broken);
  for (const auto& broken : host.BillingProblems()) result.failures.push_back("billing: " + broken);
  // A leg or timer a session left behind is a fault; a script may name one it
  // knows of, and then that one must be there.
  std::vector<std::string> leaks = host.Leaks();
  for (const auto& [where, known] : r.knownLeaks) {
    // The size before and after shows whether the text matched. One expectation takes away every
    // leak that holds its text, so a second one with the same text finds nothing and fails.
    const auto before = leaks.size();
    leaks.erase(std::remove_if(leaks.begin(), leaks.end(),
                               [&](const std::string& l) { return l.find(known) != std::string::npos; }),
                leaks.end());
    if (leaks.size() == before)
      result.failures.push_back("line " + std::to_string(where) + ": no leak holds \"" + known + "\"");
  }
  // What is left was not expected by the script, and each leak is a failure of its own.
  for (const auto& leak : leaks) result.failures.push_back("leak: " + leak);
  if (options.callRecords) result.records = host.CallRecords();

  // Built in place: a large script's output is tens of megabytes, and
  // streamed it goes out a piece at a time.
  std::string& out = result.output;
  bool ended = false;  // streamed, a zero byte ends the output
  // Writes a piece and empties it, so `out` serves as the buffer when streaming. Once a zero byte
  // was met nothing more is written, but the pieces are still cleared to keep the memory from
  // growing.
  auto emit = [&](std::string& piece) {
    if (!ended) {
      const std::size_t zero = piece.find('\0');
      std::fwrite(piece.data(), 1, zero == std::string::npos ? piece.size() : zero, options.stream);
      ended = zero != std::string::npos;
    }
    piece.clear();
  };
  for (const auto& shown : host.Shown()) out += shown;
  out += host.HeardReport();
  out += "Processing log:\n";
  if (options.stream != nullptr) host.AppendLog(out, config.startMs, emit);
  else host.AppendLog(out, config.startMs);
  // A streamed run shows the trace when the caller's options ask for it; a script's own `trace on`
  // is enough only for output kept in the result.
  if (host.Traced() && (options.stream == nullptr || options.trace)) {
    out += "Trace:\n";
    for (const auto& t : host.Trace()) {
      out += "  ";
      out += t;
      out += '\n';
    }
  }
  out += host.Summary();
  // Sends what is still in the buffer, the summary at the least. With a stream result.output is
  // therefore empty on return, and the text is found in the stream alone.
  if (options.stream != nullptr) emit(out);
  return result;
}

}  // namespace hs
