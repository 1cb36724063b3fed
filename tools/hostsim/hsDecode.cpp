// The trace's reading of a command or event record: its name and fields.
#include "hsDecode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/testhost/hostText.h"
#include "hsOutOfTurn.h"
#include "tools/wire/wireRecords.h"

namespace hs {

using host::FromCp1251;

// Turns a command or event code and its raw record into a short line of readable text for the
// trace. Decode picks a label by code and fills in fields through small readers that check each
// offset against the record's size, so a short record still gives a line. Hex prints codes at a
// fixed eight digits, both here and in the host's own notes; the cast to unsigned makes a negative
// code print as its bit pattern. Neither function keeps state or changes the record.
std::string Hex(int32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", static_cast<unsigned>(v));
  return b;
}

// A command or event with its fields, for the trace.
std::string Decode(int32_t code, const uint8_t* r, uint32_t size, bool serviceIds) {
  // A field counts only if all four of its bytes fit: at size 12, offset 8 is read and offset 9
  // gives "?". The host passes size 0 with a null record, so r is then never touched.
  auto i32 = [&](std::size_t off) { return off + 4 <= size ? std::to_string(I32(r, off)) : std::string("?"); };
  // The width is cut to what the record still holds, so a truncated text field shows its remaining
  // part. A field starting at or past the end gives nothing, not even quotes.
  auto text = [&](std::size_t off, std::size_t width) {
    return off < size ? "\"" + FromCp1251(Text(r, off, std::min<std::size_t>(width, size - off))) + "\""
                      : std::string();
  };
  auto items = [&] {
    std::string out;
    // Stops at 32 items or at the last whole one: size 16 gives two, at bytes 12 and 14.
    for (int k = 0; k < 32 && 12 + 2 * k + 2 <= static_cast<int>(size); ++k) {
      uint16_t v;
      std::memcpy(&v, r + 12 + 2 * k, 2);
      // An empty slot is skipped and does not end the list, so later items still show.
      if (v == 0xFFFF) continue;
      out += (out.empty() ? "" : ",") + std::to_string(v);
    }
    return out;
  };
  switch (code) {
    case cmd::kLog: return "WriteLog " + text(kLogLine, 265);
    case cmd::kParameter: return "GetParameter id=" + i32(kParId) + " size=" + i32(kParSize);
    case cmd::kSetTimer:
      // Unlike i32, a record too short here prints as interval 0 and "once", which looks the same
      // as real zeros.
      return "SetTimer interval=" + std::to_string(size >= 9 ? U32(r, kTimerInterval) : 0) +
             (size > 4 && r[kTimerPeriodic] ? " periodic" : " once");
    case cmd::kKillTimer: return "KillTimer id=" + i32(kTimerId);
    case cmd::kRelease: return "Release node=" + i32(kLineNode);
    case cmd::kAnswer: return "Answer node=" + i32(kLineNode);
    case cmd::kHold: return "Hold node=" + i32(kLineNode);
    case cmd::kPlayVoice:
      return "PlayVoice node=" + i32(kLineNode) + " items=" + items() +
             " mode=" + std::to_string(size > kLineMode ? r[kLineMode] : 0);
    case cmd::kDisconnect: return "Disconnect node=" + i32(kLineNode) + " other=" + i32(kLineSecond);
    case cmd::kConnect: return "Connect node=" + i32(kLineNode) + " other=" + i32(kLineSecond);
    case cmd::kTransit: return "Transit node=" + i32(kLineNode) + " other=" + i32(kLineSecond);
    case cmd::kMakeCall: return "MakeCall node=" + i32(kMcCallNode) + " number=" + text(kMcNumber, 69);
    case cmd::kQueueEnter: return "QueueEnter key=" + i32(kQueueKey);
    case cmd::kQueueGetPlace: return "QueueGetPlace key=" + i32(kQueueKey);
    case cmd::kQueueLeave: return "QueueLeave key=" + i32(kQueueKey);
    case cmd::kRedirect: return "Redirect node=" + i32(kRdNode) + " target=" + i32(kRdTarget);
    case cmd::kConfirmRedirect:
      return "ConfirmRedirect outcome=" + std::to_string(size > kRcOutcome ? r[kRcOutcome] : 0);
    case cmd::kDebugData: return "DebugData";
    // The probe scenario of the test build talks to the host with codes of its own.
    case 0x7E000001: return "probe: message received code=" + std::string(size >= 8 ? Hex(I32(r, 4)) : "?");
    case 0x7E000002: return "probe: awake";
    case 0x7E000003: return "probe: result " + i32(4);
    case 0x7E000004: return "probe: dispatched to " + text(16, 48);
    case 0x7E010010: return "probe: run operation " + i32(4);
    case evt::kCallDetected: return "call detected node=" + i32(kCdNode) + " caller=" + text(kCdCaller, 65);
    case evt::kDigit: return "digit node=" + i32(kDgNode) + " code=" + i32(kDgCode) + " kind=" + i32(kDgKind);
    case evt::kHeld: return "held node=" + i32(kLineNode);
    case evt::kOffLine: return "off line node=" + i32(kLineNode);
    case evt::kTimer: return "timer id=" + i32(kTimerEventId);
    case evt::kMakeCallDone:
      return "MakeCall done failed=" + i32(kMcResult) + " error=" + i32(kMcError) + " out=" + i32(kMcOutNode);
    case evt::kDialing: return "dialling node=" + i32(kLineNode);
    case evt::kAnswer: return "answer node=" + i32(kLineNode);
    case evt::kBusy: return "busy node=" + i32(kLineNode);
    case evt::kConnection: return "connection node=" + i32(kLineNode) + " other=" + i32(kLineSecond);
    case evt::kNodeError: return "node error node=" + i32(kLineNode) + " error=" + i32(kLineSecond);
    default:
      if ((code & 0xFFFF0000) == 0x20040000 || (code & 0xFFFF0000) == 0x10040000) {
        // The session is 64 bits wide, so it needs its own size check instead of i32.
        std::string fields =
            "tariff session=" + (size >= 24 ? std::to_string(I64(r, tar::kSession)) : std::string("?")) +
            " result=" + i32(tar::kResult) + " failed=" + i32(tar::kFailed);
        // Replies are sent under the request's code minus kReplyOffset; adding it back lets both
        // directions use one lookup by request code.
        const int32_t request = (code & 0xFFFF0000) == 0x10040000 ? code + tar::kReplyOffset : code;
        const TariffReplyKind* kind = serviceIds ? TariffReplyKindOf(request) : nullptr;
        // The service member is an offset into the record; zero means this kind adds no service to
        // the line.
        if (kind && kind->service) fields += " service=" + i32(kind->service);
        return fields;
      }
      return {};
  }
}

}  // namespace hs
