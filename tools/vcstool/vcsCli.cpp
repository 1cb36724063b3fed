// The command line of vcstool: checks a voice definition file and shows
// what callers would hear.
//   vcstool lint FILE [--catalog CATALOG] [--strict]
//   vcstool say FILE --language N|NAME (--event E | --phrase TEXT | --service) [--section S]
//               [--var NAME=VALUE]... [--catalog CATALOG]
#include "vcsCli.h"

#include "core/scnIntText.h"
#include "vcsLint.h"
#include "vcsSay.h"

namespace {

constexpr const char* kUsage =
    "usage: vcstool lint FILE [--catalog CATALOG] [--strict]\n"
    "       vcstool say FILE --language N|NAME (--event E | --phrase TEXT | --service) [--section S]\n"
    "                   [--var NAME=VALUE]... [--catalog CATALOG]\n"
    "       vcstool --help\n"
    "lint prints FILE:LINE: error|warning: message; --strict counts warnings as errors.\n"
    "say prints the voice items the plug-in sends (at most 32 a play) with their words;\n"
    "--language takes a language number or a name of [Languages] (-1: before a language is chosen).\n"
    "exit status: 0 clean, or warnings only (without --strict); 1 errors (with --strict, warnings too),\n"
    "or a file or language say cannot use; 2 wrong usage or an unreadable catalogue.\n";

// Appends to err rather than replacing it, so the line about an unexpected argument stays above
// the usage text. The 2 is passed on as the exit status.
int Usage(std::string& err) {
  err += kUsage;
  return 2;
}

// out is written only on success. RunVcsTool relies on that: a --language that is no number leaves
// say.language at its default and goes to languageName, and a failed --event falls through to the
// unexpected-argument branch.
bool Int(const std::string& s, int& out) {
  int32_t v;
  if (!inttext::TryParseInt32(s, v)) return false;
  out = v;
  return true;
}

}  // namespace

// Options are matched together with the subcommand, so --strict after say or --event after lint
// ends as wrong usage. A repeated --catalog overwrites the earlier one, while each --var adds a
// variable.
int RunVcsTool(const std::vector<std::string>& a, std::string& out, std::string& err) {
  if (a.size() == 1 && (a[0] == "--help" || a[0] == "-h")) {
    out += kUsage;
    return 0;
  }
  if (a.size() < 2 || (a[0] != "lint" && a[0] != "say")) return Usage(err);
  vcs::SayRequest say;
  say.path = a[1];
  std::string catalogPath;
  bool what = false, language = false, strict = false;
  for (std::size_t i = 2; i < a.size(); ++i) {
    // An option that needs a value matches only when a word follows it; as the last word it is
    // reported as unexpected.
    const bool more = i + 1 < a.size();
    if (a[i] == "--catalog" && more) catalogPath = a[++i];
    else if (a[0] == "lint" && a[i] == "--strict") strict = true;
    else if (a[0] == "say" && a[i] == "--language" && more) {
      // A number, or a name of [Languages] such as RU.
      if (!Int(a[i + 1], say.language)) say.languageName = a[i + 1];
      ++i, language = true;
    } else if (a[0] == "say" && a[i] == "--event" && more && Int(a[i + 1], say.event))
      ++i, what = true, say.what = vcs::SayRequest::Event;
    else if (a[0] == "say" && a[i] == "--phrase" && more)
      say.phrase = a[++i], what = true, say.what = vcs::SayRequest::Phrase;
    else if (a[0] == "say" && a[i] == "--service") what = true, say.what = vcs::SayRequest::Service;
    else if (a[0] == "say" && a[i] == "--section" && more) say.section = a[++i];
    else if (a[0] == "say" && a[i] == "--var" && more && a[i + 1].find('=') != std::string::npos) {
      // Split at the first "=", so NAME=a=b gives the value a=b, and NAME= gives an empty one.
      const std::string& v = a[++i];
      say.variables.push_back({v.substr(0, v.find('=')), v.substr(v.find('=') + 1)});
    } else {
      err += "vcstool: unexpected argument " + a[i] + "\n";
      return Usage(err);
    }
  }
  vcs::Catalog catalog;
  if (!catalogPath.empty() && !vcs::LoadCatalog(catalogPath, catalog)) {
    err += "vcstool: cannot read the catalogue " + catalogPath + "\n";
    return 2;
  }
  // Null means that no catalogue was given. One that was read but is empty is still passed on, and
  // lint then finds no words for the numbers it collects.
  const vcs::Catalog* words = catalogPath.empty() ? nullptr : &catalog;
  if (a[0] == "lint") {
    const auto diagnostics = vcs::LintVoiceFile(say.path, words);
    for (const auto& d : diagnostics) out += vcs::FormatDiagnostic(say.path, d) + "\n";
    return vcs::HasError(diagnostics) || (strict && !diagnostics.empty()) ? 1 : 0;
  }
  // Tested after the loop because the options may come in a free order.
  if (!language || !what) return Usage(err);
  std::string said;
  const bool ok = vcs::Say(say, words, said);
  (ok ? out : err) += said;
  return ok ? 0 : 1;
}
