/*
 * Checks how named values are stored, looked up and carried from one set of containers to another.
 * A tParamList splits text into name=value lines, a tContainer writes its items as hex, and a
 * tVariableContainer joins five named containers into one comma-separated transfer text that
 * another can read or merge. The containers are reached by position in the order of that text: 0
 * System, 1 InCall, 2 OutCall, 3 User, 4 Tar. Each test builds its own objects, so none depends on
 * what another left behind.
 */
#include <gtest/gtest.h>

#include "core/scnParamList.h"
#include "core/scnVariableContainer.h"

namespace {

TEST(ParamList, LineBreaksAndNameRules) {
  tParamList p("A=1\r\nb=2\nC=x=y\rD\r\n\r\nE=");
  ASSERT_EQ(p.Count(), 6u);
  EXPECT_EQ(p.Line(3), "D");
  EXPECT_EQ(p.Line(4), "");
  EXPECT_EQ(p.Value("a"), "1");
  EXPECT_EQ(p.Value("B"), "2");
  EXPECT_EQ(p.Value("c"), "x=y") << "a value may hold '='";
  EXPECT_FALSE(p.HasName("D")) << "a line without '=' has no name";
  EXPECT_TRUE(p.HasName("E"));
  EXPECT_EQ(tParamList("").Count(), 0u);
  EXPECT_EQ(tParamList(std::string_view("A=1\0B=2", 7)).Count(), 1u) << "text ends at its zero byte";
}

TEST(ParamList, FirstMatchWinsAndEmptyValueRemoves) {
  tParamList p("K=first\r\nk=second");
  EXPECT_EQ(p.Value("K"), "first");
  p.SetValue("k", "new");
  EXPECT_EQ(p.Line(0), "k=new");
  EXPECT_EQ(p.Line(1), "k=second");
  // Only the first match is removed, so the second line, hidden until now, moves up to index 0.
  p.SetValue("K", "");
  ASSERT_EQ(p.Count(), 1u);
  EXPECT_EQ(p.Line(0), "k=second");
  p.SetValue("Z", "");
  EXPECT_EQ(p.Count(), 1u) << "an empty value adds nothing";
  p.SetValue("Z", "9");
  EXPECT_EQ(p.Line(1), "Z=9");
}

// A line's name is what stands before its first '=': a name that holds '='
// itself, or that is only the start of a line's name, finds nothing.
TEST(ParamList, NamesEndAtTheFirstEquals) {
  tParamList p("A=B=1\r\nAB=2\r\nA=3");
  EXPECT_EQ(p.IndexOfName("A"), 0);
  EXPECT_EQ(p.ValueView("a"), "B=1");
  EXPECT_EQ(p.IndexOfName("A=B"), -1);
  EXPECT_EQ(p.IndexOfName("ab"), 1);
  EXPECT_EQ(p.IndexOfName("ABC"), -1);
  EXPECT_EQ(p.ValueView("none"), "");
}

TEST(Container, HexTextOfItemsWithABlank) {
  tContainer c("User");
  c.SetValue("A", "1");
  c.SetValue("B", "x y");
  // The items are first joined as A=1,"B=x y" and then each byte becomes two hex digits: 413D31 is
  // A=1, 2C the comma, and 22 the quote that the blank in the value calls for.
  EXPECT_EQ(c.GetHexText(), "413D312C22423D78207922");
  EXPECT_EQ(c.GetPrefixedLines(), "User.A=1\r\nUser.B=x y\r\n");
}

struct HexCase {
  const char* hex;
  std::vector<std::string> items;
};
class SetHexText : public ::testing::TestWithParam<HexCase> {};
TEST_P(SetHexText, DecodesPairs) {
  tContainer c("User");
  // Decoding replaces what the container held, so this item must not show up in any of the
  // expected lists.
  c.SetValue("old", "gone");
  c.SetHexText(GetParam().hex);
  EXPECT_EQ(c.Items().Lines(), GetParam().items);
}
// A last odd digit is dropped (413D3 gives A=), a zero byte is skipped, ZZ gives no items, and
// 2222, a pair of quotes, gives one empty item.
INSTANTIATE_TEST_SUITE_P(Cases, SetHexText,
                         ::testing::Values(HexCase{"413D31", {"A=1"}}, HexCase{"413D313", {"A=1"}},
                                           HexCase{"413D3", {"A="}}, HexCase{"41003D31", {"A=1"}}, HexCase{"ZZ", {}},
                                           HexCase{"", {}}, HexCase{"2222", {""}},
                                           HexCase{"413D312C22423D78207922", {"A=1", "B=x y"}},
                                           HexCase{"613d32", {"a=2"}}));

TEST(VariableContainer, EmptyTransferText) {
  tVariableContainer v;
  EXPECT_EQ(v.GetTransferText(), "System=,InCall=,OutCall=,User=,Tar=");
}

TEST(VariableContainer, FindContainerIsCaseSensitiveWithUserFallback) {
  tVariableContainer v;
  EXPECT_EQ(v.FindContainer("user", true), nullptr);
  ASSERT_NE(v.FindContainer("user", false), nullptr);
  EXPECT_EQ(v.FindContainer("user", false)->Name(), "User");
  for (const char* n : {"System", "InCall", "OutCall", "User", "Tar"}) EXPECT_EQ(v.FindContainer(n, true)->Name(), n);
}

TEST(VariableContainer, SetVariableRoutesByPrefix) {
  tVariableContainer v;
  // Foo is no container, so the name is kept whole and stored in User beside K and Plain.
  v.SetVariable("Foo.K", "v");
  v.SetVariable("User.K", "u");
  v.SetVariable("System.K", "s");
  v.SetVariable("Plain", "p");
  EXPECT_EQ(v.Container(3).Items().Lines(), (std::vector<std::string>{"Foo.K=v", "K=u", "Plain=p"}));
  EXPECT_EQ(v.Container(0).Value("K"), "s");
  EXPECT_TRUE(v.HasVariable("System.K"));
  EXPECT_TRUE(v.HasVariable("Foo.K")) << "looked up in User under its full name";
  v.SetVariable("System.K", "");
  EXPECT_FALSE(v.HasVariable("System.K"));
}

TEST(VariableContainer, TransferTextRoundTrip) {
  tVariableContainer a, b;
  a.SetVariable("System.Line", "7");
  a.SetVariable("Tar.Rate", "1,5 \"x\"");
  a.SetVariable("User.Name", "Иван");
  b.SetTransferText(a.GetTransferText());
  EXPECT_EQ(b.GetTransferText(), a.GetTransferText());
  EXPECT_EQ(b.Container(4).Value("Rate"), "1,5 \"x\"");
}

TEST(VariableContainer, MergeKeepsOwnVariablesAbsentFromTheIncomingText) {
  tVariableContainer own, other;
  own.SetVariable("System.A", "1");
  own.SetVariable("User.B", "2");
  other.SetVariable("System.A", "9");
  // The incoming text also carries an empty User= part, and merging that must not clear User.B.
  own.MergeTransferText(other.GetTransferText());
  EXPECT_EQ(own.Container(0).Value("A"), "9");
  EXPECT_EQ(own.Container(3).Value("B"), "2");
}

TEST(VariableContainer, HostileTransferTextsNeverCorruptTheContainers) {
  const char* texts[] = {"garbage",         "System=4", "System=ZZZZ,Nope=413D31",    "\"", "User=22,Tar=\"",
                         "System=00000000", "=,=,,,",   "System=413D31,System=423D32"};
  for (const char* t : texts) {
    tVariableContainer v;
    v.SetVariable("InCall.Keep", "me");
    // None of the texts names InCall, so Keep has to outlive each merge.
    v.MergeTransferText(t);
    EXPECT_EQ(v.Container(1).Value("Keep"), "me") << t;
    // Whatever came in, the containers still write a transfer text that reads back the same.
    tVariableContainer copy;
    copy.SetTransferText(v.GetTransferText());
    EXPECT_EQ(copy.GetTransferText(), v.GetTransferText()) << t;
  }
}

}  // namespace
