#include "hsScript.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <functional>
#include <iostream>
#include <sstream>
#include <string_view>

#include "tools/testhost/hostProbe.h"
#include "hsHostParameters.h"

namespace hs {

namespace {

// Whether the next word of a line that holds `w` so far is the keys of a
// press, where "#" is a key and not the start of a comment.
bool KeysComeNext(const std::vector<std::string>& w) {
  return (w.size() == 2 && w[0] == "press") || (w.size() == 3 && w[0] == "after-prompt" && w[2] == "press");
}

// Words of a line; "quoted text" is one word. "#" starts a comment at the
// start of a line or after a blank, except as the keys of a press.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size() || (line[i] == '#' && !KeysComeNext(w))) break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;  // \" stands for a quote
        word += line[i++];
      }
      ++i;
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
    }
    w.push_back(word);
  }
  return w;
}

int64_t Ms(const std::string& seconds) { return static_cast<int64_t>(std::stod(seconds) * 1000.0 + 0.5); }
int32_t Int(const std::string& s) { return static_cast<int32_t>(std::stoll(s, nullptr, 0)); }
// A money amount with up to four decimals, in 1/10000 units, without floating point.
int64_t Money(const std::string& s) {
  const bool neg = !s.empty() && s[0] == '-';
  const std::string t = neg ? s.substr(1) : s;
  const auto point = t.find('.');
  int64_t whole = std::stoll(t.substr(0, point));
  std::string frac = point == std::string::npos ? "" : t.substr(point + 1);
  frac = (frac + "0000").substr(0, 4);
  const int64_t v = whole * 10000 + std::stoll(frac);
  return neg ? -v : v;
}
std::string MoneyText(int64_t v) {
  char b[32];
  std::snprintf(b, sizeof b, "%s%lld.%04lld", v < 0 ? "-" : "", static_cast<long long>((v < 0 ? -v : v) / 10000),
                static_cast<long long>((v < 0 ? -v : v) % 10000));
  return b;
}
std::string Params(const std::string& lines) {
  std::string out;
  for (char c : lines) out += c == '|' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// An injected fault: `fault refuse CODE [TIMES] [from SECONDS]`, `fault tariff-never`, `fault tariff-late SECONDS`,
// `fault delay CODE MS`, `fault fail CODE RESULT [TIMES]`, `fault tariff-stop AT`,
// `fault makecall-at-once [ERROR]`.
void ParseFault(const std::vector<std::string>& w, HostConfig& config) {
  auto arg = [&](std::size_t i) { return i < w.size() ? w[i] : std::string(); };
  const std::string& kind = arg(1);
  if (kind == "refuse") {
    // CODE [TIMES] [from SECONDS]
    const int32_t code = Int(arg(2));
    config.refuse.insert(code);
    std::size_t next = 3;
    if (!arg(next).empty() && arg(next) != "from") config.refuseTimes[code] = Int(arg(next++));
    if (arg(next) == "from") {
      if (arg(next + 1).empty()) throw std::runtime_error("fault refuse: from needs the time in seconds");
      config.refuseFromMs[code] = Ms(arg(next + 1));
    }
  } else if (kind == "tariff-never") config.tariffNever = true;
  else if (kind == "tariff-late") config.tariffLateMs = Ms(arg(2));
  else if (kind == "delay") config.delay[Int(arg(2))] = Int(arg(3));
  else if (kind == "fail") config.failReply[Int(arg(2))] = {Int(arg(3)), arg(4).empty() ? -1 : Int(arg(4))};
  else if (kind == "tariff-stop") config.tariffStopMs = Ms(arg(2));
  else if (kind == "makecall-at-once") {
    config.makeCallAtOnce = true;
    config.makeCallAtOnceError = arg(2).empty() ? 0 : Int(arg(2));
  } else throw std::runtime_error("unknown fault " + kind);
}

// What the script's lines set up, before the run.
struct Reader {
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
  std::vector<Action> actions;
  std::vector<std::function<void(Host&, std::vector<std::string>&)>> checks;
  std::vector<std::pair<int, std::string>> knownLeaks;  // line, text of a leak the script expects
  int64_t at = 0, runUntil = -1, last = 0;
  bool trace = false;
  int32_t processingTime = 15;
  const ScriptOptions* options = nullptr;
  // The line being read.
  int lineNo = 0;
  std::string line;
  std::vector<std::string> w;
  std::string arg(std::size_t i) const { return i < w.size() ? w[i] : std::string(); }
  // Callers the script calls, and the lines that press keys for a caller.
  std::set<std::string> callers;
  std::vector<std::pair<int, std::string>> pressers;
  // The keys of a press: at least one, each a key of the telephone.
  std::string Keys(std::size_t i) {
    const std::string keys = arg(i);
    if (keys.empty()) throw std::runtime_error("press without keys: write them after the caller's name");
    for (char c : keys)
      if (std::string("0123456789*#ABCDabcd").find(c) == std::string::npos)
        throw std::runtime_error("press: \"" + std::string(1, c) + "\" is no key (keys are 0-9, *, #, A-D)");
    pressers.push_back({lineNo, arg(1)});
    return keys;
  }
  void Act(std::function<void(Host&)> run) { actions.push_back({at, std::move(run)}); }
  void Act(int64_t ms, std::function<void(Host&)> run) { actions.push_back({ms, std::move(run)}); }
};

void ReadCallee(Reader& r) {
  Callee c;
  const std::string kind = r.arg(2);
  if (kind == "answers") {
    c.kind = Callee::Answers;
    c.ringMs = Ms(r.arg(3));
    if (r.arg(4) == "talk") c.talkMs = Ms(r.arg(5));
  } else if (kind == "busy") {
    c.kind = Callee::Busy;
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
  } else throw std::runtime_error("unknown callee behaviour " + kind);
  r.config.callees[r.arg(1)] = c;
}

void ReadAccount(Reader& r) {
  const auto& w = r.w;
  Account a;
  a.pin = r.arg(1);
  a.balance = Money(r.arg(2));
  for (std::size_t i = 3; i + 1 < w.size(); i += 2) {
    if (w[i] == "currency") a.currency = Int(w[i + 1]);
    else if (w[i] == "kind") a.kind = Int(w[i + 1]);
    else if (w[i] == "refuse") a.refusal = Int(w[i + 1]);
    else if (w[i] == "wrong") a.wrongPins = Int(w[i + 1]);
    else if (w[i] == "last" && i + 2 < w.size()) {
      // The last service: its day number with the time as fraction, and its payment.
      a.hasLastService = true;
      a.lastServiceTime = std::stod(w[i + 1]);
      a.lastPayment = Money(w[i + 2]);
      ++i;
    }
  }
  r.accounts.push_back(a);
}

void ReadCall(Reader& r) {
  const auto& w = r.w;
  const std::string name = r.arg(1), from = r.arg(3);
  std::string scenario = r.defaultScenario, params;
  int32_t number = 0;
  bool arrives = true;
  for (std::size_t i = 4; i < w.size(); i += 2) {
    if (w[i] == "silent") {
      arrives = false;  // the session opens and waits: no call arrives in it
      --i;
      continue;
    }
    if (i + 1 >= w.size()) break;
    if (w[i] == "scenario") scenario = w[i + 1];
    else if (w[i] == "params") params = Params(w[i + 1]);
    else if (w[i] == "session") number = Int(w[i + 1]);  // a number the host may give again once free
    else throw std::runtime_error("unknown call option " + w[i]);
  }
  r.callers.insert(name);
  r.Act([=](Host& h) { h.OpenCall(name, from, scenario, params, number, arrives); });
}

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
  uint32_t size = 0, reach = 0;
  for (std::size_t i = 3; i < w.size(); ++i) {
    const std::size_t at = w[i].find('@'), eq = w[i].find('=');
    if (w[i].rfind("size=", 0) == 0) {
      size = static_cast<uint32_t>(Int(w[i].substr(5)));
    } else if (at != std::string::npos && eq != std::string::npos && eq > at) {
      const std::string type = w[i].substr(0, at);
      const uint32_t width = type == "i32" ? 4 : type == "i64" ? 8 : type == "u8" ? 1 : 0;
      if (width == 0) throw std::runtime_error("unknown field type " + type);
      const auto offset = static_cast<uint32_t>(Int(w[i].substr(at + 1, eq - at - 1)));
      fields.push_back({offset, width, std::stoll(w[i].substr(eq + 1), nullptr, 0)});
      reach = std::max(reach, offset + width);
    } else {
      values.push_back(Int(w[i]));
    }
  }
  size = std::max<uint32_t>({size ? size : 13, 4 + 4 * static_cast<uint32_t>(values.size()), reach});
  Bytes rec = Record(size);
  for (std::size_t i = 0; i < values.size(); ++i) SetI32(rec.data(), 4 + 4 * i, values[i]);
  for (const Field& f : fields) {
    if (f.width == 8) SetI64(rec.data(), f.offset, f.value);
    else if (f.width == 4) SetI32(rec.data(), f.offset, static_cast<int32_t>(f.value));
    else rec[f.offset] = static_cast<uint8_t>(f.value);
  }
  r.Act([=](Host& h) { h.SendEvent(name, code, rec); });
}

