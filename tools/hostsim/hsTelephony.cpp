// The telephony model: callers and their keys, legs and what plays on them,
// timers, dialling out to the configured callees, and what the host does
// when a session ends or a line is reported to one that has ended.
#include "hsHost.h"

#include <algorithm>

#include "hsDecode.h"
#include "hsLineEvent.h"

namespace hs {

// Runs when a timer's step comes up on the agenda. A periodic timer is put back for its next
// firing, a one-shot one is erased, and only then is the event delivered.
void Host::FireTimer(int32_t id, Timer& timer) {
  std::lock_guard<HostLock> hold(fLock);
  timer.due.ms = -1;  // this firing has left the agenda
  Bytes r = Record(kTimerEventSize);
  SetU32(r.data(), kTimerEventId, static_cast<uint32_t>(id));
  // Copied out first: for a one-shot timer EraseTimer destroys the object that `timer` refers to,
  // and the delivery below still needs both values.
  const int32_t session = timer.session;
  SessionState* state = timer.state;
  if (timer.periodic) ScheduleTimer(timer, id);
  else EraseTimer(fTimers.find(id));
  if (state != nullptr) DeliverTo(state, session, evt::kTimer, std::move(r), false);
  else Deliver(session, evt::kTimer, std::move(r));
}

// Puts the timer's next firing on the agenda, counted from now. An interval of 0 becomes 1 ms, so
// a periodic timer always moves the clock on instead of firing again within the same millisecond.
void Host::ScheduleTimer(Timer& t, int32_t id) {
  const int64_t ms = fNow + std::max<uint32_t>(t.interval, 1);
  Step fire = Item(ms, t.session, Does::FireTimer, id);
  // The step keeps a bare pointer to the timer inside fTimers. Rehashing does not move map
  // elements, but erasing one leaves the pointer dangling, so a pending firing must be dropped
  // before its timer is erased.
  fire.what.timer = &t;
  t.due = Schedule(std::move(fire));
}

void Host::EndPlay(int32_t leg, uint64_t seq, uint8_t mode) {
  Node* node = FindNode(leg);
  // An end counts only for the play it was made for: if the leg has gone on to play 4, the end of
  // play 3 neither releases a waiting action nor reports anything.
  if (!node || node->playSeq != seq || node->released) return;
  // A caller who waited for the end of this prompt acts now.
  // One waiting action per prompt, in the order the script gave them.
  if (!node->out) {
    // The list is looked up by caller name until one is found, then its address stays on the leg.
    // An emptied list keeps its place in fPromptWaiters, so that address remains good.
    if (node->waiters == nullptr)
      if (auto it = fPromptWaiters.find(node->caller); it != fPromptWaiters.end()) node->waiters = &it->second;
    if (auto* waiting = node->waiters; waiting != nullptr && !waiting->empty()) {
      // Taken off the list before it runs: an action that adds another one for this caller could
      // otherwise move or free the very function being executed.
      auto action = std::move(waiting->front());
      waiting->erase(waiting->begin());
      action();
      node = FindNode(leg);  // the action may have changed the legs
      if (!node) return;
    }
  }
  // Only mode 1 reports the end to the session; with other modes the prompt just ends.
  if (mode == 1) Deliver(node->session, evt::kHeld, LineEvent(leg));
}

void Host::DropFiring(const Timer& t) {
  // A negative due time means that nothing is on the agenda, as while FireTimer is handling the
  // firing.
  if (t.due.ms >= 0) fAgenda.Drop(t.due);
}

// Removes a timer from the agenda, from its session's list and from fTimers, in that order. The
// iterator must point at an existing timer and is no longer valid afterwards.
void Host::EraseTimer(std::unordered_map<int32_t, Timer>::iterator t) {
  DropFiring(t->second);
  SessionState* state = t->second.state;
  if (state == nullptr)
    if (auto s = fSessions.find(t->second.session); s != fSessions.end()) state = &s->second;
  if (state != nullptr) {
    auto& own = state->timers;
    auto it = std::find(own.begin(), own.end(), t->first);
    // The last id fills the gap, so removal is cheap but the order is lost: taking 5 out of 5, 7,
    // 9 leaves 9, 7.
    if (it != own.end()) {
      *it = own.back();
      own.pop_back();
    }
  }
  fTimers.erase(t);
}

void Host::GiveBackRedirectedLegs(int32_t session) {
  // A receiving session that ends without having taken the call leaves its
  // leg to the sender, if that still waits for it.
  for (const auto& [rid, r] : fRedirects) {
    if (r.taken) continue;
    Node* n = FindNode(r.leg);
    auto from = fSessions.find(r.from);
    // The leg goes back only if the ending session still holds it and the sender is still open.
    if (n && n->session == session && from != fSessions.end() && from->second.open) n->session = r.from;
  }
}

// Closes the session's books once; a second call for the same session returns at the open check.
// Timers still running are reported to fChecks and erased.
void Host::SessionEnded(int32_t session) {
  auto it = fSessions.find(session);
  if (it == fSessions.end() || !it->second.open) return;
  // Cleared before the legs are given back, so this session cannot count as an open sender there.
  it->second.open = false;
  GiveBackRedirectedLegs(session);
  std::vector<int32_t> ids = std::move(it->second.timers);
  it->second.timers.clear();
  // The list's order depends on earlier removals; sorting makes the timers be reported by
  // ascending id.
  std::sort(ids.begin(), ids.end());
  for (int32_t id : ids) {
    auto t = fTimers.find(id);
    if (t == fTimers.end()) continue;
    fChecks.TimerLeftRunning(t->first, session, t->second);
    // The session's list is already emptied, so the timer is dropped and erased directly instead
    // of through EraseTimer, which would search that list.
    DropFiring(t->second);
    fTimers.erase(t);
  }
}

void Host::LegWithoutSession(int32_t code, const Bytes& record) {
  // A line seized for a session that has ended by the time it is reported
  // (the session gave up waiting for it): nobody can release it but the host.
  if (code != evt::kMakeCallDone || record.size() < kMcOutNode + 4) return;
  Node* n = FindNode(I32(record.data(), kMcOutNode));
  if (!n || !n->out || n->released) return;
  n->endedByHost = true;
  Note("out leg " + std::to_string(n->id) + " seized for session " + std::to_string(n->session) +
       ", which has ended: the host releases it");
}

// Gives null for an unknown id, whereas fNodes[id] would create an empty leg.
Host::Node* Host::FindNode(int32_t id) {
  auto it = fNodes.find(id);
  return it == fNodes.end() ? nullptr : &it->second;
}

// Opens a session and its caller's leg, then reports the call if one arrives. Returns the session
// number, or -1 when the plug-in refuses it.
int Host::OpenCall(const std::string& name, const std::string& from, const std::string& scenario,
                   const std::string& params, int32_t sessionNumber, bool arrives) {
  std::lock_guard<HostLock> hold(fLock);
  const int32_t number = sessionNumber ? sessionNumber : fNextSession++;
  // Keeps automatic numbers above any given one: with 5 next, a given 9 makes the next 10, while a
  // given 3 leaves it at 5.
  fNextSession = std::max(fNextSession, number + 1);
  // Session, name and leg are entered before the plug-in is called, so that requests it makes
  // through Callback while opening can find them.
  fSessions[number] = SessionState{number, name, scenario, 0, true, {}, {}, 0, from};
  if (arrives) ++fCallsArrived;
  fSessionByName[name] = number;
  const int32_t node = fNextNode++;
  fNodes[node] = Node{node, number, name};
  fCallNodeOf[name] = node;
  uint32_t handle = 0;
  int32_t err = 0;
  if (fTraceOn) Note("open session " + std::to_string(number) + " of \"" + scenario + "\" for " + name);
  // The script's texts are UTF-8; the plug-in reads Windows-1251.
  const int32_t r = (*fPlugin)->autoOpenSession(&handle, number, ToCp1251(scenario).c_str(), ToCp1251(params).c_str(),
                                                &Callback, &err);
  if (r != kOk) {
    // The entries stay after a refusal, marked as not open and the leg as never handed out.
    fSessions[number].open = false;
    fNodes[node].handedOut = false;
    Note("open failed: result " + std::to_string(r) + " error " + Hex(err));
    return -1;
  }
  fSessions[number].handle = handle;
  if (!arrives) {
    fNodes[node].handedOut = false;  // no call: the host gave the session no leg
    return number;
  }
  Bytes rec = Record(kCallDetectedSize);
  SetI32(rec.data(), kCdNode, node);
  PutText(rec.data(), kCdCaller, 65, ToCp1251(from));
  PutText(rec.data(), kCdSecond, 33, ToCp1251(from));
  Deliver(number, evt::kCallDetected, std::move(rec));
  return number;
}

// Schedules one key event per character. The session is the one holding the leg now, so keys
// already scheduled do not follow a later redirect.
void Host::Press(const std::string& name, const std::string& digits) {
  static const std::string table = "D1234567890*#ABC";
  std::lock_guard<HostLock> hold(fLock);
  auto n = fCallNodeOf.find(name);
  if (n == fCallNodeOf.end()) return;
  const int32_t node = n->second, session = fNodes[node].session;
  int64_t at = fNow;
  for (char c : digits) {
    // The key code is the position in the table: "5" gives 5, "0" gives 10, "*" 11 and "#" 12.
    // Lower-case letters count as upper-case.
    const auto code = table.find(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    // A character that is no key is skipped and takes no time: in "1-2" the 2 follows the 1 after
    // a single gap.
    if (code == std::string::npos) continue;
    Bytes rec = Record(kDigitSize);
    SetI32(rec.data(), kDgNode, node);
    SetI32(rec.data(), kDgCode, static_cast<int32_t>(code));
    SetI32(rec.data(), kDgKind, 1);
    Schedule(ItemOf(at, session, Does::Deliver, evt::kDigit, std::move(rec)));
    at += fConfig.digitGapMs;
  }
}

void Host::HangUp(const std::string& name) {
  std::lock_guard<HostLock> hold(fLock);
  auto n = fCallNodeOf.find(name);
  if (n == fCallNodeOf.end()) return;
  Node& node = fNodes[n->second];
  node.offLine = true;
  if (fTraceOn) Note(name + " hangs up");
  Deliver(node.session, evt::kOffLine, LineEvent(node.id));
}

void Host::SendEvent(const std::string& name, int32_t code, Bytes record) {
  std::lock_guard<HostLock> hold(fLock);
  auto s = fSessionByName.find(name);
  if (s == fSessionByName.end()) return;
  // The size is checked first because the session number is read out of the record; the tariff
  // side is updated before the record is moved into the delivery.
  if (code == tar::kCloseSessionReply && record.size() >= tar::kCloseSessionSize)
    fTariff.CloseOnItsOwn(I64(record.data(), tar::kSession));  // a raw one, refused or not, ends it too
  Deliver(s->second, code, std::move(record));
}

// Queues an action for the end of a prompt to this caller. EndPlay takes one per prompt, so two
// queued actions need two prompts to end.
void Host::AfterPrompt(const std::string& name, std::function<void()> action) {
  std::lock_guard<HostLock> hold(fLock);
  fPromptWaiters[name].push_back(std::move(action));
}

std::string Host::SessionInfo(const std::string& name) {
  std::lock_guard<HostLock> hold(fLock);
  auto it = fSessionByName.find(name);
  if (it == fSessionByName.end()) return {};
  char buf[4096];
  int32_t size = sizeof buf, err = 0;
  if ((*fPlugin)->autoGetSessionInfo(it->second, buf, &size, &err) != kOk) return {};
  return FromCp1251(buf);
}

std::string Host::ScenarioDefaults(const std::string& scenario) {
  char buf[4096];
  uint32_t size = sizeof buf;
  int32_t err = 0;
  if ((*fPlugin)->autoGetScenarioDefaults(ToCp1251(scenario).c_str(), buf, &size, &err) != kOk) return {};
  return FromCp1251(buf);
}

void Host::Show(const std::string& title, const std::string& text) {
  std::lock_guard<HostLock> hold(fLock);
  std::string block = ClockText(fConfig.startMs + fNow) + " " + title + ":\n";
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Either line-end character splits the text and empty pieces are dropped, so "\r\n" makes one
    // break and blank lines vanish.
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) block += "    " + text.substr(pos, end - pos) + "\n";
    pos = end + 1;
  }
  fShown.push_back(block);
}

