// The voice holder's reading of a file: language variants, bases, keyed
// phrases, the macro language's structure and its bounds.
#include "voiceFixture.h"

#include <memory>

using namespace voicetest;

namespace {

// Language 1 has both a numbered and a named Events section, language 2 has a numbered one without
// lines, and 3 has a blank name, so each choice between variants has its case. The two Other
// sections hold the same numbers, 15 and 16, under different bases, so a result shows which of
// them was read.
const char* kVariants =
    "[Languages]\n1 = RU\n2=EN\n3=\n"
    "[Events]\n1=plain\n"
    "[Events.1]\n1=15 16\n"
    "[Events.ru]\n1=from_name\n2=only_by_name\n"
    "[Events.EN]\n1=english\n"
    "[Events.2]\n"
    "[Other.RU]\nBase=100\n1=15 16\n"
    "[Other.EN]\nBase=$100\n1=15,16\n";

TEST(VoiceHolder, LanguageVariantsByNumberAndByName) {
  VoiceFile f(kVariants);
  tAutoVoiceHolder h;
  ASSERT_EQ(h.LoadVoiceFile(f.Dir(), "fixture", nullptr), arOk);
  EXPECT_EQ(h.GetEventPhrase(1), "plain") << "no language: sections without a suffix";
  ASSERT_EQ(h.SelectLanguage(1, nullptr), arOk);
  EXPECT_EQ(h.GetEventPhrase(1), "15 16") << "the numbered variant has lines: it wins, as written";
  EXPECT_EQ(h.GetEventPhrase(2), "") << "only the first entry of a name counts";
  ASSERT_EQ(h.SelectLanguage(2, nullptr), arOk);
  EXPECT_EQ(h.GetEventPhrase(1), "english") << "the numbered variant is empty: the named one serves";
  EXPECT_FALSE(h.LanguageExists(3)) << "a blank name";
  int32_t err = 0;
  EXPECT_EQ(h.SelectLanguage(3, &err), arFailed);
  EXPECT_EQ(err, aeUnknownLanguage);
  EXPECT_EQ(h.Language(), 2) << "unchanged";
  // Unlike 3, which leaves language 2 selected, -1 goes back to no language although it reports
  // the same failure.
  EXPECT_EQ(h.SelectLanguage(-1, &err), arFailed);
  EXPECT_EQ(err, aeUnknownLanguage);
  EXPECT_EQ(h.GetEventPhrase(1), "plain") << "but the plain sections are back";
}

TEST(VoiceHolder, BaseInDecimalAndHex) {
  VoiceFile f(std::string(kVariants) + "[Events.3]\n");
  tAutoVoiceHolder h;
  ASSERT_EQ(h.LoadVoiceFile(f.Dir(), "fixture.vcs", nullptr), arOk);
  h.SelectLanguage(1, nullptr);
  int32_t base = -1;
  ASSERT_NE(h.FindSection("other", &base), nullptr);
  EXPECT_EQ(base, 100);
  // The base is added to each number: 15 + 100 = 115, hex 73, and 16 + 100 = 116, hex 74. With
  // language 2 the base is hex 100, so 15 becomes 271, hex 10F.
  EXPECT_EQ(h.GetKeyedPhrase("Other", tParamList(), 1), "$0073,$0074");
  h.SelectLanguage(2, nullptr);
  EXPECT_EQ(h.GetKeyedPhrase("Other", tParamList(), 1), "$010F,$0110");
  EXPECT_EQ(phrase::RebasePhrase(0, "15"), "$000F");
  EXPECT_EQ(phrase::RebasePhrase(256, "1,2"), "$0101,$0102");
  EXPECT_EQ(phrase::RebasePhrase(7, "1,2,x.y"), "$0008,$0009") << "reading stops at the word followed by a point";
  // $FFFFFFFF and the empty item drop out. Plain integers are rebased, while words, reals, macros,
  // variables and the arguments of a call pass as written, so the 1 and 2 inside F keep their
  // form.
  EXPECT_EQ(phrase::RebasePhrase(0, "1,$FFFFFFFF,2,abc,3.5,,@M,%V,F(1, 2)"), "$0001,$0002,abc,3.5,@M,%V,F(1, 2)");
  EXPECT_EQ(phrase::RebasePhrase(0, "70000"), "$11170") << "more digits when needed";
}

TEST(VoiceHolder, AFileOfManyBlocksIsReadToItsEnd) {
  // Comment lines between the sections push the last one far past the first
  // blocks a read takes, and a block boundary may fall anywhere.
  for (const std::size_t filler : {16383u, 16384u, 16385u, 100000u}) {
    // The comment lines are 63 bytes each, so the text stops growing at the target size or up to
    // 62 bytes past it, before [Other] is added.
    std::string text = "[Events]\n1=first\n";
    while (text.size() < filler) text += "; " + std::string(60, 'x') + "\n";
    text += "[Other]\n1=last\n";
    VoiceFile f(text);
    tAutoVoiceHolder h;
    ASSERT_EQ(h.LoadVoiceFile(f.Dir(), "fixture", nullptr), arOk) << filler;
    EXPECT_EQ(h.GetEventPhrase(1), "first") << filler;
    EXPECT_EQ(h.GetKeyedPhrase("Other", tParamList(), 1), "last") << filler;
  }
}

TEST(VoiceHolder, NoFileMeansSilence) {
  // A holder whose load failed can still be asked: it answers with empty phrases, no languages and
  // an empty file name.
  tAutoVoiceHolder h;
  int32_t err = 0;
  EXPECT_EQ(h.LoadVoiceFile("/no/such/dir", "nothing", &err), arFailed);
  EXPECT_EQ(err, aeVoiceFileMissing);
  EXPECT_EQ(h.FileName(), "");
  EXPECT_EQ(h.GetEventPhrase(0), "");
  EXPECT_FALSE(h.LanguageExists(1));
  EXPECT_EQ(h.SelectLanguage(1, &err), arFailed);
  EXPECT_EQ(err, aeUnknownLanguage);
}

TEST(VoiceHolder, DirectoryAndFileNameRules) {
  tAutoVoiceHolder h;
  // The first three loads are made for the directory alone, so their result is not checked. A
  // missing end separator is added, a forward slash is kept, outer blanks are trimmed, and an
  // empty directory means the executable's own.
  h.LoadVoiceFile("C:\\Voices", "Default Scenario", nullptr);
  EXPECT_EQ(h.Directory(), "C:\\Voices\\");
  h.LoadVoiceFile(" C:/Voices/ ", "x.txt", nullptr);
  EXPECT_EQ(h.Directory(), "C:/Voices/");
  h.LoadVoiceFile("", "x", nullptr);
  EXPECT_EQ(h.Directory(), platform::ExecutableDirectory());
  VoiceFile f("[Events]\n1=1\n", "named.txt");
  EXPECT_EQ(h.LoadVoiceFile(f.Dir(), "named.txt", nullptr), arOk) << "an extension is kept";
  EXPECT_EQ(h.FileName(), "named.txt");
  VoiceFile g("[Events]\n1=1\n", "plain.vcs");
  EXPECT_EQ(h.LoadVoiceFile(g.Dir(), " plain ", nullptr), arOk) << "no extension: .vcs";
  EXPECT_EQ(h.FileName(), "plain.vcs");
}

TEST(VoiceHolder, IniRules) {
  VoiceFile f(
      "stray=before any section\n"
      "[ events ]\n ; a comment\n\n 5 = first \n5=second\nBASE=\n"
      "[Events]\n6=duplicate section is not read\n");
  // Blanks around section names, keys and values do not count. The first of two equal keys wins,
  // and the second [Events] is not merged into the first, so event 6 has no phrase.
  tAutoVoiceHolder h;
  ASSERT_EQ(h.LoadVoiceFile(f.Dir(), "fixture", nullptr), arOk);
  EXPECT_EQ(h.GetEventPhrase(5), "first");
  EXPECT_EQ(h.GetEventPhrase(6), "");
}

TEST(VoiceHolder, KeyedPhrases) {
  VoiceFile f("[S]\nKey=%A,%B\n7.0=1\n7.1=2\n[T]\n0=3\n2=4\n");
  tAutoVoiceHolder h;
  ASSERT_EQ(h.LoadVoiceFile(f.Dir(), "fixture", nullptr), arOk);
  tParamList vars;
  vars.SetValue("b", " 7 ");
  EXPECT_EQ(h.GetKeyedPhrase("S", vars, 0), "$0001") << "A missing, B 7: key 7.0";
  EXPECT_EQ(h.GetKeyedPhrase("S", vars, 2), "");
  EXPECT_EQ(h.GetKeyedPhrase("S", tParamList(), 0), "") << "no key can be built";
  EXPECT_EQ(h.GetKeyedPhrase("T", vars, 2), "$0004") << "no Key line: the index alone";
  EXPECT_EQ(h.GetKeyedPhrase("missing", vars, 0), "");
}

// The macro language with base 0.
struct Expansion {
  std::string phrase;
  std::string result;
};
// The voice file is made once before the first case and dropped after the last. Each case loads it
// into a holder of its own, so they share only the file.
class Macros : public ::testing::TestWithParam<Expansion> {
 protected:
  static void SetUpTestSuite() { file = std::make_unique<VoiceFile>("[Macro]\nHELLO=1,2\nSELF=@SELF\nA=@B\nB=@A\n"); }
  static void TearDownTestSuite() { file.reset(); }
  static std::unique_ptr<VoiceFile> file;
};
std::unique_ptr<VoiceFile> Macros::file;

TEST_P(Macros, Expand) {
  tAutoVoiceHolder h;
  ASSERT_EQ(h.LoadVoiceFile(file->Dir(), "fixture", nullptr), arOk);
  tParamList vars;
  // A variable's value goes into the result as written: %V gives 1,2 and not $0001,$0002. %Empty
  // is not set here, so in the rows it stands for an empty value.
  vars.SetValue("X", "11");
  vars.SetValue("N", "-3");
  vars.SetValue("V", "1,2");
  vars.SetValue("Seven", "7");
  EXPECT_EQ(h.ExpandPhrase(0, GetParam().phrase, vars), GetParam().result) << GetParam().phrase;
}

// Literal integers come out rebased, words do not. A false IF leaves an empty item between its
// neighbours, and the word ELSE parts the two branches of IFELSE, which gives nothing without it.
// With X at 11, INRANGE says F for bounds 0.0 and 10.0, but T when they are written as plain
// integers. NEGATIVE(%N) sees -3, while in NEGATIVE(-3) the minus sign ends the reading of the
// argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, Macros,
    ::testing::Values(Expansion{"1,IF(T,2,3),4", "$0001,$0002,$0003,$0004"}, Expansion{"1,IF(F,2),4", "$0001,,$0004"},
                      Expansion{"IF(F,2)", ""}, Expansion{"IF(t,x)", "x"},
                      Expansion{"IFELSE(T,1,2,ELSE,3)", "$0001,$0002"}, Expansion{"IFELSE(F,1,2,ELSE,3)", "$0003"},
                      Expansion{"IFELSE(T,1)", ""}, Expansion{"EMPTY()", "T"},
                      Expansion{"IF(NOT(EMPTY(%Empty)),5)", ""}, Expansion{"IF(NOT(EMPTY(%Seven)),5)", "$0005"},
                      Expansion{"INRANGE(%X,0.0,10.0)", "F"}, Expansion{"INRANGE(%X,0,10)", "T"},
                      Expansion{"INRANGE(abc,1.0,2.0)", ""}, Expansion{"NEGATIVE(%N)", "T"},
                      Expansion{"NEGATIVE(-3)", "F"}, Expansion{"FOO(1)", ""}, Expansion{"if(T,1)", "$0001"},
                      Expansion{"@HELLO", "$0001,$0002"}, Expansion{"%V", "1,2"},
                      Expansion{"OR(F,t),AND(T,F),AND(T,T)", "T,F,T"}, Expansion{"ASIS(a b)", "a,b"},
                      // An empty first argument moves the others up.
                      Expansion{"ASIS(%Empty,1,2)", "$0001,$0002"}, Expansion{"ASIS(1,%Empty,2)", "$0001,,$0002"},
                      // A blank before "(" makes a word and stops the reading.
                      Expansion{"1,IF (T,2)", "$0001,IF"},
                      // Bounded: a macro that refers to itself, directly or through another.
                      Expansion{"@SELF", ""}, Expansion{"1,@A,2", "$0001,,$0002"}));

