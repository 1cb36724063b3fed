#include "hsSoakCheck.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace hs {

namespace {

// The trace holds UTF-8, whatever the execution character set.
#define UTF8(s) std::string(reinterpret_cast<const char*>(u8##s))

constexpr int32_t kTarOpen = 0x20040002, kTarCloseSession = 0x20040063, kTarCreateService = 0x2004001E,
                  kTarCloseService = 0x2004003C, kMakeCall = 0x20030006, kRelease = 0x20030001,
                  kDisconnect = 0x20030005, kHold = 0x20030003, kSetTimer = 0x20020001, kKillTimer = 0x20020002,
                  kTimerEvent = 0x10020001, kMakeCallDone = 0x1003000D, kDigitEvent = 0x10030002, kLog = 0x20010003,
                  kClosed = 0x20010001;
constexpr int32_t kReply = 0x10000000;
constexpr int64_t kDialWaitMs = 10000;  // how long the scenario waits for a MakeCall to complete

const std::map<int32_t, std::string>& TariffNames() {
  static const std::map<int32_t, std::string> names = {
      {0x20040002, "TarOpenSession"},   {0x20040014, "TarAuthorize"},        {0x20040015, "TarGetAccountInfo"},
      {0x20040019, "TarConvertNumber"}, {0x2004001E, "TarCreateMTRService"}, {0x20040028, "TarStartService"},
      {0x20040032, "TarFixService"},    {0x2004003C, "TarCloseService"},     {0x20040063, "TarCloseSession"}};
  return names;
}

// The states whose digits the caller types as his PIN, and those in which
// digits wait for the PIN state that follows.
bool PinState(const std::string& s) { return s == UTF8("Ожидание ПИН") || s == UTF8("Ввод ПИН"); }
bool WaitingState(const std::string& s) { return s == UTF8("Открытие ПИН") || s == UTF8("Вызов удержан"); }

int64_t ClockMs(const std::string& t) {
  // HH:MM:SS.mmm from 10:00, the host's start of day.
  if (t.size() < 12) return -1;
  const int64_t h = std::atoi(t.substr(0, 2).c_str()), m = std::atoi(t.substr(3, 2).c_str()),
                s = std::atoi(t.substr(6, 2).c_str()), ms = std::atoi(t.substr(9, 3).c_str());
  return ((h * 60 + m) * 60 + s) * 1000 + ms - 10 * 3600 * 1000;
}

int32_t HexAt(const std::string& s, std::size_t pos) {
  return static_cast<int32_t>(std::strtoul(s.c_str() + pos, nullptr, 16));
}

// The number after `key` in `s`, or `fallback`.
long long NumberAfter(const std::string& s, const std::string& key, long long fallback = -1) {
  const auto p = s.find(key);
  if (p == std::string::npos) return fallback;
  const char* start = s.c_str() + p + key.size();
  char* end = nullptr;
  const long long v = std::strtoll(start, &end, 10);
  return end == start ? fallback : v;
}

struct Digit {
  std::string state;  // the session's state when the digit arrived
  std::size_t next;   // index of the next state change after it
};

struct Instance {
  int32_t number = 0;
  std::string caller;
  bool failedOpen = false;
  bool heard = false;  // an event reached it: the host's open succeeded
  int64_t closedAt = -1;
  std::string state;
  std::vector<std::string> states;  // every state change in order
  std::vector<Digit> digits;
  std::set<long long> tarLearnt;
  std::map<long long, int> tarCloses;
  int unknownCloses = 0;
  int openServices = 0;
  std::set<long long> services;  // open, by id, where the trace names them (`trace on ids`)
  // Services whose close the host refused: the plug-in sends such a close
  // again, so a later try of it, refused or taken, closes nothing new.
  std::set<long long> refusedCloses;
  // Where the trace names no service: the tries of the refused close under way
  // (the plug-in tries one close at most four times), 0 when none is.
  int refusedTries = 0;
  std::string pendingRefusal;  // a refused tariff request whose outcome the log has not named yet
  std::vector<std::string> logs;
  std::vector<int64_t> makeCalls;  // when each pending MakeCall was sent
  int completions = 0;             // MakeCall completions it was given
  int32_t fixPeriod = 60;
  long long lastFix = 0;
  int64_t lastFixMs = -1;  // the connection or the last TarFixService, on the clock
};

struct Leg {
  int32_t session;
  std::string number;
  bool released = false;
};

struct Timer {
  std::size_t instance;
  bool periodic;
  int64_t dueAt;          // a one-shot timer's firing, on the clock
  int64_t killedAt = -1;  // its first KillTimer, on the clock; -1 none
  int64_t firedAt = -1;
};

}  // namespace

