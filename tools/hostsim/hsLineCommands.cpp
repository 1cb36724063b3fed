// The commands of call legs and voice: answer, hold, play, connect,
// release, dial out.
#include "hsHost.h"

#include <algorithm>

#include "hsLineEvent.h"
#include "hsRecordView.h"

namespace hs {

// One handler per command of the family.
int32_t Host::OnLineCommand(int32_t session, int32_t code, const RecordView& rec, int32_t* err) {
  switch (code) {
    case cmd::kAnswer:
    case cmd::kRelease:
    case cmd::kDisconnect:
    case cmd::kTransit: return OnLegCommand(session, code, rec);
    case cmd::kHold: return OnHold(session, rec);
    case cmd::kPlayVoice: return OnPlayVoice(rec);
    case cmd::kConnect: return OnConnect(session, rec);
    case cmd::kMakeCall: return OnMakeCall(session, code, rec, err);
    default: return kOk;
  }
}

// Answer, release, disconnect, transit: a leg's own state.
int32_t Host::OnLegCommand(int32_t session, int32_t code, const RecordView& rec) {
  if (!rec.Holds(kLineRecordSize)) return kFailed;
  Node* n = FindNode(rec.I32(kLineNode));
  if (!n) return kFailed;
  // A session ends only its own legs, and a call leg being handed to it;
  // another session's leg stays up whatever a stray event made it think.
  if ((code == cmd::kRelease || code == cmd::kDisconnect) && n->session != session) {
    bool handed = false;
    for (const auto& [rid, r] : fRedirects) handed |= r.leg == n->id && (r.from == n->session || r.from == session);
    if (!handed) return kFailed;
  }
  if ((code == cmd::kRelease || code == cmd::kDisconnect) && n->out && n->connectedAt >= 0 && n->endedAt < 0)
    n->endedAt = fNow;
  if (code == cmd::kRelease || code == cmd::kDisconnect) {
    if (Node* other = n->peer >= 0 ? FindNode(n->peer) : nullptr) {
      other->peer = -1;
      other->Part(fNow);
    }
    n->peer = -1;
    n->Part(fNow);
  }
  if (code == cmd::kRelease) {
    n->released = true;
    ++n->playSeq;
  }
  return kOk;
}

int32_t Host::OnHold(int32_t session, const RecordView& rec) {
  if (!rec.Holds(kLineRecordSize)) return kFailed;
  Node* n = FindNode(rec.I32(kLineNode));
  if (!n || n->released || n->offLine) return kFailed;
  ++n->playSeq;  // stops what plays
  n->playEnd = fNow;
  DeliverLater(0, session, evt::kHeld, LineEvent(n->id));
  // Holding one of two connected legs separates them: the other is held too.
  if (Node* other = n->peer >= 0 ? FindNode(n->peer) : nullptr) {
    other->peer = -1;
    other->Part(fNow);
    ++other->playSeq;
    other->playEnd = fNow;
    if (!other->released && !other->offLine) DeliverLater(0, other->session, evt::kHeld, LineEvent(other->id));
  }
  n->peer = -1;
  n->Part(fNow);
  return kOk;
}

int32_t Host::OnPlayVoice(const RecordView& rec) {
  if (!rec.Holds(kLineRecordSize)) return kFailed;
  Node* n = FindNode(rec.I32(kLineNode));
  if (!n || n->released || n->offLine) return kFailed;  // nobody listens on a leg that hung up
  std::vector<uint16_t> items;
  for (int i = 0; i < 32; ++i) {
    const uint16_t v = rec.U16(kLineItems + 2 * static_cast<std::size_t>(i));
    if (v != 0xFFFF) items.push_back(v);
  }
  const uint8_t mode = rec.U8(kLineMode);
  // It begins when what plays on the leg has ended.
  const int64_t start = std::max(fNow, n->playEnd);
  if (fConfig.keepRecords || fTraceOn) {
    std::string words = Words(items);
    if (fTraceOn) Note("play to " + n->caller + ": " + words);
    if (fConfig.keepRecords) {
      if (n->heard == nullptr) n->heard = &fHeard[n->out ? "callee " + n->caller : n->caller];
      n->heard->push_back({start, std::move(words)});
    }
  }
  n->playEnd = start + static_cast<int64_t>(items.size()) * fConfig.itemMs;
  Step end = ItemOf(n->playEnd, n->session, Does::PlayEnd, n->id);
  end.what.playSeq = n->playSeq;
  end.what.playMode = mode;
  Schedule(std::move(end));
  return kOk;
}

int32_t Host::OnConnect(int32_t session, const RecordView& rec) {
  if (!rec.Holds(kLineRecordSize)) return kFailed;
  const int32_t a = rec.I32(kLineNode), b = rec.I32(kLineSecond);
  if (!FindNode(a) || !FindNode(b)) return kFailed;
  FindNode(a)->peer = b;
  FindNode(b)->peer = a;
  for (Node* n : {FindNode(a), FindNode(b)}) {
    if (n->out && n->connectedAt < 0) n->connectedAt = fNow;
    if (n->out && n->joinedAt < 0) n->joinedAt = fNow;
  }
  DeliverLater(0, session, evt::kConnection, LineEvent(a, b));
  return kOk;
}

int32_t Host::OnMakeCall(int32_t session, int32_t code, const RecordView& rec, int32_t* err) {
  if (!rec.Holds(kMakeCallSize)) return kFailed;
  const int32_t out = fNextNode++;
  const std::string number = rec.Text(kMcNumber, 69);
  fNodes[out] = Node{out, session, number, true};
  fNodes[out].service = fChecks.OpenServiceOf(session);
  if (fConfig.makeCallAtOnce) {  // fault: answered at once, the leg already allocated
    rec.SetI32(kMcOutNode, out);
    Note("dial " + number + ": answered at once with node " + std::to_string(out));
    *err = fConfig.makeCallAtOnceError;
    return fConfig.makeCallAtOnceError ? kFailed : kOk;
  }
  Bytes copy = rec.Copy(kMakeCallSize);
  if (fConfig.keepReplies) ++fMakeCallsOutstanding[session];
  if (auto late = fConfig.delay.find(code); late != fConfig.delay.end())  // fault: the line answers late
    Schedule(fNow + late->second, session,
             [this, session, out, copy]() mutable { StartOutgoing(session, out, std::move(copy)); });
  else StartOutgoing(session, out, std::move(copy));
  return kPending;
}

}  // namespace hs