// Replies and events out of turn; the host fills in the ids when it sends them.
OutOfTurn ReadHow(const Reader& r, std::size_t at) {
  OutOfTurn how;
  if (!ParseOutOfTurn(r.arg(at), how)) throw std::runtime_error("not repeat, unasked or other: " + r.arg(at));
  return how;
}

void ReadReply(Reader& r) {
  const std::string name = r.arg(1);
  const TariffReplyKind* kind = FindTariffReplyKind(r.arg(2));
  if (!kind) throw std::runtime_error("no tariff reply " + r.arg(2));
  const int32_t request = kind->request;
  const OutOfTurn how = ReadHow(r, 3);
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
  if (kind != "arrival" && kind != "confirm" && kind != "list")
    throw std::runtime_error("not arrival, confirm or list: " + kind);
  r.Act([=](Host& h) { h.SendRedirectEvent(name, kind); });
}

void ReadProbe(Reader& r) {
  // Makes the probe scenario of the test build run one operation.
  const auto& w = r.w;
  const std::string name = r.arg(1);
  Bytes rec = Record(host::kRunSize);
  SetI32(rec.data(), host::kRunOp, Int(r.arg(2)));
  std::size_t n = 0;
  for (std::size_t i = 3; i < w.size(); ++i) {
    if (w[i].rfind("text=", 0) == 0) PutText(rec.data(), host::kRunText1, 256, w[i].substr(5));
    else SetI32(rec.data(), host::kRunArgs + 4 * n++, Int(w[i]));
  }
  r.Act([=](Host& h) { h.SendEvent(name, host::kProbeRun, rec); });
}

