#include "hsSoakPlan.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "hsDecode.h"

namespace hs {

uint64_t SoakRandom::Next() {
  // splitmix64: the same sequence wherever it runs.
  uint64_t z = (fState += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int SoakRandom::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1));
}

std::string SoakRandom::Digits(int n, const char* alphabet) {
  const std::string a(alphabet);
  std::string s;
  for (int i = 0; i < n; ++i) s += a[static_cast<std::size_t>(Range(0, static_cast<int>(a.size()) - 1))];
  return s;
}

namespace {

// Families that work with hostsim as it is, and those its newer script
// lines need (kept apart so that a run can leave them out).
const std::vector<std::string> kToday = {"tariff", "refuse", "host", "queue", "redirect", "shutdown", "params"};
const std::vector<std::string> kLater = {"delay", "tariff-stop", "extreme", "out-of-turn", "fail", "ends"};

std::string Seconds(int64_t ms) {
  char b[32];
  std::snprintf(b, sizeof b, "%lld.%03lld", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
  return b;
}

// Digits of numbers never hold 0 or 9, PINs hold only 0 and 9: a PIN in
// clear can then be told from any number in the texts.
constexpr const char* kNumberDigits = "12345678";
constexpr const char* kPinDigits = "09";

// Commands a host may refuse; the log and the closing report stay, the
// soak reads them.
const std::vector<int32_t> kHostCommands = {0x20030002, 0x20030003, 0x20030004, 0x20030005, 0x20030006, 0x20030007,
                                            0x20030001, 0x20020001, 0x20020002, 0x20050001, 0x20050002, 0x20050003,
                                            0x20010005, 0x20010006, 0x20010007, 0x20010004, 0x2003000B};
const std::vector<int32_t> kTariffRequests = {0x20040002, 0x20040014, 0x20040015, 0x20040019, 0x2004001E,
                                              0x20040028, 0x20040032, 0x2004003C, 0x20040063, 0x2004FFFF};
// Events a host may send with a short record or to a foreign node.
const std::vector<int32_t> kLineEvents = {0x10030002, 0x10030003, 0x10030005, 0x10030007, 0x10030008,
                                          0x1003000A, 0x1003000B, 0x1003000C, 0x1003000D, 0x10020001,
                                          0x10030006, 0x10040002, 0x10040014, 0x1004003C, 0x10040063};

struct Rated {
  std::string prefix;
  bool rated;
};

std::string Setting(SoakRandom& r, const SoakFaults& f, const std::vector<std::string>& usual,
                    const std::vector<std::string>& odd) {
  if (f.Has("params") && r.Chance(12)) return r.Pick(odd);
  return r.Pick(usual);
}

std::string SessionParams(SoakRandom& r, const SoakFaults& f) {
  std::vector<std::pair<std::string, std::string>> kv;
  auto put = [&](const char* key, int percent, const std::string& v) {
    if (r.Chance(percent)) kv.push_back({key, v});
  };
  const bool extreme = f.Has("extreme");
  std::vector<std::string> odd = {"abc", "", " 7", "1.5", "-", "99999999999", "0x10"};
  put("DBIndex", 90, extreme && r.Chance(5) ? "2147483645" : Setting(r, f, {"0", "0", "0", "1", "2"}, odd));
  put("Language", 90, Setting(r, f, {"1", "1", "1", "1", "0", "-1", "2"}, odd));
  put("RepeatCount", 80, Setting(r, f, {"2", "2", "0", "1", "3"}, odd));
  put("MaxPINErrors", 80, Setting(r, f, {"3", "3", "0", "1", "2"}, odd));
  put("Maratory", 60,
      Setting(r, f, {"0", "0", "0", "0", "500", "2000", "-800", "-3000"},
              extreme ? std::vector<std::string>{"-2147483648", "2147483647", "q"} : odd));
  for (const char* key : {"DefaultTO", "FirstPINTO", "EnterPINTO", "NumberTO"})
    put(key, 85, Setting(r, f, {"30", "30", "30", "10", "5", "45", "20"}, {"0", "-5", "abc", "", "1"}));
  if (f.Has("redirect")) {
    put("ExtRedirOnWrongPIN", 50, r.Pick(std::vector<std::string>{"0", "1", "1", "256"}));
    put("ExtRedirOnPinTO", 50, r.Pick(std::vector<std::string>{"0", "1", "1", "257"}));
    put("ExtRedirectionTO", 40,
        Setting(r, f, {"60", "10", "5", "30"}, extreme ? std::vector<std::string>{"2147483647", "x"} : odd));
  }
  put("AutoServ0", 15, Setting(r, f, {"0", "1"}, odd));
  put("AONIndex", 15, Setting(r, f, {"-1", "0", "3"}, odd));
  put("CallCategory", 10, Setting(r, f, {"1", "5"}, odd));
  put("ConOnDigit", 10, Setting(r, f, {"0", "1"}, odd));
  if (r.Chance(1)) put("VCSFileName", 100, "no such voices.vcs");
  // The keys in any order, as an operator may write them.
  for (std::size_t i = kv.size(); i > 1; --i)
    std::swap(kv[i - 1], kv[static_cast<std::size_t>(r.Range(0, static_cast<int>(i) - 1))]);
  std::string text;
  for (const auto& [k, v] : kv) text += (text.empty() ? "" : "|") + k + "=" + v;
  return text;
}

std::string CalleeLine(SoakRandom& r, const std::string& number) {
  const std::string ring = Seconds(r.Range(200, 25000));
  switch (r.Range(0, 19)) {
    case 0: return "callee " + number + " busy " + ring;
    case 1: return "callee " + number + " engaged";
    case 2: return "callee " + number + " noanswer";
    case 3: return "callee " + number + " nofreelines";
    case 4: return "callee " + number + " badnumber";
    case 5: return "callee " + number + " lineerror " + ring;
    case 6: return "callee " + number + " flaky " + std::to_string(r.Range(1, 3)) + " " + ring;
    case 7:
    case 8:
    case 9:
    case 10:
    case 11: return "callee " + number + " answers " + ring + " talk " + Seconds(r.Range(500, 240000));
    default: return "callee " + number + " answers " + ring;
  }
}

// A raw event as a faulty host sends it: to a foreign node, pairing legs
// the session does not know, or with a short record.
std::string RawEvent(SoakRandom& r, const std::string& name, int nodes) {
  const int32_t code = r.Pick(kLineEvents);
  const int a = r.Range(-1, nodes), b = r.Range(-1, nodes);
  switch (r.Range(0, 3)) {
    case 0: return "event " + name + " " + Hex(code) + " size=" + std::to_string(r.Range(4, 12));
    case 1: return "event " + name + " 0x1003000B " + std::to_string(a) + " " + std::to_string(b);
    case 2: return "event " + name + " 0x1003000C " + std::to_string(a) + " " + std::to_string(0x4000001);
    default: return "event " + name + " " + Hex(code) + " " + std::to_string(a) + " " + std::to_string(b);
  }
}

// The families added since the first soak draw from a stream of their own,
// so that a seed gives the calls of the other families as it did before.
SoakRandom SideStream(uint64_t seed, int index) {
  return SoakRandom(seed ^ 0xA24BAED4963EE407ull ^ (static_cast<uint64_t>(index) * 0x9FB21C651E98DF25ull));
}

// Sets a key of a "k=v|k=v" text, or adds it.
std::string WithKey(const std::string& text, const std::string& key, const std::string& value) {
  std::string out;
  bool set = false;
  std::size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    const std::size_t end = std::min(text.find('|', start), text.size());
    std::string item = text.substr(start, end - start);
    if (item.rfind(key + "=", 0) == 0) {
      item = key + "=" + value;
      set = true;
    }
    out += (out.empty() ? "" : "|") + item;
    start = end + 1;
  }
  if (!set) out += (out.empty() ? "" : "|") + key + "=" + value;
  return out;
}

// Host parameters at the edges of their range: the fix period, the warning
// time near 2^31, the answer time-outs.
void ExtremeHostParameters(SoakRandom& side, std::vector<std::string>& header) {
  const std::vector<std::string> edges = {"0", "1", "-1", "2147483647", "2147483000", "2147484", "-2147483648"};
  for (int id : {11, 12, 13, 14})
    if (side.Chance(15)) header.push_back("param " + std::to_string(id) + " " + side.Pick(edges));
}

// A session's time-outs at the edges of their range, in seconds.
std::string ExtremeTimeouts(SoakRandom& side, std::string params) {
  const std::vector<std::string> edges = {"0", "1", "2147483647", "2147484", "4294968", "86400"};
  for (const char* key : {"DefaultTO", "FirstPINTO", "EnterPINTO", "NumberTO"})
    if (side.Chance(6)) params = WithKey(params, key, side.Pick(edges));
  return params;
}

// Replies and events out of turn, at random moments of the call: the host
// fills in the ids when it sends them.
std::string OutOfTurnLine(SoakRandom& side, const std::string& name) {
  static const std::vector<std::string> replies = {
      "TarCreateMTRService", "TarCreateMTRService", "TarCreateMTRService", "TarCloseService", "TarCloseService",
      "TarOpenSession",      "TarOpenSession",      "TarCloseSession",     "TarStartService", "TarFixService",
      "TarAuthorize",        "TarGetAccountInfo",   "TarConvertNumber"};
  static const std::vector<std::string> how = {"repeat", "unasked", "other"};
  const int kind = side.Range(0, 9);
  if (kind < 6) return "reply " + name + " " + side.Pick(replies) + " " + side.Pick(how);
  if (kind < 9) return "makecall-done " + name + " " + side.Pick(how);
  return "redirect-event " + name + " " + side.Pick(std::vector<std::string>{"arrival", "arrival", "confirm", "list"});
}

}  // namespace

