// The command line of vcstool: checks a voice definition file and shows
// what callers would hear.
//   vcstool lint FILE [--catalog CATALOG] [--strict]
//   vcstool say FILE --language N|NAME (--event E | --phrase TEXT | --service) [--section S]
//               [--var NAME=VALUE]... [--catalog CATALOG]
// Options stand anywhere after the command.
#include "vcsCli.h"

#include "core/scnIntText.h"
#include "tools/testhost/hostCli.h"
#include "tools/testhost/hostText.h"
#include "vcsLint.h"
#include "vcsSay.h"

namespace {

constexpr const char* kUsage =
    "usage: vcstool lint FILE [--catalog CATALOG] [--strict]\n"
    "       vcstool say FILE --language N|NAME (--event E | --phrase TEXT | --service) [--section S]\n"
    "                   [--var NAME=VALUE]... [--catalog CATALOG]\n"
    "       vcstool --help\n";
constexpr const char* kFooter =
    "lint prints FILE:LINE: error|warning: message; --strict counts warnings as errors.\n"
    "say prints the voice items the plug-in sends (at most 32 a play) with their words;\n"
    "--language takes a language number or a name of [Languages] (-1: before a language is chosen).\n"
    "Texts given on the command line are UTF-8; the file's are Windows-1251.\n"
    "exit status: 0 clean, or warnings only (without --strict); 1 errors (with --strict, warnings too),\n"
    "or a file or language say cannot use; 2 wrong usage or an unreadable catalogue.";

}  // namespace

// Prints nothing itself: results go to out, complaints to err, and the return value is the exit
// status. toUtf8 turns an argument into UTF-8 before it is converted to the file's code page; null
// means the arguments are UTF-8 already.
int RunVcsTool(const std::vector<std::string>& a, std::string& out, std::string& err,
               std::string (*toUtf8)(const std::string&)) {
  CLI::App app("", "vcstool");
  host::SetUpCommandLine(app, kUsage, kFooter);
  // Exactly one command must be given, so the code after parsing can take whatever isn't lint as
  // say, and both commands can share say.path.
  app.require_subcommand(1);
  vcs::SayRequest say;
  std::string catalogPath, language;
  std::vector<std::string> variables;
  bool strict = false, service = false;
  // Before the command or after it.
  app.add_option("--catalog", catalogPath, "the catalogue of recordings: words for the voice numbers");
  // With fallthrough, an option the command doesn't know goes to the parent app; this is what lets
  // --catalog stand after lint or say.
  CLI::App* lint = app.add_subcommand("lint", "check a voice definition file")->fallthrough();
  lint->add_option("FILE", say.path, "the voice definition file")->required();
  lint->add_flag("--strict", strict, "count warnings as errors");
  CLI::App* speak = app.add_subcommand("say", "show what a caller would hear")->fallthrough();
  speak->add_option("FILE", say.path, "the voice definition file")->required();
  speak->add_option("--language", language, "a language number or a name of [Languages]")->required();
  CLI::Option* event = speak->add_option("--event", say.event, "a voice event");
  CLI::Option* phrase = speak->add_option("--phrase", say.phrase, "a phrase, as a voice file writes it");
  CLI::Option* announcement = speak->add_flag("--service", service, "the account announcement of [Service]");
  // Rules out each pair of the three. That none was given can't be expressed this way, so it is
  // checked after parsing.
  event->excludes(phrase)->excludes(announcement);
  phrase->excludes(announcement);
  speak->add_option("--section", say.section, "the section whose Base a phrase takes (default Service)");
  // Each --var takes a single value; otherwise the list would also swallow what follows, as FILE
  // in "--var A=1 FILE". The check returns a message to refuse a value and an empty string to
  // accept it.
  speak->add_option("--var", variables, "a variable of the phrases")
      ->allow_extra_args(false)
      ->check([](const std::string& v) { return v.find('=') == std::string::npos ? "not NAME=VALUE: " + v : ""; });
  // A command it does not know is named as such, not as a missing one.
  if (!a.empty() && a[0].rfind('-', 0) != 0 && a[0] != "lint" && a[0] != "say")
    return host::UsageError(app, "unknown command " + a[0] + " (lint or say)", err);
  if (const int status = host::ParseCommandLine(app, a, out, err); status >= 0) return status;
  if (speak->parsed()) {
    // Counts how often the options occur, not whether their texts are empty, so --event with an
    // empty text still counts as given.
    if (event->count() + phrase->count() + announcement->count() == 0)
      return host::UsageError(app, "say: one of --event, --phrase and --service is required", err);
    say.what = event->count() > 0    ? vcs::SayRequest::Event
               : phrase->count() > 0 ? vcs::SayRequest::Phrase
                                     : vcs::SayRequest::Service;
    // The texts of the command line, in the file's code page.
    const auto cp1251 = [toUtf8](const std::string& s) { return host::ToCp1251(toUtf8 ? toUtf8(s) : s); };
    // A number is tried first: "2" sets the language number, while a text that doesn't parse as a
    // 32-bit integer is taken as a name.
    int32_t number = 0;
    if (inttext::TryParseInt32(language, number)) say.language = number;
    else say.languageName = cp1251(language);
    // The voice file's texts are Windows-1251, so these must be in the same bytes to match. A
    // character the code page lacks, such as é, becomes '?'.
    say.phrase = cp1251(say.phrase);
    say.section = cp1251(say.section);
    // Splits at the first '=', so "A=b=c" gives the name A and the value "b=c". This relies on the
    // check made while parsing: without a '=', both parts would be the whole text.
    for (const auto& v : variables)
      say.variables.push_back({cp1251(v.substr(0, v.find('='))), cp1251(v.substr(v.find('=') + 1))});
  }
  // Read for either command once the arguments are known to be right. A failure answers 2, like
  // wrong usage, which keeps it apart from the 1 for findings in the voice file.
  vcs::Catalog catalog;
  if (!catalogPath.empty() && !vcs::LoadCatalog(catalogPath, catalog)) {
    err += "vcstool: cannot read the catalogue " + catalogPath + "\n";
    return 2;
  }
  // Null means that no catalogue was named, which differs from one that was read and is empty. The
  // pointer is to the local above, which outlives both uses.
  const vcs::Catalog* words = catalogPath.empty() ? nullptr : &catalog;
  if (lint->parsed()) {
    const auto diagnostics = vcs::LintVoiceFile(say.path, words);
    for (const auto& d : diagnostics) out += vcs::FormatDiagnostic(say.path, d) + "\n";
    // The condition covers both sides of the ||: a file with one warning and no error gives 0, and
    // 1 with --strict.
    return vcs::HasError(diagnostics) || (strict && !diagnostics.empty()) ? 1 : 0;
  }
  std::string said;
  // The same string holds the voice items on success and the complaint on failure; the result
  // decides which stream it joins.
  const bool ok = vcs::Say(say, words, said);
  (ok ? out : err) += said;
  return ok ? 0 : 1;
}