void ReadExpect(Reader& r) {
  const std::string what = r.arg(1), a2 = r.arg(2), a3 = r.arg(3);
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
      if (h.Ended(a2) || h.SessionOf(a2) < 0) f.push_back(where("the session of " + a2 + " is not open"));
    });
  else if (what == "billed")
    checks.push_back([=](Host& h, std::vector<std::string>& f) {
      for (const auto& s : h.Tariff().Services())
        if (s.number == a2 && s.secondsBilled == Int(a3)) return;
      f.push_back(where("no service to " + a2 + " billed " + a3 + " s"));
    });
  else if (what == "balance")
    checks.push_back([=](Host& h, std::vector<std::string>& f) {
      const Account* acc = h.Tariff().AccountByPin(a2);
      if (!acc || acc->balance != Money(a3))
        f.push_back(where("balance of the account is " + (acc ? MoneyText(acc->balance) : "unknown") + ", not " + a3));
    });
  else if (what == "leak") r.knownLeaks.push_back({r.lineNo, a2});
  else if (what == "services")
    checks.push_back([=](Host& h, std::vector<std::string>& f) {
      if (static_cast<int>(h.Tariff().Services().size()) != Int(a2))
        f.push_back(where(std::to_string(h.Tariff().Services().size()) + " services, not " + a2));
    });
  else throw std::runtime_error("unknown expectation " + what);
}

// The script's keywords: each with its arguments, its meaning (the script
// reference prints these) and its reader.
struct Keyword {
  std::string_view word;  // compared at every line of a script: its length first
  const char* synopsis;
  const char* meaning;
  void (*read)(Reader&);
};

