// Replies and events out of turn: the records carry the ids the host fills
// in at the offsets each reply names them, the tariff stand-in takes its
// own close once, and a whole call shows the ids its session holds.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/hostsim/hsOutOfTurn.h"
#include "tools/hostsim/hsScript.h"
#include "tools/hostsim/hsTariff.h"
#include "tests/common/testPaths.h"

using namespace hs;

namespace {

TEST(OutOfTurn, AReplyNamesItsIdsWhereItsRequestHoldsThemAndKeepsTheRest) {
  struct Want {
    const char* name;
    int32_t request;
    uint32_t size;
    std::size_t service;
  };
  const std::vector<Want> wants = {
      {"TarOpenSession", 0x20040002, 271, 0},          {"TarAuthorize", 0x20040014, 133, 0},
      {"TarGetAccountInfo", 0x20040015, 109, 0},       {"TarConvertNumber", 0x20040019, 401, 0},
      {"TarCreateMTRService", 0x2004001E, 1328, 1166}, {"TarStartService", 0x20040028, 1194, 48},
      {"TarFixService", 0x20040032, 1146, 48},         {"TarCloseService", 0x2004003C, 1270, 48},
      {"TarCloseSession", 0x20040063, 1093, 0}};
  ASSERT_EQ(TariffReplyKinds().size(), wants.size());
  for (const auto& w : wants) {
    const TariffReplyKind* k = FindTariffReplyKind(w.name);
    ASSERT_NE(k, nullptr) << w.name;
    EXPECT_EQ(k, FindTariffReplyKind("0x" +
                                     [&] {
                                       std::ostringstream h;
                                       h << std::hex << std::uppercase << w.request;
                                       return h.str();
                                     }()))
        << w.name;
    EXPECT_EQ(k->request, w.request) << w.name;
    EXPECT_EQ(k->service, w.service) << w.name;
    // Without a reply before: a zeroed record of the full size.
    const Bytes fresh = TariffReplyNaming(*k, nullptr, 0x123456789LL, 0x5A5, 33);
    ASSERT_EQ(fresh.size(), w.size) << w.name;
    EXPECT_EQ(U32(fresh.data(), 0), w.size) << w.name;
    EXPECT_EQ(I64(fresh.data(), 16), 0x123456789LL) << w.name;
    EXPECT_EQ(I32(fresh.data(), 40), 33) << w.name;
    if (w.service) {
      EXPECT_EQ(I32(fresh.data(), w.service), 0x5A5) << w.name;
    }
    // After a failed reply: the same record, now a success naming the ids.
    Bytes last = Record(w.size + 20);
    SetI32(last.data(), 24, -7);
    SetI32(last.data(), 28, 1);
    SetI32(last.data(), w.size - 4, 0x0BADF00D);
    const Bytes again = TariffReplyNaming(*k, &last, 257, 1281, 15);
    ASSERT_EQ(again.size(), w.size + 20) << w.name;
    EXPECT_EQ(I32(again.data(), 24), 0) << w.name;
    EXPECT_EQ(I32(again.data(), 28), 0) << w.name;
    EXPECT_EQ(I64(again.data(), 16), 257) << w.name;
    EXPECT_EQ(I32(again.data(), w.size - 4), 0x0BADF00D) << w.name;
    if (w.service) {
      EXPECT_EQ(I32(again.data(), w.service), 1281) << w.name;
    }
  }
  EXPECT_EQ(FindTariffReplyKind("TarNothing"), nullptr);
  EXPECT_EQ(FindTariffReplyKind("0x20040003"), nullptr);
}

TEST(OutOfTurn, OtherIdsAreNeverTheOwnNorOnesTheTariffServiceGivesOut) {
  for (int64_t own : {-1LL, 0LL, 256LL, 300LL}) {
    EXPECT_NE(OtherTariffSession(own), own);
    EXPECT_GE(OtherTariffSession(own), 0x10000);
  }
  for (int32_t own : {-1, 0x500, 0x5FF}) {
    EXPECT_NE(OtherService(own), own);
    EXPECT_GE(OtherService(own), 0x10000);
  }
}

TEST(OutOfTurn, ACompletionAndRedirectEventsAtTheirOffsets) {
  Bytes last = Record(172);
  SetI32(last.data(), 12, 1);
  SetI32(last.data(), 16, 0x4000033);
  PutText(last.data(), 32, 69, "7123");
  const Bytes c = CompletionNaming(&last, 9);
  EXPECT_EQ(c.size(), 172u);
  EXPECT_EQ(I32(c.data(), 12), 0);
  EXPECT_EQ(I32(c.data(), 16), 0);
  EXPECT_EQ(I32(c.data(), 20), 9);
  EXPECT_EQ(Text(c.data(), 32, 69), "7123");
  const Bytes a = StrayRedirectArrival(4, 5, 7, 0x40000003);
  ASSERT_EQ(a.size(), 50u);
  EXPECT_EQ(U32(a.data(), 4), 50u) << "the transfer text begins at the end";
  EXPECT_EQ(U32(a.data(), 8), 0u);
  EXPECT_EQ(I32(a.data(), 12), 4);
  EXPECT_EQ(I32(a.data(), 38), 5);
  EXPECT_EQ(I32(a.data(), 42), 7);
  EXPECT_EQ(U32(a.data(), 46), 0x40000003u);
  const Bytes k = StrayRedirectConfirmation(1, 0x40000003);
  ASSERT_EQ(k.size(), 9u);
  EXPECT_EQ(k[4], 1);
  EXPECT_EQ(U32(k.data(), 5), 0x40000003u);
  const Bytes l = RedirectListRecord({{5, 7}, {6, 8}});
  ASSERT_EQ(l.size(), 32u);
  EXPECT_EQ(U32(l.data(), 4), 2u);
  EXPECT_EQ(I32(l.data(), 8 + 12 + 4), 6);
  EXPECT_EQ(I32(l.data(), 8 + 12 + 8), 8);
}

TEST(OutOfTurn, TheTariffServiceClosesASessionOnItsOwnOnce) {
  TariffService t;
  Bytes open = Record(271);
  t.Answer(tar::kOpenSession, open, 0);
  const int64_t session = I64(open.data(), tar::kSession);
  EXPECT_FALSE(t.CloseOnItsOwn(session + 1)) << "a session it never opened";
  EXPECT_TRUE(t.CloseOnItsOwn(session));
  EXPECT_FALSE(t.CloseOnItsOwn(session)) << "closed already";
  EXPECT_EQ(t.OpenSessions(), 0);
  EXPECT_TRUE(t.CheckInvariants().empty()) << "its own close is the one close";
  Bytes close = Record(1093);
  SetI64(close.data(), tar::kSession, session);
  t.Answer(tar::kCloseSession, close, 0);
  ASSERT_EQ(t.CheckInvariants().size(), 1u) << "a close of the session after it is a second";
  EXPECT_NE(t.CheckInvariants()[0].find("closed 2 times"), std::string::npos);
}

// The trace line of the first event of `code` after the note holding `note`.
std::string EventAfter(const std::string& output, const std::string& note, const std::string& code) {
  const auto at = output.find(note);
  if (at == std::string::npos) return "";
  const auto e = output.find("event " + code, at);
  return e == std::string::npos ? "" : output.substr(e, output.find('\n', e) - e);
}

// A whole call of the PIN scenario: in the talk the host sends its
// completion and its service again, with the ids the session holds, and
// with others; whatever the session makes of them, each record names the
// ids the host and the tariff service gave it.
TEST(OutOfTurn, InACallTheHostFillsInTheIdsTheSessionHolds) {
  const std::string script =
      "catalog voices.catalog\naccount 2468 10.00\nrate 7 1.00\ntariff sync\ntrace on ids\n"
      "callee 7123456 answers 3\n"
      "at 0\ncall anna from 4950000000 params \"DBIndex=0|Language=1\"\n"
      "after-prompt anna press 2468#\nafter-prompt anna press 7123456#\n"
      "at 30\nmakecall-done anna unasked\n"
      "at 31\nreply anna TarCreateMTRService unasked\n"
      "at 32\nreply anna TarCreateMTRService other\n"
      "at 33\nmakecall-done anna other\n"
      "at 40\nhangup anna\nrun 60\n";
  ScriptOptions o;
  o.pluginDir = platform::ProgramDirectory();
  o.examplesDir = ExamplesDir();
  const ScriptResult r = RunScript(script, o);
  ASSERT_TRUE(r.parsed);
  // What the tariff service and the host really gave the session.
  const std::string created = "command 0x2004001E of session 1: tariff session=";
  const auto c = r.output.find(created);
  ASSERT_NE(c, std::string::npos) << r.output;
  const std::string ids = r.output.substr(c + created.size(), r.output.find(" result=", c) - c - created.size());
  const auto s = r.output.find(" service=", c);
  const std::string service = r.output.substr(s + 9, r.output.find(' ', s + 9) - s - 9);
  const auto d = r.output.find("MakeCall done failed=0 error=0 out=");
  ASSERT_NE(d, std::string::npos);
  const std::string leg = r.output.substr(d + 35, r.output.find('\n', d) - d - 35);
  EXPECT_EQ(
      EventAfter(r.output, "TarCreateMTRService reply unasked", "0x1004001E"),
      "event 0x1004001E to session 1 (1328 bytes): tariff session=" + ids + " result=0 failed=0 service=" + service);
  const std::string other = EventAfter(r.output, "TarCreateMTRService reply other", "0x1004001E");
  EXPECT_EQ(other, "event 0x1004001E to session 1 (1328 bytes): tariff session=" +
                       std::to_string(OtherTariffSession(std::stoll(ids))) +
                       " result=0 failed=0 service=" + std::to_string(OtherService(std::stoi(service))));
  EXPECT_EQ(EventAfter(r.output, "MakeCall completion unasked", "0x1003000D"),
            "event 0x1003000D to session 1 (172 bytes): MakeCall done failed=0 error=0 out=" + leg);
  // A leg of its own that the host seized unasked: none the host gave before.
  const std::string seized = EventAfter(r.output, "MakeCall completion other", "0x1003000D");
  ASSERT_FALSE(seized.empty());
  EXPECT_GT(std::stoi(seized.substr(seized.rfind('=') + 1)), std::stoi(leg));
}

}  // namespace