const std::vector<std::string>& SoakFaults::Known() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> v = kToday;
    v.insert(v.end(), kLater.begin(), kLater.end());
    return v;
  }();
  return all;
}

std::string SoakFaults::DefaultList() {
  std::string s;
  for (const auto& f : kToday) s += (s.empty() ? "" : ",") + f;
  return s;
}

SoakFaults SoakFaults::Parse(const std::string& list, std::string* problem) {
  SoakFaults f;
  std::string text = list == "default" || list.empty() ? DefaultList() : list;
  if (text == "all") {
    for (const auto& k : Known()) f.on.insert(k);
    return f;
  }
  if (text == "none") return f;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.empty()) continue;
    if (std::find(Known().begin(), Known().end(), item) == Known().end()) {
      if (problem) *problem = "unknown fault family " + item;
      continue;
    }
    f.on.insert(item);
  }
  return f;
}

SoakPlan GenerateSoakPlan(uint64_t seed, int firstCall, int calls, const SoakFaults& faults) {
  SoakRandom r(seed);
  SoakPlan plan;
  auto& h = plan.header;
  // The host's own parameters: fix period, warning time, answer time-outs.
  if (r.Chance(80)) h.push_back("param 11 " + r.Pick(std::vector<std::string>{"60", "30", "10", "90"}));
  if (r.Chance(80)) h.push_back("param 12 " + r.Pick(std::vector<std::string>{"30", "10", "5", "60"}));
  if (r.Chance(80)) h.push_back("param 13 " + std::to_string(r.Range(5, 60)));
  if (r.Chance(80)) h.push_back("param 14 " + std::to_string(r.Range(5, 60)));
  if (faults.Has("queue") && r.Chance(30)) h.push_back("queue-capacity " + std::to_string(r.Range(1, 6)));
  h.push_back("item-ms " + std::to_string(r.Pick(std::vector<int>{1000, 1000, 600, 1500})));
  if (faults.Has("redirect")) {
    h.push_back("redirect-target -1 0");
    if (r.Chance(70)) h.push_back("redirect-target 5 7 \"Default Scenario\"");
    if (r.Chance(40)) h.push_back("redirect-target 6 8 \"No Such Scenario\"");
  }
  // Accounts shared by several calls, from no money upwards.
  std::vector<std::string> pins;
  const int accounts = std::max(2, calls / 6);
  std::set<std::string> taken;
  for (int i = 0; i < accounts; ++i) {
    std::string pin;
    // 9 at both ends: no hexadecimal code or count in a log line looks like it.
    do pin = "9" + r.Digits(r.Range(4, 8), kPinDigits) + "9";
    while (taken.count(pin));
    taken.insert(pin);
    pins.push_back(pin);
    std::string line = "account " + pin + " " +
                       r.Pick(std::vector<std::string>{"0", "0.05", "0.50", "1.00", "3.00", "10.00", "100.00"});
    if (r.Chance(8)) line += " refuse " + r.Pick(std::vector<std::string>{"-2", "-3", "-7", "5"});
    if (r.Chance(10)) line += " wrong " + std::to_string(r.Range(1, 3));
    if (r.Chance(10)) line += " last 46370.5 1.25";
    h.push_back(line);
    plan.secrets.push_back(pin);
  }
  // Rates with and without fix periods; numbers under "79" have none.
  const std::vector<Rated> prefixes = {{"71", true}, {"72", true}, {"73", true}, {"74", true}, {"79", false}};
  if (faults.Has("extreme")) {
    SoakRandom side = SideStream(seed, -1);
    ExtremeHostParameters(side, h);
  }
  h.push_back("rate 71 0.60");
  h.push_back("rate 72 1.00 fix " + std::to_string(r.Pick(std::vector<int>{60, 30, 10})));
  h.push_back("rate 73 2.50 fix " + std::to_string(r.Pick(std::vector<int>{1, 5, 45})));
  h.push_back("rate 74 0.01 fix 120");
  if (r.Chance(30)) h.push_back("convert 74 8874 74");

  // The tariff service: quick, slow, late, gone.
  const bool tariffFaults = faults.Has("tariff");
  const int tariffKind = tariffFaults ? r.Range(0, 9) : 0;
  if (tariffKind <= 2) h.push_back("tariff sync");
  else if (tariffKind <= 6)
    h.push_back("tariff async " + std::to_string(r.Pick(std::vector<int>{10, 50, 300, 1500, 5000})));
  else if (tariffKind == 7) {
    h.push_back("tariff async 50");
    plan.faults.push_back("fault tariff-late " + std::to_string(r.Range(2, 150)));
  } else if (tariffKind == 8) {
    h.push_back("tariff async 50");
    if (r.Chance(20)) plan.faults.push_back("fault tariff-never");
  } else {
    h.push_back("tariff async 100");
  }
  h.push_back("processing-time " + std::to_string(r.Range(1, 40)));
  if (faults.Has("refuse") && r.Chance(35)) {
    const int n = r.Range(1, 2);
    for (int i = 0; i < n; ++i) {
      const int32_t code = r.Chance(60) ? r.Pick(kTariffRequests) : r.Pick(kHostCommands);
      plan.faults.push_back("fault refuse " + Hex(code));
    }
  }
  if (faults.Has("delay") && r.Chance(30))
    plan.faults.push_back("fault delay " + Hex(r.Chance(50) ? 0x20030006 : r.Pick(kTariffRequests)) + " " +
                          std::to_string(r.Pick(std::vector<int>{0, 1, 400, 3000, 15000})));
  // Tariff requests answered with a failed reply, the first time or every
  // time; with `delay` such a refusal can come after its call has moved on.
  if (faults.Has("fail")) {
    SoakRandom side = SideStream(seed, -2);
    if (side.Chance(35))
      plan.faults.push_back("fault fail " + Hex(side.Pick(kTariffRequests)) + " " +
                            std::to_string(side.Pick(std::vector<int>{-1, -5, -20})) + (side.Chance(50) ? " 1" : ""));
  }
  const int spreadMs = std::max(1000, calls * 1000);
  // Ends while something is outstanding: a create, an open or a close slow to
  // answer, closes the host refuses, and from some moment on every timer;
  // drawn from a stream of their own.
  if (faults.Has("ends")) {
    SoakRandom side = SideStream(seed, -3);
    if (side.Chance(60))
      plan.faults.push_back("fault delay " +
                            Hex(side.Pick(std::vector<int32_t>{0x2004001E, 0x20040002, 0x2004003C, 0x20040063})) + " " +
                            std::to_string(side.Range(300, 6000)));
    if (side.Chance(40))
      plan.faults.push_back("fault refuse " + Hex(side.Pick(std::vector<int32_t>{0x2004003C, 0x20040063})) + " " +
                            std::to_string(side.Range(1, 4)));
    if (side.Chance(25)) plan.faults.push_back("fault refuse 0x20020001 from " + Seconds(side.Range(0, spreadMs)));
  }
  if (faults.Has("tariff-stop") && r.Chance(10))
    plan.faults.push_back("fault tariff-stop " + Seconds(r.Range(0, spreadMs)));

  int64_t last = 0;
  for (int c = 0; c < calls; ++c) {
    SoakCall call;
    const int index = firstCall + c;
    call.name = "c" + std::to_string(index);
    const std::string& name = call.name;
    const std::string from = "4" + r.Digits(9, kNumberDigits);
    const int64_t t0 = r.Range(0, spreadMs);
    auto at = [&](int64_t ms, const std::string& line) {
      call.actions.push_back({ms, line});
      last = std::max(last, ms);
    };
    // The number to dial: unique to the call, so its called party is its own.
    auto number = [&] {
      std::string n = r.Pick(prefixes).prefix;
      for (int v = index, k = 0; k < 6; ++k, v /= 8) n += kNumberDigits[v % 8];
      n += r.Digits(3, kNumberDigits);
      call.setup.push_back(CalleeLine(r, n));
      return n;
    };
    SoakRandom side = SideStream(seed, index);
    std::string params = SessionParams(r, faults);
    if (faults.Has("extreme")) params = ExtremeTimeouts(side, params);
    at(t0, "call " + name + " from " + from + (params.empty() ? "" : " params \"" + params + "\""));

    const std::string& pin = r.Pick(pins);
    std::string typedPin;  // what the caller types as his PIN
    switch (r.Range(0, 19)) {
      case 0: typedPin = ""; break;                        // only "#"
      case 1: typedPin = pin + pin + pin + "0990"; break;  // too long
      case 2:
      case 3: typedPin = "9" + r.Digits(static_cast<int>(pin.size()) - 1, kPinDigits) + "9"; break;  // wrong
      default: typedPin = pin;
    }
    if (!typedPin.empty() && typedPin != pin) plan.secrets.push_back(typedPin);
    const std::string first = number();
    const int style = r.Range(0, 19);
    if (style < 12) {
      // Follows the prompts.
      at(t0, "after-prompt " + name + " none");
      at(t0, "after-prompt " + name + " press " + typedPin + "#");
      if (typedPin != pin) at(t0, "after-prompt " + name + " press " + pin + "#");
      at(t0, "after-prompt " + name + " press " + first + "#");
    } else if (style < 16) {
      // Types ahead: the PIN during the greeting, the number right after.
      at(t0 + r.Range(0, 1500), "press " + name + " " + typedPin + "#");
      if (typedPin != pin) at(t0 + r.Range(2000, 12000), "press " + name + " " + pin + "#");
      at(t0 + r.Range(2500, 15000), "press " + name + " " + first + "#");
    } else {
      // Presses things at any moment.
      const int n = r.Range(1, 5);
      for (int i = 0; i < n; ++i) {
        const int64_t when = t0 + r.Range(0, 60000);
        switch (r.Range(0, 4)) {
          case 0: at(when, "press " + name + " " + typedPin + "#"); break;
          case 1: at(when, "press " + name + " " + pin + "#"); break;
          case 2: at(when, "press " + name + " " + first + "#"); break;
          default: at(when, "press " + name + " " + r.Digits(r.Range(1, 3), "12345678*#0")); break;
        }
      }
    }
    // Keys at random moments: menu choices, "**", redial, a new number.
    const int extra = r.Range(0, 3);
    for (int i = 0; i < extra; ++i) {
      const int64_t when = t0 + r.Range(3000, 200000);
      switch (r.Range(0, 5)) {
        case 0: at(when, "press " + name + " **"); break;
        case 1: at(when, "press " + name + " 2"); break;
        case 2: at(when, "press " + name + " 1" + number() + "#"); break;
        case 3: at(when, "press " + name + " 0"); break;
        default: at(when, "press " + name + " " + r.Digits(r.Range(1, 4), "12345678*#")); break;
      }
    }
    if (faults.Has("host") && r.Chance(20)) {
      const int n = r.Range(1, 3);
      for (int i = 0; i < n; ++i) at(t0 + r.Range(0, 120000), RawEvent(r, name, 2 * calls + 2));
    }
    if (r.Chance(5))
      at(t0 + r.Range(0, 200000), "topup " + pin + " " + r.Pick(std::vector<std::string>{"0.50", "5.00"}));
    if (faults.Has("out-of-turn") && side.Chance(40)) {
      const int n = side.Range(1, 3);
      for (int i = 0; i < n; ++i) at(t0 + side.Range(1000, 150000), OutOfTurnLine(side, name));
    }
    if (faults.Has("ends") && side.Chance(40)) {
      // A hang-up or the host's close in the thick of the dialogue, where
      // requests are most often outstanding.
      const int64_t when = t0 + side.Range(1500, 45000);
      at(when, (side.Chance(75) ? "hangup " : "close ") + name);
    }
    // The end: a hang-up at any moment, the host closing, or a caller who
    // stays until every time-out has had its say.
    const int end = r.Range(0, 19);
    if (end < 15) at(t0 + r.Range(0, end < 5 ? 20000 : 300000), "hangup " + name);
    else if (end < 17) at(t0 + r.Range(0, 200000), "close " + name);
    else if (end < 19) {
      at(t0 + r.Range(0, 100000), "hangup " + name);
      at(t0 + r.Range(0, 100000), "close " + name);
    }
    at(t0 + 420000, "hangup " + name);  // nobody stays on the line for ever
    plan.calls.push_back(std::move(call));
  }
  // Long enough for every tariff wait and time-out after the last action;
  // or, now and then, the shutdown while calls still go on.
  plan.runMs = last + kSoakEndRoomMs + 7;
  plan.traceIds = faults.Has("out-of-turn");
  if (faults.Has("shutdown") && r.Chance(8)) {
    plan.shutdownMidCall = true;
    plan.runMs = r.Range(1000, spreadMs + 60000) + 3;
  }
  return plan;
}

