// vcstool: every mistake of a small broken file with the diagnostic it must
// give, the command line's conventions, and what the sample file says.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/unit/voiceFixture.h"
#include "tools/vcstool/vcsCli.h"
#include "tools/vcstool/vcsLint.h"
#include "voices/scnMacroTable.h"
#include "core/scnText1251.h"

using voicetest::VoiceFile;

namespace {

// A small file that lints clean; the slots take a case's lines.
std::string CleanFile() {
  // Slots stand inside the section their lines belong to: languages in [Languages], events in
  // [Events.1], macro in [Macro.1], service at the end of [Service.1]. The end slot comes just
  // before [Service.1], so a case can open sections of its own there without taking over the
  // service lines.
  std::string f = "[Languages]\n1=RU\n{languages}\n[Events]\n0=1\n1=2\n2=3\n3=4\n[Events.1]\n";
  for (int e : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 50})
    f += std::to_string(e) + "=" + std::to_string(e + 1) + "\n";
  f += "{events}\n[Macro.1]\nBALANCE=CURRENCY(AMOUNT,%ACCOUNT.CURR,%ACCOUNT.SUMM)\n{macro}\n";
  f += "[Currency.1]\nempty=232\n643.mod.s=m\n";
  // A counted word has three forms, keyed 1, 4 and *: one for 1, one for 2 to 4 and one for the
  // rest, as Russian needs. All three are given, because the lint reports forms that a macro reads
  // and does not find, as it does for Hour.4 in the cases below.
  for (const char* part : {"mod", "div"})
    for (const char* cls : {"1", "4", "*"}) f += std::string("643.") + part + "." + cls + "=220\n";
  f += "[Numbers(Amount).1]\n";
  for (int n = 0; n < 20; ++n) f += std::to_string(n) + "=" + std::to_string(100 + n) + "\n";
  for (int n = 20; n < 100; n += 10) f += std::to_string(n) + "=" + std::to_string(100 + n) + "\n";
  for (int n = 100; n < 1000; n += 100) f += std::to_string(n) + "=" + std::to_string(200 + n / 100 - 1) + "\n";
  f += "t.s=f\nt.1=210\nt.4=211\nt.*=212\nm.s=m\nm.1=213\nm.4=214\nm.*=215\n";
  f += "{end}\n[Service.1]\nKey=%ACCOUNT.KIND\n0.0=23,@BALANCE\n{service}\n";
  return f;
}