TEST(Macros, DeepNestingEndsEmpty) {
  // This test needs its own file, because the suite setup that fills the shared one runs for the
  // parameterized cases, not for a plain TEST.
  VoiceFile f("[Events]\n");
  tAutoVoiceHolder h;
  h.LoadVoiceFile(f.Dir(), "fixture", nullptr);
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "ASIS(";
  deep += "1";
  for (int i = 0; i < 5000; ++i) deep += ")";
  // Past the nesting bound the phrase gives nothing at all. Twenty levels still give the number,
  // so the bound lies between 20 and 5000.
  EXPECT_EQ(h.ExpandPhrase(0, deep, tParamList()), "");
  std::string fine;
  for (int i = 0; i < 20; ++i) fine += "ASIS(";
  fine += "1";
  for (int i = 0; i < 20; ++i) fine += ")";
  EXPECT_EQ(h.ExpandPhrase(0, fine, tParamList()), "$0001");
}

// Named macros that fan out: every level doubles the work, far beyond what
// the nesting bound alone would stop.
struct FanOut {
  // Also the last part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* what;
  std::string macros;  // the lines of [Macro]
};

class ExpansionBound : public ::testing::TestWithParam<FanOut> {};

TEST_P(ExpansionBound, StopsOnceWithOneNoteAndTheNextPhraseIsWhole) {
  // Phrase 0 puts the row's macro A between 7 and 8. Phrase 1 calls SMALL, which is the same for
  // each row and stays within the bound.
  VoiceFile f("[Service]\n0=7,@A,8\n1=1,@SMALL,2\n[Macro]\n" + GetParam().macros +
              "SMALL=@TEN,@TEN,@TEN,@TEN,@TEN,@TEN,@TEN,@TEN,@TEN,@TEN\nTEN=3,3,3,3,3,3,3,3,3,3\n");
  tAutoVoiceHolder h;
  ASSERT_EQ(h.LoadVoiceFile(f.Dir(), "fixture", nullptr), arOk);
  std::vector<std::string> notes;
  h.OnBoundReached([&](const std::string& name) { notes.push_back(name); });
  const std::string stopped = h.GetKeyedPhrase("Service", tParamList(), 0);
  // A search backwards from position 0 can match only at the start, so this checks the prefix.
  EXPECT_EQ(stopped.rfind("$0007,", 0), 0u) << "what came before the bound stays";
  EXPECT_LE(comma::Split(stopped).size(), phrase::kExpansionBound.items);
  EXPECT_LE(stopped.size(), phrase::kExpansionBound.bytes);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "Section=Service,Key=0");
  // The next phrase has its own budget, and a hundred items are far below it.
  const auto whole = comma::Split(h.GetKeyedPhrase("Service", tParamList(), 1));
  // One item for 1, ten times the ten 3s of TEN, and one for 2 make 102, with a 3 at index 50.
  ASSERT_EQ(whole.size(), 102u);
  EXPECT_EQ(whole.front(), "$0001");
  EXPECT_EQ(whole[50], "$0003");
  EXPECT_EQ(whole.back(), "$0002");
  EXPECT_EQ(notes.size(), 1u);
  // So has a phrase expanded directly; its name is its opening.
  h.ExpandPhrase(0, "@A", tParamList());
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1], "Phrase=\"@A\"");
}