std::vector<SoakFinding> CheckSoakRun(const std::string& script, const SoakPlan& plan, const ScriptResult& result) {
  std::vector<SoakFinding> found;
  auto report = [&](const char* invariant, const std::string& detail) { found.push_back({invariant, detail}); };

  // Which faults make a check meaningless (a host that refuses to release
  // cannot be blamed on the plug-in).
  std::set<int32_t> refused;
  {
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream w(line);
      std::string k, a, b;
      w >> k >> a >> b;
      if (k == "fault" && a == "refuse") refused.insert(static_cast<int32_t>(std::strtoul(b.c_str(), nullptr, 0)));
    }
  }
  const bool releasesRefused = refused.count(kRelease) || refused.count(kDisconnect);
  // A host that will not part two legs keeps them joined after the talk.
  const bool partingRefused = releasesRefused || refused.count(kHold) != 0;
  const bool killsRefused = refused.count(kKillTimer) != 0;
  const bool logsRefused = refused.count(kLog) != 0;

  std::vector<Instance> instances;
  std::map<int32_t, std::size_t> current;  // session number -> its latest instance
  std::map<int32_t, Leg> legs;
  std::map<int32_t, Timer> timers;
  int32_t nextTimer = 1;
  // The legs the plug-in was given: by a MakeCall answered at once (the
  // host's note comes just before the command) or by its completion.
  int32_t atOnceLeg = -1;
  std::string atOnceNumber;
  std::map<int32_t, std::string> dialling;  // session -> the number of its last MakeCall

  // The service a request or reply names, when the trace names it: opened
  // and closed by id, so a close naming another service is told apart.
  constexpr long long kUnnamed = LLONG_MIN;
  auto serviceIn = [&](const std::string& t) { return NumberAfter(t, " service=", kUnnamed); };
  auto openService = [&](Instance& i, long long id) {
    if (id != kUnnamed) i.services.insert(id);
    else ++i.openServices;
  };
  auto closeService = [&](Instance& i, long long id, const std::string& who) {
    if (id != kUnnamed || (i.openServices == 0 && !i.services.empty())) {
      if (id == kUnnamed) id = *i.services.begin();  // a refused close names none: the oldest
      if (!i.services.erase(id))
        report(inv::kServiceOnce, who + " closed service " + std::to_string(id) + ", which it has not open");
      return;
    }
    if (i.openServices == 0) report(inv::kServiceOnce, who + " closed a service it has not open");
    else --i.openServices;
  };
  // An event the host sent out of turn (its note comes just before it):
  // nothing it names was opened or given by the host.
  int32_t outOfTurnTo = -1;
  auto instanceOf = [&](int32_t number) -> Instance* {
    auto it = current.find(number);
    return it == current.end() ? nullptr : &instances[it->second];
  };
  auto open = [&](int32_t number, const std::string& caller) {
    Instance i;
    i.number = number;
    i.caller = caller;
    current[number] = instances.size();
    instances.push_back(std::move(i));
  };

  // The trace: every event and command in the order the host saw them.
  std::istringstream out(result.output);
  std::string line;
  bool inTrace = false;
  while (std::getline(out, line)) {
    if (line == "Trace:") {
      inTrace = true;
      continue;
    }
    if (!inTrace) continue;
    if (line.size() < 16 || line[0] != ' ') {
      inTrace = false;
      continue;
    }
    const int64_t ms = ClockMs(line.substr(2, 12));
    const std::string t = line.substr(15);
    auto sessionAfter = [&](const std::string& key) { return static_cast<int32_t>(NumberAfter(t, key, 0)); };
    const int32_t outOfTurn = outOfTurnTo;
    outOfTurnTo = -1;
    // A note that ends in what was missing sent nothing ("no reply to repeat").
    const bool sentNothing =
        t.find(": no ") != std::string::npos || t.find(": a MakeCall is outstanding") != std::string::npos;
    if (t.rfind("out of turn to session ", 0) == 0 && !sentNothing) {
      outOfTurnTo = sessionAfter("out of turn to session ");
      // The tariff service's own close of a session: as if the session had closed it.
      Instance* i = instanceOf(outOfTurnTo);
      if (i && t.find(", closed by the tariff service") != std::string::npos)
        ++i->tarCloses[NumberAfter(t, "tariff session=")];
    } else if (t.rfind("open session ", 0) == 0) {
      const auto forPos = t.rfind(" for ");
      open(sessionAfter("open session "), forPos == std::string::npos ? "" : t.substr(forPos + 5));
    } else if (t.rfind("redirect: open session ", 0) == 0) {
      open(sessionAfter("redirect: open session "), "redirected call");
    } else if (t.rfind("open failed", 0) == 0) {
      if (!instances.empty()) instances.back().failedOpen = true;
    } else if (t.rfind("dial ", 0) == 0) {
      const auto at = t.find(": answered at once with node ");
      if (at != std::string::npos) {
        atOnceNumber = t.substr(5, at - 5);
        atOnceLeg = static_cast<int32_t>(NumberAfter(t, "with node "));
      }
    } else if (t.rfind("refuse command 0x", 0) == 0) {
      const int32_t code = HexAt(t, 15);
      Instance* i = instanceOf(sessionAfter("of session "));
      if (!i) continue;
      if (code == kTarCloseSession) ++i->unknownCloses;
      if (code == kTarCloseService) {
        const long long service = serviceIn(t);
        constexpr int kMostTries = 4;
        const bool again = service != kUnnamed ? i->refusedCloses.count(service) != 0
                                               : i->refusedTries > 0 && i->refusedTries < kMostTries;
        if (again) {
          // The last try refused: the close is given up (its NotDelivered line),
          // and the next close is another service's.
          if (service == kUnnamed && ++i->refusedTries >= kMostTries) i->refusedTries = 0;
        } else {
          closeService(*i, service, "session " + std::to_string(i->number));
          if (service != kUnnamed) i->refusedCloses.insert(service);
          else i->refusedTries = 1;
        }
      }
      auto name = TariffNames().find(code);
      if (name != TariffNames().end()) i->pendingRefusal = name->second;
    } else if (t.rfind("command 0x", 0) == 0) {
      const int32_t code = HexAt(t, 8);
      const int32_t number = sessionAfter("of session ");
      Instance* i = instanceOf(number);
      const auto arrow = t.rfind(" -> ");
      const int r = arrow == std::string::npos ? -1 : std::atoi(t.c_str() + arrow + 4);
      if (!i) continue;
      if (i->closedAt >= 0)
        report(inv::kNothingAfterEnd, "session " + std::to_string(number) + " (" + i->caller + ") sent command " +
                                          t.substr(8, 10) + " after it had ended");
      // The closing report is the end; the host notes it just before.
      if (code == kClosed) i->closedAt = ms;
      const long long tarId = NumberAfter(t, "tariff session=");
      const bool tarOk = t.find("result=0 failed=0") != std::string::npos;
      if (code == kTarOpen && r == 0 && tarOk && tarId >= 0) i->tarLearnt.insert(tarId);
      const long long service = serviceIn(t);
      if (code == kTarCreateService && r == 0 && tarOk) openService(*i, service);
      if (code == kTarCloseSession) {
        if (tarId >= 0) ++i->tarCloses[tarId];
        else ++i->unknownCloses;
      }
      if (code == kTarCloseService) {
        if (service != kUnnamed ? i->refusedCloses.erase(service) != 0 : i->refusedTries > 0) {
          i->refusedTries = 0;  // a refused close delivered at last
        } else if (service == kUnnamed && i->openServices == 0 && i->services.empty())
          report(inv::kServiceOnce, "session " + std::to_string(number) + " (" + i->caller +
                                        ") sent TarCloseService with no service open");
        else closeService(*i, service, "session " + std::to_string(number) + " (" + i->caller + ")");
      }
      if (code == kMakeCall) {
        const auto q = t.find("number=\"");
        dialling[number] = q == std::string::npos ? std::string() : t.substr(q + 8, t.find('"', q + 8) - q - 8);
        if (atOnceLeg >= 0) legs[atOnceLeg] = Leg{number, atOnceNumber};
        atOnceLeg = -1;
        if (r == 2) i->makeCalls.push_back(ms);
      }
      if (code == kRelease) {
        auto leg = legs.find(static_cast<int32_t>(NumberAfter(t, "Release node=")));
        if (leg != legs.end()) leg->second.released = true;
      }
      if (code == kSetTimer && r == 0)
        timers[nextTimer++] =
            Timer{current[number], t.find(" periodic ") != std::string::npos, ms + NumberAfter(t, "interval=")};
      if (code == kKillTimer) {
        auto timer = timers.find(static_cast<int32_t>(NumberAfter(t, "KillTimer id=")));
        if (timer != timers.end() && timer->second.killedAt < 0) timer->second.killedAt = ms;
      }
      if (code == kLog) {
        const auto q = t.find("WriteLog \"");
        const std::string text = q == std::string::npos || arrow == std::string::npos || arrow < q + 10
                                     ? std::string()
                                     : t.substr(q + 10, arrow - q - 11);
        i->logs.push_back(text);
        const auto sc = text.find("StateChange(State=\"");
        if (sc != std::string::npos) {
          const auto end = text.find('"', sc + 19);
          i->state = text.substr(sc + 19, end == std::string::npos ? std::string::npos : end - sc - 19);
          i->states.push_back(i->state);
        }
        if (!i->pendingRefusal.empty() && text.find(i->pendingRefusal) != std::string::npos) {
          const auto nameAt = text.find(i->pendingRefusal);
          if (text.find("->OK", nameAt) != std::string::npos)
            report(inv::kRefusalIsFailure, "session " + std::to_string(number) + " (" + i->caller + ") logged \"" +
                                               text.substr(nameAt) + "\" for a request the host refused");
          i->pendingRefusal.clear();
        }
        // Periodic billing: each TarFixService a whole fix period (on the
        // clock, give or take the one-second tick) after the connection or
        // the fix before; the seconds fixed never go back.
        if (text.find("TarCreateMTRService(") != std::string::npos && text.find(")->OK") != std::string::npos) {
          i->fixPeriod = std::max<int32_t>(30, static_cast<int32_t>(NumberAfter(text, "FixPeriod=", 60)));
          i->lastFix = 0;
          i->lastFixMs = -1;
        }
        if ((text.find("Out node()->Answer") != std::string::npos ||
             text.find("TarStartService(") != std::string::npos) &&
            i->lastFixMs < 0)
          i->lastFixMs = ms;
        if (text.find("TarFixService(ActualDur=") != std::string::npos) {
          const long long n = NumberAfter(text, "TarFixService(ActualDur=");
          if (n < i->lastFix || (i->lastFixMs >= 0 && ms - i->lastFixMs < 1000LL * i->fixPeriod - 1000))
            report(inv::kFixPeriod, "session " + std::to_string(number) + " (" + i->caller + ") fixed " +
                                        std::to_string(n) + " s " + std::to_string(ms - i->lastFixMs) +
                                        " ms after the fix before (" + std::to_string(i->lastFix) +
                                        " s) with a fix period of " + std::to_string(i->fixPeriod) + " s");
          i->lastFix = n;
          i->lastFixMs = ms;
        }
        // A close during the talk is one of the call before, tried again
        // after the host refused it: this call's billing goes on.
        if (text.find("TarCloseService(Amount=") != std::string::npos && i->state != UTF8("Разговор")) {
          const long long n = NumberAfter(text, "TarCloseService(Amount=");
          if (n < i->lastFix)
            report(inv::kFixPeriod, "session " + std::to_string(number) + " (" + i->caller + ") billed " +
                                        std::to_string(n) + " s after fixing " + std::to_string(i->lastFix) + " s");
          i->lastFix = 0;
          i->lastFixMs = -1;
        }
      }
    } else if (t.rfind("event 0x", 0) == 0) {
      const int32_t code = HexAt(t, 6);
      const int32_t number = sessionAfter("to session ");
      Instance* i = instanceOf(number);
      if (!i) continue;
      i->heard = true;
      const long long tarId = NumberAfter(t, "tariff session=");
      const bool tarOk = t.find("result=0 failed=0") != std::string::npos;
      const bool injected = outOfTurn == number;
      if (code == kTarOpen - kReply && tarOk && tarId >= 0 && !injected) i->tarLearnt.insert(tarId);
      if (code == kTarCreateService - kReply && tarOk && !injected) openService(*i, serviceIn(t));
      if (code == kMakeCallDone) {
        const int32_t leg = static_cast<int32_t>(NumberAfter(t, " out="));
        // A leg sent again out of turn is the one the host gave before; a
        // new one the host seized unasked is the session's to give back.
        if (!injected) ++i->completions;
        if (leg >= 0 && (!injected || !legs.count(leg))) legs[leg] = Leg{number, dialling[number]};
      }
      if (code == kTimerEvent) {
        auto timer = timers.find(static_cast<int32_t>(NumberAfter(t, "timer id=")));
        if (timer != timers.end() && timer->second.firedAt < 0) timer->second.firedAt = ms;
      }
      if (code == kDigitEvent && t.find(" kind=1") != std::string::npos && !i->state.empty() &&
          i->state != UTF8("Блокировка цифр") && i->state != UTF8("Вызов"))
        i->digits.push_back({i->state, i->states.size()});
    }
  }

  const bool shutdown = plan.shutdownMidCall;
  // A session may wait, as its settings say, for a time-out that falls after
  // the end of the run (a time-out setting of 2147483647 ms, say).
  std::set<std::size_t> waitsPastTheEnd;
  for (const auto& [id, timer] : timers)
    if (!timer.periodic && timer.dueAt >= plan.runMs && (timer.killedAt < 0 || timer.killedAt >= plan.runMs) &&
        (timer.firedAt < 0 || timer.firedAt >= plan.runMs))
      waitsPastTheEnd.insert(timer.instance);
  for (std::size_t index = 0; index < instances.size(); ++index) {
    const Instance& i = instances[index];
    if (i.failedOpen || !i.heard) continue;
    const std::string who = "session " + std::to_string(i.number) + " (" + i.caller + ")";
    const bool ended = i.closedAt >= 0 && i.closedAt < plan.runMs;
    if (!shutdown && !ended && !waitsPastTheEnd.count(index))
      report(inv::kSessionEnds, who + " was still open at the shutdown");
    for (const auto& [id, n] : i.tarCloses) {
      if (!i.tarLearnt.count(id))
        report(inv::kTariffCloseOfUnopened, who + " closed tariff session " + std::to_string(id) + " it never opened");
      else if (n > 1)
        report(inv::kTariffSessionOnce,
               who + " closed tariff session " + std::to_string(id) + " " + std::to_string(n) + " times");
    }
    if (!shutdown && ended) {
      int unclosed = 0;
      for (long long id : i.tarLearnt)
        if (!i.tarCloses.count(id)) ++unclosed;
      if (unclosed > i.unknownCloses)
        report(inv::kTariffSessionOnce,
               who + " ended with " + std::to_string(unclosed - i.unknownCloses) + " tariff session(s) never closed");
      if (i.openServices > 0 || !i.services.empty())
        report(inv::kServiceOnce, who + " ended with a service never closed");
    }
    // The PIN: in the digits the log lists, a secret typed where it is
    // taken as a PIN must be masked.
    if (logsRefused) continue;
    for (const auto& text : i.logs) {
      for (const auto& secret : plan.secrets) {
        const auto at = text.find(secret);
        if (at == std::string::npos) continue;
        if (text.find("Number=") != std::string::npos || text.find("number=") != std::string::npos) continue;
        // A setting's line quotes the host's parameter text, and is written
        // as the session starts, before any key: a PIN-like value there is
        // the host's (RepeatCount="99999999999"), not one typed.
        if (text.find("] Setting(") != std::string::npos) continue;
        const auto dtmf = text.find("DTMF=\"");
        if (dtmf == std::string::npos) {
          // Elsewhere a PIN stands as a digit string of its own.
          auto digit = [&](std::size_t k) {
            return k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]));
          };
          if (!(at > 0 && digit(at - 1)) && !digit(at + secret.size()))
            report(inv::kPinHidden, who + " logged a PIN in clear: " + text);
          continue;
        }
        const std::string digits = text.substr(dtmf + 6, text.find('"', dtmf + 6) - dtmf - 6);
        if (digits.size() != i.digits.size()) continue;  // cannot line the digits up with their states
        for (auto p = digits.find(secret); p != std::string::npos; p = digits.find(secret, p + 1)) {
          bool asPin = true;
          for (std::size_t k = p; k < p + secret.size() && asPin; ++k) {
            const Digit& d = i.digits[k];
            // A digit typed ahead counts as a PIN digit when the state the
            // session goes to next takes the PIN.
            asPin =
                PinState(d.state) || (WaitingState(d.state) && d.next < i.states.size() && PinState(i.states[d.next]));
          }
          if (asPin) report(inv::kPinHidden, who + " logged PIN digits in clear: " + text);
        }
      }
    }
  }
  if (!shutdown && !releasesRefused)
    for (const auto& [id, leg] : legs)
      if (!leg.released)
        report(inv::kOutLegReleased, "out leg " + std::to_string(id) + " to " + leg.number + " of session " +
                                         std::to_string(leg.session) + " was never released");
  if (!killsRefused)
    for (const auto& [id, timer] : timers) {
      const Instance& i = instances[timer.instance];
      if (i.closedAt < 0 || timer.killedAt >= 0) continue;
      if (!timer.periodic && timer.firedAt >= 0 && timer.firedAt <= i.closedAt) continue;
      report(inv::kTimerEnded, "timer " + std::to_string(id) + (timer.periodic ? " (periodic)" : "") + " of session " +
                                   std::to_string(i.number) + " (" + i.caller +
                                   ") was neither killed nor fired when it ended");
    }

  // What the run itself reported.
  const bool repliesLost = std::any_of(plan.faults.begin(), plan.faults.end(), [](const std::string& fault) {
    return fault.find("tariff-late") != std::string::npos || fault.find("tariff-never") != std::string::npos ||
           fault.find("tariff-stop") != std::string::npos ||
           fault.find("fail 0x2004001E") != std::string::npos;  // granted there, a failure to the plug-in
  });
  for (const auto& f : result.failures) {
    if (f.find("closed 0 times") != std::string::npos) {
      // Every service the tariff service granted is closed, whether the
      // plug-in learnt of it or not; but for one whose close the log gives up
      // (NotDelivered), a shutdown that stops the run, and replies that come
      // later than any wait or never.
      if (f.rfind("billing: service ", 0) != 0) continue;  // a tariff session: the trace says whether it was learnt
      const std::string id = std::to_string(NumberAfter(f, "billing: service "));
      const bool givenUp = result.output.find("TarCloseService(svcID=" + id + ",Amount=") != std::string::npos;
      if (givenUp || shutdown || repliesLost) continue;
      report(inv::kServiceOnce, f);
      continue;
    }
    // The host's own leak check, where the host refused the kill or the release.
    if (killsRefused && f.rfind("leak: timer ", 0) == 0) continue;
    if (releasesRefused && f.rfind("leak: ", 0) == 0 && f.find(" leg ") != std::string::npos) continue;
    if (partingRefused &&
        (f.find(" billed only ") != std::string::npos || f.find(" with no service open") != std::string::npos))
      continue;
    // The shutdown stops the host before a pending MakeCall completes: a leg
    // the plug-in was never given is the host's to drop.
    if (shutdown && f.rfind("leak: out leg ", 0) == 0 && !legs.count(static_cast<int32_t>(NumberAfter(f, "out leg "))))
      continue;
    // A completion later than the plug-in's dial wait finds its session gone:
    // excused when every MakeCall left unanswered at the end had waited it out.
    if (f.rfind("leak: out leg ", 0) == 0 && !legs.count(static_cast<int32_t>(NumberAfter(f, "out leg ")))) {
      const int32_t number = static_cast<int32_t>(NumberAfter(f, " of session "));
      const Instance* owner = nullptr;
      for (const auto& i : instances)
        if (i.number == number && i.closedAt >= 0) owner = &i;
      if (owner && static_cast<int>(owner->makeCalls.size()) > owner->completions) {
        bool waitedOut = true;
        for (std::size_t k = static_cast<std::size_t>(owner->completions); k < owner->makeCalls.size(); ++k)
          waitedOut &= owner->closedAt - owner->makeCalls[k] >= kDialWaitMs;
        if (waitedOut) continue;
      }
    }
    if (f.find("billing: service") == 0 && f.find(" closed ") != std::string::npos) report(inv::kServiceOnce, f);
    else if (f.find("billing: tariff session") == 0) report(inv::kTariffSessionOnce, f);
    else if (f.find("below zero") != std::string::npos) report(inv::kBalance, f);
    else if (f.find("but its legs were connected") != std::string::npos) report(inv::kBilledWithinConnected, f);
    else if (f.find(" billed only ") != std::string::npos) report(inv::kBilledCoversConnected, f);
    else if (f.find(" with no service open") != std::string::npos) report(inv::kTalkHasService, f);
    else report(inv::kHostCheck, f);
  }
  return found;
}

}  // namespace hs