std::string RenderSoakPlan(const SoakPlan& plan, const std::string& title) {
  std::ostringstream out;
  out << "# " << (title.empty() ? "soak calls" : title) << "\n";
  for (const auto& s : plan.secrets) out << "#soak secret " << s << "\n";
  if (plan.shutdownMidCall) out << "#soak shutdown\n";
  out << (plan.traceIds ? "trace on ids\n" : "trace on\n");
  for (const auto& l : plan.header) out << l << "\n";
  for (const auto& l : plan.faults) out << l << "\n";
  struct Timed {
    int64_t ms;
    std::size_t call, index;
    const std::string* line;
  };
  std::vector<Timed> timed;
  for (std::size_t c = 0; c < plan.calls.size(); ++c) {
    for (const auto& l : plan.calls[c].setup) out << l << "\n";
    for (std::size_t i = 0; i < plan.calls[c].actions.size(); ++i)
      timed.push_back({plan.calls[c].actions[i].ms, c, i, &plan.calls[c].actions[i].line});
  }
  std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.ms < b.ms; });
  int64_t at = -1;
  for (const auto& t : timed) {
    if (t.ms != at) out << "at " << Seconds(t.ms) << "\n";
    at = t.ms;
    out << *t.line << "\n";
  }
  out << "run " << Seconds(plan.runMs) << "\n";
  return out.str();
}

SoakPlan SoakPlanOfScript(const std::string& script) {
  SoakPlan plan;
  std::istringstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("#soak secret ", 0) == 0) plan.secrets.push_back(line.substr(13));
    else if (line == "#soak shutdown") plan.shutdownMidCall = true;
    else if (line == "trace on ids") plan.traceIds = true;
    else if (line.rfind("run ", 0) == 0) plan.runMs = static_cast<int64_t>(std::stod(line.substr(4)) * 1000.0 + 0.5);
    else if (line.rfind("fault ", 0) == 0) plan.faults.push_back(line);
  }
  return plan;
}

}  // namespace hs