// Each level names the next one twice, so the last macro is reached 2^levels times. Chain(2) gives
// L0=@L1,@L1, L1=@L2,@L2 and L2=5, which expands to four items.
std::string Chain(int levels) {
  std::string lines;
  for (int i = 0; i < levels; ++i)
    lines += "L" + std::to_string(i) + "=@L" + std::to_string(i + 1) + ",@L" + std::to_string(i + 1) + "\n";
  return "A=@L0\n" + lines + "L" + std::to_string(levels) + "=5\n";
}

// The rows grow in different ways: by self-reference, through call arguments, by a finite chain,
// by size, where one pass of A holds eight words of 100000 bytes, and by repeated number calls.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpansionBound,
    ::testing::Values(FanOut{"itself_twice", "A=@A,@A\n"}, FanOut{"through_calls", "A=ASIS(@A,@A,@A)\n"},
                      // 2^20 items: finishes without the bound, but far beyond it.
                      FanOut{"chain_of_twenty", Chain(20)},
                      FanOut{"long_words", "A=@W,@W,@W,@W,@W,@W,@W,@W,@A,@A\nW=" + std::string(100000, 'w') + "\n"},
                      FanOut{"numbers", "A=NUMBER(AMOUNT,$1234567),@A,@A\n"}),
    [](const auto& row) { return std::string(row.param.what); });

