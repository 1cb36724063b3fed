// The host's replies and events out of turn: what a host sends that
// repeats a reply after a time-out of its own or misroutes one.
#include "hsHost.h"

namespace hs {

namespace {

bool Succeeded(const Bytes* r, std::size_t need) {
  return r && r->size() >= need && r->size() >= tar::kFailed + 4 && I32(r->data(), tar::kResult) == 0 &&
         I32(r->data(), tar::kFailed) == 0;
}

// Ids that the tariff service never gives out lie far above what it does.
constexpr uint32_t kStrayRedirectIds = 0x40000000;

}  // namespace

void Host::RememberReply(int32_t session, int32_t code, const Bytes& record) { fLastReplies[session][code] = record; }

void Host::RememberWhenDelivered(int64_t afterMs, int32_t session, int32_t code, const Bytes& record) {
  if (!fConfig.keepReplies) return;
  // A repeat is of a reply the session has had: one still on its way is not repeated early.
  auto remember = [this, session, code, record] {
    RememberReply(session, code, record);
    if (code == evt::kMakeCallDone && fMakeCallsOutstanding[session] > 0) --fMakeCallsOutstanding[session];
  };
  if (afterMs == 0) remember();
  else Schedule(fNow + afterMs, session, remember);
}

const Bytes* Host::LastReply(int32_t session, int32_t code) const {
  auto s = fLastReplies.find(session);
  if (s == fLastReplies.end()) return nullptr;
  auto r = s->second.find(code);
  return r == s->second.end() ? nullptr : &r->second;
}

int32_t Host::CurrentOutLeg(int32_t session) const {
  int32_t leg = -1;
  for (const auto& [id, n] : fNodes)
    if (n.out && n.session == session && n.handedOut && !n.released && id > leg) leg = id;
  return leg;
}

void Host::SendReply(const std::string& name, int32_t request, OutOfTurn how) {
  std::lock_guard<HostLock> hold(fLock);
  const TariffReplyKind* kind = TariffReplyKindOf(request);
  auto s = fSessionByName.find(name);
  if (!kind || s == fSessionByName.end()) return;
  const int32_t session = s->second, code = request - tar::kReplyOffset;
  const std::string to =
      "out of turn to session " + std::to_string(session) + ": " + kind->name + " reply " + OutOfTurnName(how);
  const Bytes* last = LastReply(session, code);
  // The session's own ids: those of the replies that opened its tariff
  // session and its service.
  const Bytes* opened = LastReply(session, tar::kOpenSession - tar::kReplyOffset);
  const Bytes* created = LastReply(session, tar::kCreateMTRService - tar::kReplyOffset);
  const int64_t ownSession = Succeeded(opened, tar::kSession + 8) ? I64(opened->data(), tar::kSession) : -1;
  const int32_t ownService = Succeeded(created, tar::kMtrServiceId + 4) ? I32(created->data(), tar::kMtrServiceId) : -1;
  Bytes r;
  if (how == OutOfTurn::Repeat) {
    if (!last) {
      Note(to + ": no reply to repeat");
      return;
    }
    r = *last;
  } else {
    const bool other = how == OutOfTurn::Other;
    r = TariffReplyNaming(*kind, last, other ? OtherTariffSession(ownSession) : ownSession,
                          other ? OtherService(ownService) : ownService, fTariff.ProcessingTime());
  }
  const int64_t names = I64(r.data(), tar::kSession);
  std::string ids = "tariff session=" + std::to_string(names);
  if (kind->service) ids += " service=" + std::to_string(I32(r.data(), kind->service));
  // The one reply a tariff service sends on its own: the close of a session
  // it still has open, which it has then closed.
  // A session that has ended receives nothing: the close is not made then.
  const auto state = fSessions.find(session);
  const bool reaches = state != fSessions.end() && state->second.open;
  const bool closes = request == tar::kCloseSession && reaches && Succeeded(&r, kind->size) && ownSession >= 0 &&
                      names == ownSession && fTariff.CloseOnItsOwn(ownSession);
  Note(to + " (" + ids + ")" + (closes ? ", closed by the tariff service" : ""));
  Deliver(session, code, std::move(r));
}

void Host::SendCompletion(const std::string& name, OutOfTurn how) {
  std::lock_guard<HostLock> hold(fLock);
  auto s = fSessionByName.find(name);
  if (s == fSessionByName.end()) return;
  const int32_t session = s->second;
  const std::string to =
      "out of turn to session " + std::to_string(session) + ": MakeCall completion " + OutOfTurnName(how);
  // While a MakeCall of the session is outstanding, any completion answers it: none is out of turn.
  if (fMakeCallsOutstanding[session] > 0) {
    Note(to + ": a MakeCall is outstanding");
    return;
  }
  const Bytes* last = LastReply(session, evt::kMakeCallDone);
  Bytes r;
  if (how == OutOfTurn::Repeat) {
    if (!last) {
      Note(to + ": no completion to repeat");
      return;
    }
    r = *last;
  } else if (how == OutOfTurn::Unasked) {
    const int32_t leg = CurrentOutLeg(session);
    if (leg < 0) {
      Note(to + ": no out leg");
      return;
    }
    r = CompletionNaming(last, leg);
  } else {
    // A line the host seized for the session without its asking: the
    // session has to give it back.
    const int32_t leg = fNextNode++;
    const std::string number = last ? Text(last->data(), kMcNumber, 69) : std::string("unasked");
    fNodes[leg] = Node{leg, session, number, true};
    r = CompletionNaming(last, leg);
  }
  Note(to + " (out=" + std::to_string(I32(r.data(), kMcOutNode)) + ")");
  Deliver(session, evt::kMakeCallDone, std::move(r));
}

void Host::SendRedirectEvent(const std::string& name, const std::string& kind) {
  std::lock_guard<HostLock> hold(fLock);
  auto s = fSessionByName.find(name);
  if (s == fSessionByName.end()) return;
  const int32_t session = s->second;
  const uint32_t strayId = kStrayRedirectIds + static_cast<uint32_t>(session);
  const std::string to = "out of turn to session " + std::to_string(session) + ": redirect " + kind;
  if (kind == "arrival") {
    // Its own call leg handed to it again, from the first target of the list.
    int32_t callNode = -1;
    for (const auto& [id, n] : fNodes)
      if (!n.out && n.session == session && !n.released) callNode = id;
    const auto target =
        fConfig.redirectTargets.empty() ? std::pair<int32_t, int32_t>{0, 0} : fConfig.redirectTargets[0];
    Note(to + " (node=" + std::to_string(callNode) + ")");
    Deliver(session, evt::kRedirectInit, StrayRedirectArrival(callNode, target.first, target.second, strayId));
  } else if (kind == "confirm") {
    // A session that has sent a redirect waits for a confirmation: one is not out of turn there.
    for (const auto& [id, r] : fRedirects)
      if (r.from == session) {
        Note(to + ": no confirmation out of turn, a redirect is under way");
        return;
      }
    Note(to);
    Deliver(session, evt::kRedirectConfirm, StrayRedirectConfirmation(1, strayId));
  } else {
    Note(to);
    Deliver(session, evt::kRedirectList, RedirectListRecord(fConfig.redirectTargets));
  }
}

}  // namespace hs