int LineOfSlot(const std::string& file, const std::string& slot) {
  const auto at = file.find("{" + slot + "}");
  return 1 + static_cast<int>(std::count(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// The file with the case's lines in its slots; the other slots become comments.
std::string Fill(const std::string& file, const std::map<std::string, std::string>& slots) {
  // An unfilled slot takes one line, a lone semicolon, so lines keep the numbers LineOfSlot
  // counted. Several lines in a slot move every slot after it, so a case must look for its
  // diagnostic in that slot or an earlier one.
  std::string out = file;
  for (const char* slot : {"languages", "events", "macro", "end", "service"}) {
    const std::string mark = std::string("{") + slot + "}";
    auto it = slots.find(slot);
    out.replace(out.find(mark), mark.size(), it == slots.end() ? ";" : it->second);
  }
  return out;
}

// Writes the text to a file of its own in a temporary directory, lints it and returns the
// diagnostics by value; the file is removed when f goes out of scope. Without a catalogue the lint
// gets a null pointer and cannot tell whether a voice message has words.
std::vector<vcs::Diagnostic> Lint(const std::string& content, bool withCatalog = false) {
  VoiceFile f(content, "case.vcs");
  vcs::Catalog catalog;
  if (withCatalog) {
    EXPECT_TRUE(vcs::LoadCatalog(voicetest::ExamplesDir() + "voices.catalog", catalog));
  }
  return vcs::LintVoiceFile(f.Dir() + "case.vcs", withCatalog ? &catalog : nullptr);
}

// One line per diagnostic, and nothing for a clean file, so comparing it with an empty string
// prints the unwanted findings when a test fails.
std::string Listing(const std::vector<vcs::Diagnostic>& ds) {
  std::string s;
  for (const auto& d : ds) s += vcs::FormatDiagnostic("case.vcs", d) + "\n";
  return s;
}

// The other lint tests fill slots of the same small file and rely on this one: a finding it gave
// unfilled would turn up beside theirs and could upset the exit statuses they expect.
TEST(VcsLint, TheSmallFileAndTheSampleFileLintClean) {
  EXPECT_EQ(Listing(Lint(Fill(CleanFile(), {}))), "");
  vcs::Catalog catalog;
  ASSERT_TRUE(vcs::LoadCatalog(voicetest::ExamplesDir() + "voices.catalog", catalog));
  EXPECT_EQ(Listing(vcs::LintVoiceFile(voicetest::ExamplesDir() + "Default Scenario.vcs", &catalog)), "");
}

struct Case {
  const char* what;
  std::map<std::string, std::string> slots;
  const char* slot;  // the line of the diagnostic: this slot's line plus offset; "" = line `offset`
  int offset;
  // True for an error, false for a warning; a warning case must also leave the file without any
  // error.
  bool error;
  std::string text;  // a part of the message
  bool catalog = false;
};

TEST(VcsLint, EachMistakeGivesItsDiagnostic) {
  const std::string clean = CleanFile();
  // Three of the cases count. G0 is 13 bytes and each G after it is eight copies and seven commas:
  // 111, 895, 7167, 57343 and 458751, so G5 is the first beyond 262144 and stands five lines below
  // the slot. The long phrase has 34 numbers against 32 for one play, which leaves 2 unheard.
  // Under Base=1000 the literal 5 is heard as 1005.
  const std::vector<Case> cases = {
      {"reading stops",
       {{"service", "0.1=23,x.y,24"}},
       "service",
       0,
       true,
       "reading stops at \"x.y\" (it is no item of a phrase); \"x.y,24\" is dropped"},
      {"unclosed parenthesis",
       {{"service", "0.1=23,NUMBER(AMOUNT,5"}},
       "service",
       0,
       true,
       "unbalanced parentheses: 1 \"(\" not closed"},
      {"stray parenthesis", {{"service", "0.1=23),24"}}, "service", 0, true, "a \")\" without its \"(\""},
      {"unbalanced quote", {{"service", "0.1=23,\"24"}}, "service", 0, true, "unbalanced quotes"},
      {"swallowed character",
       {{"service", "0.1=IF(T,23)5"}},
       "service",
       0,
       true,
       "\"5\" right after the \")\" of IF is swallowed"},
      {"unknown macro", {{"service", "0.1=SPEAK(23)"}}, "service", 0, true, "unknown macro SPEAK: it speaks nothing"},
      {"too few arguments",
       {{"service", "0.1=NUMBER(AMOUNT)"}},
       "service",
       0,
       true,
       "NUMBER takes 2 to 3 arguments, NUMBER(kind, number[, form]); it is given 1"},
      {"too many arguments", {{"service", "0.1=NOT(T,F)"}}, "service", 0, true, "NOT takes 1 arguments"},
      {"IFELSE without ELSE", {{"service", "0.1=IFELSE(T,23,else,24)"}}, "service", 0, true, "IFELSE has no \",ELSE\""},
      {"unknown named macro", {{"service", "0.1=@NOPE"}}, "service", 0, true, "named macro @NOPE is not in [Macro.1]"},
      {"macro cycle",
       {{"macro", "LOOP=1,@LOOP2\nLOOP2=@LOOP"}},
       "macro",
       0,
       true,
       "named macros call each other in a cycle: @LOOP -> @LOOP2 -> @LOOP"},
      {"expansion beyond the bound",
       {{"macro",
         "G0=1,1,1,1,1,1,1\nG1=@G0,@G0,@G0,@G0,@G0,@G0,@G0,@G0\nG2=@G1,@G1,@G1,@G1,@G1,@G1,@G1,@G1\n"
         "G3=@G2,@G2,@G2,@G2,@G2,@G2,@G2,@G2\nG4=@G3,@G3,@G3,@G3,@G3,@G3,@G3,@G3\n"
         "G5=@G4,@G4,@G4,@G4,@G4,@G4,@G4,@G4"}},
       "macro",
       5,
       true,
       "@G5 grows to 458751 bytes (its named macros written out), beyond the expansion bound of 262144"},
      {"section a macro needs is missing",
       {{"service", "0.1=DURATION(%ACCOUNT.SUMM)"}},
       "",
       1,
       true,
       "no [TimeUnits] section for language 1 (RU), which DURATION reads"},
      {"keys a macro needs are missing",
       {{"service", "0.1=DATE(AMOUNT,HHNN,%ACCOUNT.LASTSERVTIME)"}, {"end", "[TimeUnits.1]\nHour.1=240\nMinute.*=245"}},
       "end",
       0,
       true,
       "[TimeUnits.1] lacks keys that DATE reads: Hour.4, Hour.*, Minute.1, Minute.4"},
      {"currency word missing",
       {{"end", "[Currency.RU]"}},
       "end",
       0,
       false,
       "section \"[Currency.RU]\" is never read: [Currency.1] holds the lines of that language"},
      {"base not an integer",
       {{"service", "Base=1000x"}},
       "service",
       0,
       true,
       "Base \"1000x\" is not an integer (decimal, or hexadecimal after \"$\"): it counts as 0"},
      {"duplicate key",
       {{"service", "0.0=24"}},
       "service",
       0,
       false,
       "duplicate key \"0.0\" in \"[Service.1]\": the first, on line"},
      {"section nothing reads",
       {{"end", "[Prompts.1]\n1=5"}},
       "end",
       0,
       false,
       "nothing reads \"[Prompts.1]\": the scenario reads only"},
      {"section of no language",
       {{"end", "[Events.FR]\n1=5"}},
       "end",
       0,
       false,
       "nothing reads \"[Events.FR]\": \"FR\" is no language number or name of [Languages]"},
      {"event a language lacks",
       {{"languages", "2=EN"}},
       "",
       1,
       true,
       "[Events] of language 2 (EN) lacks event 4, the PIN prompt: callers hear nothing there"},
      {"event of the menu before a language", {{"end", "[Events]\n0=9"}}, "end", 0, false, "appears again"},
      {"event the scenario never plays",
       {{"events", "77=5"}},
       "events",
       0,
       false,
       "the scenario plays no event \"77\""},
      {"variable never set",
       {{"service", "0.1=23,%ACCOUNT.BALANCE"}},
       "service",
       0,
       false,
       "variable %ACCOUNT.BALANCE is never set"},
      {"literal amount",
       {{"service", "0.1=CURRENCY(AMOUNT,%ACCOUNT.CURR,5)"}},
       "service",
       0,
       false,
       "CURRENCY amount 5 is rebased into a voice number"},
      {"literal number under a base",
       {{"service", "Base=1000\n0.1=NUMBER(AMOUNT,5)"}},
       "service",
       1,
       false,
       "NUMBER number 5 is rebased by Base=1000 and heard as 1005"},
      {"word for a number",
       {{"service", "0.1=NUMBER(AMOUNT,abc)"}},
       "service",
       0,
       true,
       "NUMBER number \"abc\" is a word, not a number: it speaks nothing"},
      {"word for an amount",
       {{"service", "0.1=CURRENCY(AMOUNT,%ACCOUNT.CURR,abc)"}},
       "service",
       0,
       true,
       "CURRENCY amount \"abc\" is a word, not a number"},
      {"phrase beyond one play",
       {{"service",
         "0.1=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34"}},
       "service",
       0,
       false,
       "yields 34 voice numbers (with ACCOUNT.SUMM=1234567.89, ACCOUNT.CURR=643); a play command "
       "carries at most 32, so the last 2 are not heard"},
      {"announcement gap",
       {{"service", "0.2=23"}},
       "service",
       0,
       false,
       "0.2 is never read: the announcement stops at the first missing index, 0.1"},
      {"words missing in the catalogue",
       {{"service", "0.1=23,399"}},
       "service",
       0,
       true,
       "voice message 399 (written 399) has no words in the catalogue",
       true},
      {"saved as UTF-8", {{"end", UTF8("; Привет")}}, "end", 0, true, "the file is UTF-8, not Windows-1251"},
      {"section without its bracket",
       {{"end", "[TimeUnits.1"}},
       "end",
       0,
       true,
       "section name without its closing \"]\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = Fill(clean, c.slots);
    // Counted in the unfilled text, where the marks still stand. An empty slot name makes the
    // offset the line itself: 1 is [Languages], where a section or event that a language lacks is
    // reported. With Base=1000 on the service slot's line, offset 1 points at the phrase below it.
    const int line = (*c.slot ? LineOfSlot(clean, c.slot) : 0) + c.offset;
    const auto ds = Lint(file, c.catalog);
    bool found = false;
    for (const auto& d : ds)
      found |= d.line == line && d.error == c.error && d.message.find(c.text) != std::string::npos;
    EXPECT_TRUE(found) << "wanted on line " << line << (c.error ? " an error: " : " a warning: ") << c.text
                       << "\ngot:\n"
                       << Listing(ds);
    // Holds over the whole file: a warning case fails if its lines cause an error as well, which
    // would change the exit status of a lint.
    EXPECT_EQ(vcs::HasError(ds), c.error) << Listing(ds);
  }
}

// Exit status 1 means errors were found, 0 that none were, though warnings may be printed, and 2
// that the command could not be carried out as given.
TEST(VcsTool, LintSpeaksLikeACompiler) {
  VoiceFile f(Fill(CleanFile(), {{"service", "0.1=23,x.y"}}), "broken.vcs");
  const std::string path = f.Dir() + "broken.vcs";
  std::string out, err;
  EXPECT_EQ(RunVcsTool({"lint", path}, out, err), 1);
  // rfind at position 0 asks whether the output starts with this text, so the path and line must
  // come before anything else.
  EXPECT_EQ(out.rfind(path + ":" + std::to_string(LineOfSlot(CleanFile(), "service")) + ": error: ", 0), 0u) << out;
  f.Rewrite(Fill(CleanFile(), {{"service", "0.0=24"}}), "broken.vcs");
  out.clear();
  EXPECT_EQ(RunVcsTool({"lint", path}, out, err), 0) << "warnings alone: " << out;
  EXPECT_NE(out.find(": warning: duplicate key"), std::string::npos);
  out.clear();
  EXPECT_EQ(RunVcsTool({"lint", voicetest::ExamplesDir() + "Default Scenario.vcs", "--catalog",
                        voicetest::ExamplesDir() + "voices.catalog"},
                       out, err),
            0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(RunVcsTool({"say", path, "--event", "4"}, out, err), 2) << "say needs a language";
  // The directory holds only broken.vcs, so this catalogue cannot be opened: status 2, not the 1
  // of a lint that found errors.
  EXPECT_EQ(RunVcsTool({"lint", path, "--catalog", f.Dir() + "none"}, out, err), 2);
}

// The exit status a rollout script reads: --strict refuses a file whose only
// findings are warnings, such as a fix appended as a duplicate key.
TEST(VcsTool, StrictCountsWarningsAndHelpTellsTheExitStatus) {
  VoiceFile f(Fill(CleanFile(), {{"service", "0.0=24"}}), "fixed.vcs");
  const std::string path = f.Dir() + "fixed.vcs";
  std::string out, err;
  EXPECT_EQ(RunVcsTool({"lint", path}, out, err), 0) << out;
  out.clear();
  EXPECT_EQ(RunVcsTool({"lint", path, "--strict"}, out, err), 1) << out;
  EXPECT_NE(out.find(": warning: duplicate key"), std::string::npos) << out;
  f.Rewrite(Fill(CleanFile(), {}), "fixed.vcs");
  out.clear();
  EXPECT_EQ(RunVcsTool({"lint", path, "--strict"}, out, err), 0) << out;
  out.clear();
  EXPECT_EQ(RunVcsTool({"--help"}, out, err), 0);
  EXPECT_NE(out.find("exit status: 0 clean"), std::string::npos) << out;
  EXPECT_NE(out.find("--strict"), std::string::npos) << out;
  // Language and event are given, so the command is complete without --strict and the 2 can come
  // from that option only.
  EXPECT_EQ(RunVcsTool({"say", path, "--strict", "--language", "1", "--event", "4"}, out, err), 2)
      << "--strict belongs to lint";
}

// Options stand anywhere on the line; a usage error names the argument that
// is wrong and exits 2.
TEST(VcsTool, OptionsAnywhereAndUsageErrorsNameTheArgument) {
  VoiceFile f(Fill(CleanFile(), {{"service", "0.0=24"}}), "fixed.vcs");
  const std::string path = f.Dir() + "fixed.vcs", catalog = voicetest::ExamplesDir() + "voices.catalog";
  // A plain lint of this file exits 0 on its duplicate key, so status 1 shows that --strict was
  // taken wherever it stood: after the file, before it, or behind a catalogue option that comes
  // ahead of the command.
  const std::vector<std::vector<std::string>> strict = {{"lint", path, "--strict"},
                                                        {"lint", "--strict", path},
                                                        {"lint", "--strict", path, "--catalog", catalog},
                                                        {"--catalog", catalog, "lint", "--strict", path}};
  for (const auto& args : strict) {
    std::string out, err;
    EXPECT_EQ(RunVcsTool(args, out, err), 1) << args[1] << " " << args[2] << ": " << err;
    EXPECT_NE(out.find(": warning: duplicate key"), std::string::npos) << out;
  }
  // Each line is wrong in one way, and named is the text the message must hold. That is the bad
  // argument itself, or the missing one: FILE for a lint without a file, --event for a say with
  // nothing to speak. When --event and --phrase are both given, the second is named.
  const struct {
    std::vector<std::string> args;
    const char* named;
  } wrong[] = {
      {{"lint", path, "--frob"}, "--frob"},
      {{"lint", path, "extra.vcs"}, "extra.vcs"},
      {{"lint"}, "FILE"},
      {{"check", path}, "check"},
      {{"say", path, "--language", "1", "--event", "four"}, "--event"},
      {{"say", path, "--language", "1", "--event", "4", "--phrase", "23"}, "--phrase"},
      {{"say", path, "--language", "1"}, "--event"},
      {{"say", path, "--language", "1", "--service", "--var", "NOEQUALS"}, "NOEQUALS"},
      {{"say", path, "--event", "4"}, "--language"},
  };
  for (const auto& w : wrong) {
    std::string out, err;
    EXPECT_EQ(RunVcsTool(w.args, out, err), 2) << w.named;
    EXPECT_NE(err.find(w.named), std::string::npos) << err;
    EXPECT_EQ(err.rfind("vcstool: ", 0), 0u) << err;
  }
}

// Runs say on the sample file with its catalogue and returns what it prints. Each call must exit
// 0, even for an event the file lacks; err is shown only when it does not.
std::string Say(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"say", voicetest::ExamplesDir() + "Default Scenario.vcs"};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back("--catalog");
  all.push_back(voicetest::ExamplesDir() + "voices.catalog");
  std::string out, err;
  EXPECT_EQ(RunVcsTool(all, out, err), 0) << err;
  return out;
}

// What the command line says is UTF-8, the file's texts Windows-1251: a
// variable given in Cyrillic is read as the file's own letters, and shown
// back as it was typed.
TEST(VcsTool, CommandLineTextsAreConvertedToTheFilesCodePage) {
  // The word is no number, so it stays in the items as text and is listed as skipped, while 23 and
  // 24 become $0017 and $0018. Both checks compare UTF-8, so a value left in the file's code page
  // would fail them.
  const std::string said = Say({"--language", "1", "--phrase", "23,%X,24", "--var", UTF8("X=слово")});
  EXPECT_NE(said.find(UTF8("items: $0017,слово,$0018\n")), std::string::npos) << said;
  EXPECT_NE(said.find(UTF8("(skipped: слово)")), std::string::npos) << said;
}

// The answer is a line of items, then the number and words of each recording. Items starting with
// $ are hexadecimal: $03F8 is 1016.
TEST(VcsTool, SaySpeaksTheSampleFile) {
  EXPECT_EQ(Say({"--language", "1", "--event", "4"}), UTF8("items: 5\n  5\tВведите ПИН-код и нажмите решётку\n"))
      << "an event phrase without Base goes out as written";
  EXPECT_EQ(Say({"--language", "2", "--event", "15"}), "items: $03F8\n  1016\tYour talk time is about to end\n")
      << "rebased by the English Base";
  // Language -1 is the state before the caller has chosen: the menu event holds a recording in
  // each language.
  EXPECT_EQ(
      Say({"--language", "-1", "--event", "0"}),
      UTF8("items: 1,1001\n  1\tВыберите язык: для русского языка нажмите один\n  1001\tFor English press two\n"));
  // 1234.56 is heard as 1 thousand, 200, 30, 4 and 56 hundredths. The thousand takes the feminine
  // one, 121 instead of 101; the 4 takes the rouble's form for 2 to 4, 221; the 6 takes the
  // kopeck's form for the rest, 225.
  EXPECT_EQ(Say({"--language", "1", "--service", "--var", "ACCOUNT.KIND=0", "--var", "ACCOUNT.CURR=643", "--var",
                 "ACCOUNT.SUMM=1234.56"}),
            UTF8("items: $0017,$0079,$00D2,$00C9,$0082,$0068,$00DD,$0096,$006A,$00E1\n"
                 "  23\tНа вашем счёте\n  121\tодна\n  210\tтысяча\n  201\tдвести\n  130\tтридцать\n"
                 "  104\tчетыре\n  221\tрубля\n  150\tпятьдесят\n  106\tшесть\n  225\tкопеек\n"));
  // 3725 seconds are 1 hour (3600), 2 minutes (120) and 5 seconds, so each of the three word forms
  // is heard once. One hour takes 101 and two minutes 122, since the number follows the gender of
  // its unit.
  EXPECT_EQ(Say({"--language", "1", "--phrase", "DURATION(%T)", "--var", "T=3725"}),
            UTF8("items: $0065,$00F0,$007A,$00F4,$0069,$00F8\n  101\tодин\n  240\tчас\n  122\tдве\n"
                 "  244\tминуты\n  105\tпять\n  248\tсекунд\n"));
  // The variable counts days, and its fraction is the time of day: .5 is noon, which DDMM does not
  // speak.
  EXPECT_EQ(Say({"--language", "1", "--phrase", "DATE(ORDINAL,DDMM,%D)", "--var", "D=46377.5"}),
            UTF8("items: $0078,$012D,$0105\n  120\tдвадцать\n  301\tпервое\n  261\tдекабря\n"))
      << "the 21st: the tens from the cardinal section, the last digit ordinal";
  EXPECT_EQ(Say({"--language", "RU", "--event", "4"}), Say({"--language", "1", "--event", "4"}))
      << "a language by its name of [Languages]";
  EXPECT_EQ(Say({"--language", "en", "--event", "15"}), "items: $03F8\n  1016\tYour talk time is about to end\n");
  // A missing event is told in the output, not by the exit status, which Say still expects to be
  // 0.
  EXPECT_EQ(Say({"--language", "1", "--event", "77"}),
            "items: \n  (missing: no event 77 in [Events] of language 1; the caller hears nothing there)\n");
  // The balance as the scenario hands it over, whatever the log showed.
  EXPECT_EQ(Say({"--language", "1", "--service", "--var", "ACCOUNT.KIND=0", "--var", "ACCOUNT.CURR=643", "--var",
                 "ACCOUNT.SUMM=5.5"}),
            Say({"--language", "1", "--service", "--var", "ACCOUNT.KIND=0", "--var", "ACCOUNT.CURR=643", "--var",
                 "ACCOUNT.SUMM=5.50"}));
  // The sign goes into the opening words, 28 in place of 23, and the amount itself is spoken
  // without it. The .5 is fifty hundredths, 150, not five.
  EXPECT_EQ(Say({"--language", "1", "--service", "--var", "ACCOUNT.KIND=0", "--var", "ACCOUNT.CURR=643", "--var",
                 "ACCOUNT.SUMM=-5.5"}),
            UTF8("items: $001C,$0069,$00DE,$0096,$00E1\n  28\tЗадолженность по вашему счёту\n  105\tпять\n"
                 "  222\tрублей\n  150\tпятьдесят\n  225\tкопеек\n"))
      << "a debt is said to be one";
  // What one play command carries: 32 numbers, and a line for the rest.
  const std::string phone =
      Say({"--language", "1", "--phrase", "PHONE(%N)", "--var", "N=1234567890123456789012345678901234"});
  // 34 digits give 34 numbers: one line of items, 32 lines of words and one line for the 2 that
  // were cut.
  EXPECT_EQ(std::count(phone.begin(), phone.end(), '\n'), 1 + 32 + 1) << phone;
  EXPECT_NE(phone.find("  (cut: 2 more voice numbers not sent; a play command carries at most 32)\n"),
            std::string::npos)
      << phone;
  EXPECT_EQ(Say({"--language", "1", "--phrase", "23,word,24"}),
            UTF8("items: $0017,word,$0018\n  23\tНа вашем счёте\n  (skipped: word)\n  24\tПоследний звонок\n"));
}

}  // namespace

namespace {

// The lint's table of macros is the set ApplyMacro knows.
TEST(VcsLint, TheMacroTableIsWhatTheHolderRuns) {
  // A language has to be chosen first: macros such as DURATION read sections of that language.
  tAutoVoiceHolder h;
  ASSERT_EQ(h.LoadVoiceFile(voicetest::ExamplesDir(), "Default Scenario", nullptr), arOk);
  ASSERT_EQ(h.SelectLanguage(1, nullptr), arOk);
  // Arguments for which each macro gives some text. That matters because an empty result is what
  // an unknown name such as SPEAK gives, so only a non-empty one shows that the macro was run.
  const std::map<std::string, std::string> sample = {{"CURRENCY", "AMOUNT,643,1.00"},
                                                     {"DATE", "AMOUNT,HH,0.5"},
                                                     {"DURATION", "$003C"},
                                                     {"NUMBER", "AMOUNT,$0005"},
                                                     {"PHONE", "12"},
                                                     {"ASIS", "x"},
                                                     {"IF", "T,x"},
                                                     {"EMPTY", ""},
                                                     {"NOT", "F"},
                                                     {"OR", "T,F"},
                                                     {"AND", "T,T"},
                                                     {"INRANGE", "1.0"},
                                                     {"NEGATIVE", "-1"},
                                                     {"IFELSE", "T,1,ELSE,2"}};
  int count = 0;
  const phrase::MacroInfo* macros = phrase::Macros(count);
  // Equal counts and every table name found in the sample make the two sets equal, so a macro
  // added to the table needs a line above.
  EXPECT_EQ(count, static_cast<int>(sample.size()));
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(sample.count(macros[i].name)) << macros[i].name;
    EXPECT_NE(h.ApplyMacro(macros[i].name, sample.at(macros[i].name)), "") << macros[i].name;
    // Comparing addresses catches a name listed twice as well, since a lookup finds just one of
    // the two.
    EXPECT_EQ(phrase::FindMacro(text1251::UpperCase(macros[i].name)), &macros[i]);
  }
  EXPECT_EQ(h.ApplyMacro("SPEAK", "x"), "");
  EXPECT_EQ(phrase::FindMacro("speak"), nullptr);
  EXPECT_NE(phrase::FindMacro("ifElse"), nullptr) << "letter case ignored";
}

// Lines are counted as editors count them, whatever the line ends.
TEST(VcsLint, LineNumbersWithEveryLineEnd) {
  for (const char* end : {"\n", "\r\n", "\r"}) {
    std::string file = Fill(CleanFile(), {{"service", "0.1=23,x.y"}});
    std::string converted;
    for (char c : file) converted += c == '\n' ? std::string(end) : std::string(1, c);
    const auto ds = Lint(converted);
    ASSERT_FALSE(ds.empty());
    EXPECT_EQ(ds.front().line, LineOfSlot(CleanFile(), "service")) << Listing(ds);
  }
}

}  // namespace