const Keyword kKeywords[] = {
    {"plugin", "`plugin test` / `plugin product` / `plugin PATH`", "which build to load (default: the test build)",
     [](Reader& r) { r.plugin = r.arg(1); }},
    {"virtual", "`virtual on` / `virtual off`", "virtual or real time",
     [](Reader& r) { r.config.virtualTime = r.arg(1) != "off"; }},
    {"scenario", "`scenario \"NAME\"`", "scenario of the calls that follow (default \"Default Scenario\")",
     [](Reader& r) { r.defaultScenario = r.arg(1); }},
    {"catalog", "`catalog FILE`", "words of the voice messages, relative to `--examples`",
     [](Reader& r) { r.config.catalog = LoadCatalog(r.options->examplesDir + r.arg(1)); }},
    {"item-ms", "`item-ms N`", "length of one voice item (default 1000), for the whole run",
     [](Reader& r) { r.config.itemMs = Int(r.arg(1)); }},
    {"param", "`param N VALUE` / `param N \"TEXT\"` / `param NAME VALUE`",
     "a numbered host parameter, for the whole run (whatever `at` it follows); a name stands for the number the PIN "
     "scenario asks for (table below)",
     [](Reader& r) {
       const int32_t id = HostParameterNumber(r.arg(1));
       if (r.line.find('"') != std::string::npos) r.config.textParameters[id] = r.arg(2);
       else r.config.intParameters[id] = Int(r.arg(2));
     }},
    {"queue-capacity", "`queue-capacity N`",
     "calls admitted by the call-hold queue before others wait, for the whole run",
     [](Reader& r) { r.config.queueCapacity = Int(r.arg(1)); }},
    {"redirect-target", "`redirect-target T P [\"SCENARIO\"]`",
     "an entry of the redirect list and the scenario that receives it",
     [](Reader& r) {
       r.config.redirectTargets.push_back({Int(r.arg(1)), Int(r.arg(2))});
       r.config.redirectScenario[Int(r.arg(1))] = r.arg(3).empty() ? r.defaultScenario : r.arg(3);
     }},
    {"callee",
     "`callee NUMBER answers RING [talk SECONDS]` / `callee NUMBER busy RING` / `engaged` / `noanswer` / "
     "`nofreelines` / `badnumber` / `lineerror RING` / `flaky N [RING]`",
     "the called party rings, answers, and optionally hangs up after the talk; or a busy tone after dialling, the "
     "call refused as busy (`aeBusy`), no answer, no free line, a bad number, a line error, N line selections "
     "failing with an unexpected error before it answers; `*` stands for any number",
     ReadCallee},
    {"account", "`account PIN BALANCE [currency C] [kind K] [refuse CODE] [wrong N] [last DAY PAYMENT]`",
     "a tariff account, there from the start of the run; BALANCE with up to four decimals, below zero a debt; `refuse` "
     "answers every authorisation with that code, "
     "`wrong` answers the first N as a wrong PIN, `last` gives a last service",
     ReadAccount},
    {"rate", "`rate PREFIX PRICE [fix SECONDS]`",
     "price per minute for numbers with that prefix, and the fix period, for the whole run",
     [](Reader& r) {
       r.rates.push_back({r.arg(1), Money(r.arg(2)), r.arg(3) == "fix" ? Int(r.arg(4)) : 60});
     }},
    {"convert", "`convert PREFIX DIAL TARIFF`", "number conversion: the prefix and its replacements, for the whole run",
     [](Reader& r) {
       r.conversions.push_back({r.arg(1), r.arg(2), r.arg(3)});
     }},
    {"tariff", "`tariff sync` / `tariff async MS`",
     "how the tariff service answers: at once or MS later, for the whole run",
     [](Reader& r) {
       r.config.tariffAsync = r.arg(1) == "async";
       if (!r.arg(2).empty()) r.config.tariffDelayMs = Int(r.arg(2));
     }},
    {"processing-time", "`processing-time MS`",
     "the processing time the tariff service reports, for the whole run (whatever `at` it follows)",
     [](Reader& r) { r.processingTime = Int(r.arg(1)); }},
    {"fault",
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
    {"trace", "`trace on` / `trace on ids`",
     "include the trace in the output; `ids` also names the service of every service request and reply",
     [](Reader& r) {
       r.trace = r.arg(1) != "off";
       r.config.traceIds = r.arg(2) == "ids";
     }},
    {"at", "`at SECONDS`", "time of the actions that follow", [](Reader& r) { r.at = Ms(r.arg(1)); }},
    {"call", "`call NAME from NUMBER [scenario \"S\"] [params \"k=v\\|k=v\"] [session N] [silent]`",
     "a call arrives; `session N` gives it that session number, also one whose session has just ended; `silent` "
     "only opens the session, and no call arrives in it",
     ReadCall},
    {"press", "`press NAME DIGITS`", "the caller presses keys (0-9, *, #, A-D; `press NAME #` presses \"#\")",
     [](Reader& r) {
       const std::string name = r.arg(1), digits = r.Keys(2);
       r.Act([=](Host& h) { h.Press(name, digits); });
     }},
    {"hangup", "`hangup NAME`", "the caller hangs up",
     [](Reader& r) {
       const std::string name = r.arg(1);
       r.Act([=](Host& h) { h.HangUp(name); });
     }},
    {"close", "`close NAME`", "the host closes the caller's session",
     [](Reader& r) {
       const std::string name = r.arg(1);
       r.Act([=](Host& h) { h.CloseSession(name); });
     }},
    {"after-prompt", "`after-prompt NAME press DIGITS` / `after-prompt NAME hangup` / `after-prompt NAME none`",
     "the caller acts when a prompt he hears has ended; several such lines wait for successive prompt ends",
     [](Reader& r) {
       const std::string name = r.arg(1), what = r.arg(2), digits = what == "press" ? r.Keys(3) : std::string();
       r.Act([=](Host& h) {
         h.AfterPrompt(name, [&h, name, what, digits] {
           if (what == "press") h.Press(name, digits);
           else if (what == "hangup") h.HangUp(name);
           // "none": the caller only listens to that prompt
         });
       });
     }},
    {"topup", "`topup PIN AMOUNT`", "money paid into an account at that moment",
     [](Reader& r) {
       const std::string pin = r.arg(1);
       const int64_t amount = Money(r.arg(2));
       r.Act([=](Host& h) { h.Tariff().TopUp(pin, amount); });
     }},
    {"hangup-random", "`hangup-random NAME FROM TO [SEED]`", "a hang-up at a repeatable random moment",
     [](Reader& r) {
       // A moment drawn from [from, to) seconds, the same for the same seed.
       const std::string name = r.arg(1);
       const int64_t from = Ms(r.arg(2)), to = Ms(r.arg(3));
       uint32_t seed = static_cast<uint32_t>(Int(r.arg(4).empty() ? "1" : r.arg(4)));
       seed = seed * 1664525u + 1013904223u;
       const int64_t moment = from + (to > from ? static_cast<int64_t>(seed % static_cast<uint32_t>(to - from)) : 0);
       r.Act(moment, [=](Host& h) { h.HangUp(name); });
     }},
    {"event", "`event NAME CODE [size=N] [I32 ...] [i32@OFFSET=V] [i64@OFFSET=V] [u8@OFFSET=V]`",
     "a raw event to the caller's session (values from offset 4, and fields at offsets of their own; at least 13 "
     "bytes)",
     ReadEvent},
    {"reply", "`reply NAME REQUEST repeat` / `reply NAME REQUEST unasked` / `reply NAME REQUEST other`",
     "a full tariff reply out of turn to the caller's session, REQUEST a name such as `TarCreateMTRService` or its "
     "code: the last reply to it the session was given, again; a successful one naming the session's own tariff "
     "session and service; or one naming ids the tariff service never gave out. A successful `TarCloseSession` "
     "naming the session's own tariff session, which the tariff service still has open, closes it there",
     ReadReply},
    {"makecall-done", "`makecall-done NAME repeat` / `makecall-done NAME unasked` / `makecall-done NAME other`",
     "a MakeCall completion out of turn: the session's last one, again; a successful one naming its current out "
     "leg; or one naming a leg the host seizes for it unasked, which the session has to release",
     ReadCompletion},
    {"redirect-event", "`redirect-event NAME arrival` / `redirect-event NAME confirm` / `redirect-event NAME list`",
     "a redirect event outside a redirect: an arrival handing the session its own call leg again, a confirmation, "
     "or the redirect list; under a redirect id the host never gave out",
     ReadRedirectEvent},
    {"probe", "`probe NAME OP [ARGS ...] [text=...]`", "the test build's probe scenario runs an operation", ReadProbe},
    {"show-defaults", "`show-defaults \"SCENARIO\"`", "put a scenario's defaults text into the output",
     [](Reader& r) {
       const std::string scenario = r.arg(1);
       r.Act([=](Host& h) { h.Show("defaults of \"" + scenario + "\"", h.ScenarioDefaults(scenario)); });
     }},
    {"show-info", "`show-info NAME`", "put a session's debug text into the output",
     [](Reader& r) {
       const std::string name = r.arg(1);
       r.Act([=](Host& h) { h.Show("session information of " + name, h.SessionInfo(name)); });
     }},
    {"run", "`run SECONDS`", "run until then (default: the last action plus a minute)",
     [](Reader& r) { r.runUntil = Ms(r.arg(1)); }},
    {"expect",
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

}  // namespace

void PrintScriptReference(std::ostream& out) {
  out << "| line | meaning |\n|---|---|\n";
  for (const auto& k : kKeywords) out << "| " << k.synopsis << " | " << k.meaning << " |\n";
  out << "\nHost parameter names of `param`:\n\n| name | number |\n|---|---|\n";
  for (const auto& p : HostParameterNames()) out << "| `" << p.name << "` | " << p.number << " |\n";
}

ScriptResult RunScript(const std::string& text, const ScriptOptions& options) {
  ScriptResult result;
  Reader r;
  r.trace = options.trace;
  r.options = &options;
  // Line by line, straight from the text: a large script is megabytes.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    r.line.assign(text, at, end - at);
    at = end + 1;
    ++r.lineNo;
    if (!r.line.empty() && r.line.back() == '\r') r.line.pop_back();
    r.w = Words(r.line);
    if (r.w.empty()) continue;
    try {
      const Keyword* k = FindKeyword(r.w[0]);
      if (!k) throw std::runtime_error("unknown command " + r.w[0]);
      k->read(r);
    } catch (const std::exception& e) {
      result.parsed = false;
      result.failures.push_back("line " + std::to_string(r.lineNo) + ": " + e.what());
    }
    r.last = std::max(r.last, r.at);
  }
  for (const auto& [line, name] : r.pressers)
    if (!r.callers.count(name)) {
      result.parsed = false;
      result.failures.push_back("line " + std::to_string(line) + ": press for " + name +
                                ", whom no call line of the script opens");
    }
  if (!result.parsed) return result;
  HostConfig& config = r.config;
  const std::string& plugin = r.plugin;

  config.pluginPath =
      options.pluginDir + (plugin == "test"      ? host::TestPluginPath().substr(platform::ProgramDirectory().size())
                           : plugin == "product" ? host::ProductPluginPath().substr(platform::ProgramDirectory().size())
                                                 : plugin);
  config.batchDelivery = !options.messageByMessage;
  config.oneProcessor = options.oneProcessor;
  config.onHostThread = options.onHostThread;
  config.processor = options.processor;
  Host host(config);
  if (!host.Ok()) {
    for (const auto& p : host.Problems()) result.failures.push_back(p);
    return result;
  }
  host.SetTrace(r.trace);
  host.Tariff().SetProcessingTime(r.processingTime);
  for (auto& a : r.accounts) host.Tariff().AddAccount(a);
  for (auto& c : r.conversions) host.Tariff().AddConversion(c);
  for (auto& rate : r.rates) host.Tariff().AddRate(rate);
  for (auto& a : r.actions) {
    auto run = a.run;
    host.At(a.ms, [&host, run] { run(host); });
  }
  const int64_t until = r.runUntil >= 0 ? r.runUntil : r.last + 60000;
  if (options.progress) {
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
  if (options.collect) result.collected = host.Collected();
  // Billing loses nothing, whatever ended the calls.
  for (const auto& broken : host.Tariff().CheckInvariants()) result.failures.push_back("billing: " + broken);
  for (const auto& broken : host.BillingProblems()) result.failures.push_back("billing: " + broken);
  // A leg or timer a session left behind is a fault; a script may name one it
  // knows of, and then that one must be there.
  std::vector<std::string> leaks = host.Leaks();
  for (const auto& [where, known] : r.knownLeaks) {
    const auto before = leaks.size();
    leaks.erase(std::remove_if(leaks.begin(), leaks.end(),
                               [&](const std::string& l) { return l.find(known) != std::string::npos; }),
                leaks.end());
    if (leaks.size() == before)
      result.failures.push_back("line " + std::to_string(where) + ": no leak holds \"" + known + "\"");
  }
  for (const auto& leak : leaks) result.failures.push_back("leak: " + leak);

  // Built in place: a large script's output is tens of megabytes, and
  // streamed it goes out a piece at a time.
  std::string& out = result.output;
  bool ended = false;  // streamed, a zero byte ends the output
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
  if (host.Traced() && (options.stream == nullptr || options.trace)) {
    out += "Trace:\n";
    for (const auto& t : host.Trace()) {
      out += "  ";
      out += t;
      out += '\n';
    }
  }
  out += host.Summary();
  if (options.stream != nullptr) emit(out);
  return result;
}

}  // namespace hs
