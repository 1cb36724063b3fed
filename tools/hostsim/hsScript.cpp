#include "hsScript.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "hostWire.h"

namespace hs {

namespace {

// Words of a line; "quoted text" is one word.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size() || line[i] == '#') break;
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

// An injected fault: `fault refuse CODE`, `fault tariff-never`, `fault tariff-late SECONDS`,
// `fault delay CODE MS`, `fault tariff-stop AT`, `fault makecall-at-once [ERROR]`.
void ParseFault(const std::vector<std::string>& w, HostConfig& config) {
  auto arg = [&](std::size_t i) { return i < w.size() ? w[i] : std::string(); };
  const std::string& kind = arg(1);
  if (kind == "refuse") config.refuse.insert(Int(arg(2)));
  else if (kind == "tariff-never") config.tariffNever = true;
  else if (kind == "tariff-late") config.tariffLateMs = Ms(arg(2));
  else if (kind == "delay") config.delay[Int(arg(2))] = Int(arg(3));
  else if (kind == "tariff-stop") config.tariffStopMs = Ms(arg(2));
  else if (kind == "makecall-at-once") {
    config.makeCallAtOnce = true;
    config.makeCallAtOnceError = arg(2).empty() ? 0 : Int(arg(2));
  } else throw std::runtime_error("unknown fault " + kind);
}

}  // namespace

ScriptResult RunScript(const std::string& text, const ScriptOptions& options) {
  ScriptResult result;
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
  bool trace = options.trace;
  int32_t processingTime = 15;

  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    result.parsed = false;
    result.failures.push_back("line " + std::to_string(lineNo) + ": " + why);
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto w = Words(line);
    if (w.empty()) continue;
    const std::string& k = w[0];
    auto arg = [&](std::size_t i) { return i < w.size() ? w[i] : std::string(); };
    try {
      if (k == "plugin") plugin = arg(1);
      else if (k == "virtual") config.virtualTime = arg(1) != "off";
      else if (k == "scenario") defaultScenario = arg(1);
      else if (k == "catalog") config.catalog = LoadCatalog(options.examplesDir + arg(1));
      else if (k == "item-ms") config.itemMs = Int(arg(1));
      else if (k == "param") {
        if (line.find('"') != std::string::npos) config.textParameters[Int(arg(1))] = arg(2);
        else config.intParameters[Int(arg(1))] = Int(arg(2));
      } else if (k == "queue-capacity") config.queueCapacity = Int(arg(1));
      else if (k == "redirect-target") {
        config.redirectTargets.push_back({Int(arg(1)), Int(arg(2))});
        config.redirectScenario[Int(arg(1))] = arg(3).empty() ? defaultScenario : arg(3);
      } else if (k == "callee") {
        Callee c;
        const std::string kind = arg(2);
        if (kind == "answers") {
          c.kind = Callee::Answers;
          c.ringMs = Ms(arg(3));
          if (arg(4) == "talk") c.talkMs = Ms(arg(5));
        } else if (kind == "busy") {
          c.kind = Callee::Busy;
          c.ringMs = Ms(arg(3).empty() ? "1" : arg(3));
        } else if (kind == "engaged") c.kind = Callee::Engaged;
        else if (kind == "flaky") {
          c.kind = Callee::Flaky;
          c.failures = Int(arg(3));
          c.ringMs = Ms(arg(4).empty() ? "2" : arg(4));
        }
        else if (kind == "noanswer") c.kind = Callee::NoAnswer;
        else if (kind == "nofreelines") c.kind = Callee::NoFreeLines;
        else if (kind == "badnumber") c.kind = Callee::BadNumber;
        else if (kind == "lineerror") {
          c.kind = Callee::LineError;
          c.ringMs = Ms(arg(3).empty() ? "1" : arg(3));
        } else throw std::runtime_error("unknown callee behaviour " + kind);
        config.callees[arg(1)] = c;
      } else if (k == "account") {
        Account a;
        a.pin = arg(1);
        a.balance = Money(arg(2));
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
        accounts.push_back(a);
      } else if (k == "rate") {
        rates.push_back({arg(1), Money(arg(2)), arg(3) == "fix" ? Int(arg(4)) : 60});
      } else if (k == "convert") {
        conversions.push_back({arg(1), arg(2), arg(3)});
      } else if (k == "tariff") {
        config.tariffAsync = arg(1) == "async";
        if (!arg(2).empty()) config.tariffDelayMs = Int(arg(2));
      } else if (k == "fault") ParseFault(w, config);
      else if (k == "processing-time") {
        processingTime = Int(arg(1));
      } else if (k == "trace") trace = arg(1) != "off";
      else if (k == "at") at = Ms(arg(1));
      else if (k == "call") {
        const std::string name = arg(1), from = arg(3);
        std::string scenario = defaultScenario, params;
        int32_t number = 0;
        for (std::size_t i = 4; i + 1 < w.size(); i += 2) {
          if (w[i] == "scenario") scenario = w[i + 1];
          else if (w[i] == "params") params = Params(w[i + 1]);
          else if (w[i] == "session") number = Int(w[i + 1]);  // a number the host may give again once free
          else throw std::runtime_error("unknown call option " + w[i]);
        }
        actions.push_back({at, [=](Host& h) { h.OpenCall(name, from, scenario, params, number); }});
      } else if (k == "press") {
        const std::string name = arg(1), digits = arg(2);
        actions.push_back({at, [=](Host& h) { h.Press(name, digits); }});
      } else if (k == "after-prompt") {
        // The caller acts when the next prompt he hears has ended.
        const std::string name = arg(1), what = arg(2), digits = arg(3);
        actions.push_back({at, [=](Host& h) {
                             h.AfterPrompt(name, [&h, name, what, digits] {
                               if (what == "press") h.Press(name, digits);
                               else if (what == "hangup") h.HangUp(name);
                               // "none": the caller only listens to that prompt
                             });
                           }});
      } else if (k == "hangup-random") {
        // A hang-up at a moment drawn from [from, to) seconds, the same for the same seed.
        const std::string name = arg(1);
        const int64_t from = Ms(arg(2)), to = Ms(arg(3));
        uint32_t seed = static_cast<uint32_t>(Int(arg(4).empty() ? "1" : arg(4)));
        seed = seed * 1664525u + 1013904223u;
        const int64_t moment = from + (to > from ? static_cast<int64_t>(seed % static_cast<uint32_t>(to - from)) : 0);
        actions.push_back({moment, [=](Host& h) { h.HangUp(name); }});
      } else if (k == "topup") {
        const std::string pin = arg(1);
        const int64_t amount = Money(arg(2));
        actions.push_back({at, [=](Host& h) { h.Tariff().TopUp(pin, amount); }});
      } else if (k == "hangup") {
        const std::string name = arg(1);
        actions.push_back({at, [=](Host& h) { h.HangUp(name); }});
      } else if (k == "close") {
        const std::string name = arg(1);
        actions.push_back({at, [=](Host& h) { h.CloseSession(name); }});
      } else if (k == "event") {
        const std::string name = arg(1);
        const int32_t code = Int(arg(2));
        std::vector<int32_t> values;
        uint32_t size = 0;
        for (std::size_t i = 3; i < w.size(); ++i) {
          if (w[i].rfind("size=", 0) == 0) size = static_cast<uint32_t>(Int(w[i].substr(5)));
          else values.push_back(Int(w[i]));
        }
        size = std::max<uint32_t>(size ? size : 13, 4 + 4 * static_cast<uint32_t>(values.size()));
        Bytes r = Record(size);
        for (std::size_t i = 0; i < values.size(); ++i) SetI32(r.data(), 4 + 4 * i, values[i]);
        actions.push_back({at, [=](Host& h) { h.SendEvent(name, code, r); }});
      } else if (k == "probe") {
        // Makes the probe scenario of the test build run one operation.
        const std::string name = arg(1);
        Bytes r = Record(host::kRunSize);
        SetI32(r.data(), host::kRunOp, Int(arg(2)));
        std::size_t n = 0;
        for (std::size_t i = 3; i < w.size(); ++i) {
          if (w[i].rfind("text=", 0) == 0) PutText(r.data(), host::kRunText1, 256, w[i].substr(5));
          else SetI32(r.data(), host::kRunArgs + 4 * n++, Int(w[i]));
        }
        actions.push_back({at, [=](Host& h) { h.SendEvent(name, host::kProbeRun, r); }});
      } else if (k == "show-defaults") {
        const std::string scenario = arg(1);
        actions.push_back({at, [=](Host& h) { h.Show("defaults of \"" + scenario + "\"", h.ScenarioDefaults(scenario)); }});
      } else if (k == "show-info") {
        const std::string name = arg(1);
        actions.push_back({at, [=](Host& h) { h.Show("session information of " + name, h.SessionInfo(name)); }});
      } else if (k == "run") {
        runUntil = Ms(arg(1));
      } else if (k == "expect") {
        const std::string what = arg(1), a2 = arg(2), a3 = arg(3);
        const int at2 = lineNo;
        auto where = [at2](const std::string& s) { return "line " + std::to_string(at2) + ": " + s; };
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
        else if (what == "leak")
          knownLeaks.push_back({lineNo, a2});
        else if (what == "services")
          checks.push_back([=](Host& h, std::vector<std::string>& f) {
            if (static_cast<int>(h.Tariff().Services().size()) != Int(a2))
              f.push_back(where(std::to_string(h.Tariff().Services().size()) + " services, not " + a2));
          });
        else
          throw std::runtime_error("unknown expectation " + what);
      } else {
        throw std::runtime_error("unknown command " + k);
      }
    } catch (const std::exception& e) {
      fail(e.what());
    }
    last = std::max(last, at);
  }
  if (!result.parsed) return result;