void Host::CloseSession(const std::string& name) {
  std::lock_guard<HostLock> hold(fLock);
  auto s = fSessionByName.find(name);
  // Only asks the session to close; it counts as open until SessionEnded runs.
  if (s != fSessionByName.end()) Deliver(s->second, evt::kClose, {});
}

std::string Host::Words(const std::vector<uint16_t>& items) const {
  std::string out;
  for (uint16_t v : items) {
    auto it = fConfig.catalog.find(std::to_string(v));
    std::string w = it != fConfig.catalog.end() ? it->second : "<" + std::to_string(v) + ">";
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

// Plays the called party configured for the number, or the "*" entry if there is none. The result
// of the dial comes after 300 ms, and the events of a seized line follow from 400 ms on.
void Host::StartOutgoing(int32_t session, int32_t out, Bytes record) {
  const std::string number = Text(record.data(), kMcNumber, 69);
  Callee callee;
  Callee* configured = nullptr;
  if (auto c = fConfig.callees.find(number); c != fConfig.callees.end()) configured = &c->second;
  else if (auto any = fConfig.callees.find("*"); any != fConfig.callees.end()) configured = &any->second;
  // A copy, so that the kind can be changed for this dial alone; the count of failures is lowered
  // in the configuration itself.
  if (configured) callee = *configured;
  if (callee.kind == Callee::Flaky) {
    // With failures at 2, the first two dials fail and the third is answered. Numbers that fall to
    // the "*" entry share one count.
    if (configured->failures > 0) {
      --configured->failures;
      callee.kind = Callee::LineError;  // reported as an unexpected line-selection error below
      SetI32(record.data(), kMcResult, 1);
      SetI32(record.data(), kMcError, 0x4000099);
      SetI32(record.data(), kMcOutNode, -1);
      fNodes[out].handedOut = false;
      fNodes[out].dialled = Callee::LineError;
      Note("dial " + number + ": line selection fails");
      RememberWhenDelivered(300, session, evt::kMakeCallDone, record);
      DeliverLater(300, session, evt::kMakeCallDone, std::move(record));
      return;
    }
    callee.kind = Callee::Answers;
  }
  if (fTraceOn) Note("dial " + number);
  fNodes[out].dialled = static_cast<int8_t>(callee.kind);
  int32_t failure = 0;
  if (callee.kind == Callee::NoFreeLines) failure = kErrNoFreeLines;
  if (callee.kind == Callee::BadNumber) failure = kErrBadNumber;
  // Engaged fails in the dial's result and gives no leg, while Busy seizes the line and reports
  // busy after the ring time.
  if (callee.kind == Callee::Engaged) failure = kErrBusy;
  SetI32(record.data(), kMcResult, failure ? 1 : 0);
  SetI32(record.data(), kMcError, failure);
  SetI32(record.data(), kMcOutNode, failure ? -1 : out);
  if (failure) fNodes[out].handedOut = false;
  // Has to come before the next line, which moves the record away.
  RememberWhenDelivered(300, session, evt::kMakeCallDone, record);
  DeliverLater(300, session, evt::kMakeCallDone, std::move(record));
  if (failure) return;
  DeliverLater(400, session, evt::kDialing, LineEvent(out));
  switch (callee.kind) {
    case Callee::Answers:
      DeliverLater(400 + callee.ringMs, session, evt::kAnswer, LineEvent(out));
      // A negative talk time means the called party never hangs up. With ringMs 2000 and talkMs
      // 5000 the answer comes at 2400 ms and the hang-up at 7400 ms.
      if (callee.talkMs >= 0) {
        Schedule(fNow + 400 + callee.ringMs + callee.talkMs, session, [this, out, session]() {
          // The leg is looked up again when the step runs, since it may have been released or
          // removed in the meantime.
          Node* n = FindNode(out);
          if (!n || n->released) return;
          Deliver(session, evt::kOffLine, LineEvent(out));
        });
      }
      break;
    case Callee::Busy: DeliverLater(400 + callee.ringMs, session, evt::kBusy, LineEvent(out)); break;
    case Callee::LineError:
      DeliverLater(400 + callee.ringMs, session, evt::kNodeError, LineEvent(out, 0x4000001));
      break;
    // It rings until the plug-in gives up.
    case Callee::NoAnswer: break;
    // Answered by the MakeCall result above, or turned into one of the others.
    case Callee::Engaged:
    case Callee::NoFreeLines:
    case Callee::BadNumber:
    case Callee::Flaky: break;
  }
}

}  // namespace hs