TEST(PhraseItems, Tokenizer) {
  std::string_view rest = "  12., $1F x_1 f(a(b),c)d %Var.x) @M ,";
  // NextPhraseItem takes one item off the front of rest, so the calls below must stay in the order
  // of the text.
  auto next = [&] { return phrase::NextPhraseItem(rest); };
  auto it = next();
  EXPECT_EQ(it.kind, phrase::ItemKind::Real);
  EXPECT_EQ(it.value, "12.0");
  it = next();
  EXPECT_EQ(it.kind, phrase::ItemKind::Integer);
  EXPECT_EQ(it.value, "$1F");
  EXPECT_EQ(next().value, "x_1");
  it = next();
  EXPECT_EQ(it.kind, phrase::ItemKind::Call);
  // The inner pair of parentheses is matched, so the arguments run to the outer closing one and
  // are kept as unparsed text.
  EXPECT_EQ(it.args, "a(b),c");
  it = next();  // "d" went with the ")"
  EXPECT_EQ(it.kind, phrase::ItemKind::Variable);
  EXPECT_EQ(it.value, "Var.x");
  it = next();
  EXPECT_EQ(it.kind, phrase::ItemKind::NamedMacro);
  // The comma after the last blank counts as one empty item, and only then does the text end.
  EXPECT_EQ(next().kind, phrase::ItemKind::Empty);
  EXPECT_EQ(next().kind, phrase::ItemKind::End);
  rest = "F(1,2";
  it = next();
  EXPECT_EQ(it.args, "1,") << "unclosed: all but the last character";
  // A minus sign starts no item, so a negative number can reach a macro only through a variable.
  rest = "-3";
  EXPECT_EQ(next().kind, phrase::ItemKind::End);
}