  config.pluginPath = options.pluginDir + (plugin == "test" ? host::TestPluginPath().substr(platform::ProgramDirectory().size())
                                            : plugin == "product" ? host::ProductPluginPath().substr(platform::ProgramDirectory().size())
                                                                  : plugin);
  config.batchDelivery = !options.messageByMessage;
  Host host(config);
  if (!host.Ok()) {
    for (const auto& p : host.Problems()) result.failures.push_back(p);
    return result;
  }
  host.SetTrace(trace);
  host.Tariff().SetProcessingTime(processingTime);
  for (auto& a : accounts) host.Tariff().AddAccount(a);
  for (auto& c : conversions) host.Tariff().AddConversion(c);
  for (auto& r : rates) host.Tariff().AddRate(r);
  for (auto& a : actions) {
    auto run = a.run;
    host.At(a.ms, [&host, run] { run(host); });
  }
  const int64_t until = runUntil >= 0 ? runUntil : last + 60000;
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
  for (auto& c : checks) c(host, result.failures);
  host.Finish();
  result.collected = host.Collected();
  // Billing loses nothing, whatever ended the calls.
  for (const auto& broken : host.Tariff().CheckInvariants()) result.failures.push_back("billing: " + broken);
  for (const auto& broken : host.BillingProblems()) result.failures.push_back("billing: " + broken);
  // A leg or timer a session left behind is a fault; a script may name one it
  // knows of, and then that one must be there.
  std::vector<std::string> leaks = host.Leaks();
  for (const auto& [where, text] : knownLeaks) {
    const auto before = leaks.size();
    leaks.erase(std::remove_if(leaks.begin(), leaks.end(),
                               [&](const std::string& l) { return l.find(text) != std::string::npos; }),
                leaks.end());
    if (leaks.size() == before)
      result.failures.push_back("line " + std::to_string(where) + ": no leak holds \"" + text + "\"");
  }
  for (const auto& leak : leaks) result.failures.push_back("leak: " + leak);

  std::ostringstream out;
  for (const auto& shown : host.Shown()) out << shown;
  out << host.HeardReport();
  out << "Processing log:\n";
  for (const auto& l : host.Log())
    out << "  " << ClockText(config.startMs + l.ms) << " [" << l.session << "] " << l.text << "\n";
  if (host.Traced()) {
    out << "Trace:\n";
    for (const auto& t : host.Trace()) out << "  " << t << "\n";
  }
  out << host.Summary();
  result.output = out.str();
  return result;
}

}  // namespace hs