// The last digit decides, 1 giving "1" and 2 to 4 giving "4", except that 11, 12 and 14 take "*"
// like the rest, also after a hundred. A negative number takes "*" too.
TEST(SpokenValues, PluralForm) {
  for (int64_t n : {1, 21, 101, 1001}) EXPECT_STREQ(PluralFormOf(n), "1") << n;
  for (int64_t n : {2, 24, 102}) EXPECT_STREQ(PluralFormOf(n), "4") << n;
  for (int64_t n : {0, 5, 11, 12, 14, 20, 111, 112, -1}) EXPECT_STREQ(PluralFormOf(n), "*") << n;
}

TEST(SpokenValues, MillionsBeyondAThousandLoseThatPart) {
  VoiceFile f("[Numbers(Amount)]\n0=100\n1=101\nm.s=x\nm.*=150\nm.1=151\nm.+=152\nt.s=x\n");
  tAutoVoiceHolder h;
  h.LoadVoiceFile(f.Dir(), "fixture", nullptr);
  tParamList vars;
  vars.SetValue("V", "2000000001");
  // 2000000001 holds 2000 millions, of which only the last three digits, 000, are kept. So it
  // speaks 0 (100, hex 64), m.* (150, hex 96), m.+ (152, hex 98) because more follows, and then 1
  // (101, hex 65). The exact million below has nothing after it and ends on m.1.
  EXPECT_EQ(h.ExpandPhrase(0, "NUMBER(AMOUNT,%V)", vars), "$0064,$0096,$0098,$0065");
  vars.SetValue("V", "1000000");
  EXPECT_EQ(h.ExpandPhrase(0, "NUMBER(AMOUNT,%V)", vars), "$0065,$0097");
  // An empty first argument vanishes and moves the number out of place.
  EXPECT_EQ(h.ExpandPhrase(0, "NUMBER(,%V)", vars), "");
}

TEST(VoiceHolder, HoldersOfTheSameBytesShareOneCopy) {
  VoiceFile f("[Events]\n1=1\n");
  tAutoVoiceHolder a, b, c;
  a.LoadVoiceFile(f.Dir(), "fixture", nullptr);
  b.LoadVoiceFile(f.Dir(), "fixture", nullptr);
  // Comparing the pointers, not the contents, is what proves the sharing.
  EXPECT_EQ(a.FindSection("Events"), b.FindSection("Events")) << "one parsed copy, one section table";
  // A holder sees the file as it was when it opened it.
  f.Rewrite("[Events]\n1=2\n");
  c.LoadVoiceFile(f.Dir(), "fixture", nullptr);
  EXPECT_EQ(a.GetEventPhrase(1), "1");
  EXPECT_EQ(c.GetEventPhrase(1), "2");
}

}  // namespace
