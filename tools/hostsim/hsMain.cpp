// hostsim: runs a call script through the real plug-in and prints what the
// callers heard, the processing log and the billing summary.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>

#include "platform/scnModule.h"
#include "tools/testhost/hostCli.h"
#include "hsScript.h"
#include "hsSoak.h"
#include "hsSequence.h"
#include "hsTraceSteps.h"
#include "hsVoiceLint.h"

namespace {
// Runs every script of a folder and compares what it prints with the
// script's .expected file beside it: one process for all of them. With
// `update`, the output of a script whose expectations held replaces an
// .expected it differs from, and the files so rewritten are listed.
int CheckFolder(const std::string& dir, const hs::ScriptOptions& options, bool update) {
  int failed = 0, passed = 0;
  std::vector<std::string> updated;
  std::vector<std::filesystem::path> scripts;
  // The file system lists a folder in no set order, so the paths are collected and sorted before
  // any script runs; the PASS and FAIL lines then come in the same order each time.
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".call") scripts.push_back(e.path());
  std::sort(scripts.begin(), scripts.end());
  for (const auto& path : scripts) {
    // Binary here and for the .expected and .actual files, so line ends are neither translated nor
    // able to make equal outputs differ.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string name = path.filename().string();
    const hs::ScriptResult r = hs::RunScript(text.str(), options);
    // Warnings go to stderr and stay out of `problem`, so a script with warnings alone can still
    // pass.
    for (const auto& w : r.warnings) std::cerr << hs::FormatDiagnostic(name, w, false) << "\n";
    // Gathers everything that makes the script fail, one indented line each; empty at the end
    // means PASS.
    std::string problem;
    for (const auto& e : r.errors) problem += "  " + hs::FormatDiagnostic(name, e, true) + "\n";
    if (r.parsed)
      for (const auto& f : r.failures) problem += "  " + f + "\n";
    // The two names are built differently: for a.call the extension is replaced, giving
    // a.expected, while the other is appended, giving a.call.actual. Neither ends in .call, so the
    // next run does not take them for scripts.
    auto expectedPath = path;
    expectedPath.replace_extension(".expected");
    const std::string actualPath = path.string() + ".actual";
    std::ifstream ex(expectedPath, std::ios::binary);
    std::stringstream want;
    if (ex) want << ex.rdbuf();
    // A missing .expected counts as a difference: a new script fails a plain check, and --update
    // creates the file for it.
    const bool differs = !ex || want.str() != r.output;
    // `problem` has to be empty here, before the difference itself is added to it below. A script
    // with errors or failed expectations thus keeps its old .expected under --update and is
    // reported as FAIL.
    if (differs && update && problem.empty()) {
      // Exactly what the comparison above reads, so the next check passes.
      std::ofstream(expectedPath, std::ios::binary) << r.output;
      // The error_code overload does not throw; mostly there is no .actual left from an earlier
      // run to remove.
      std::error_code gone;
      std::filesystem::remove(actualPath, gone);
      updated.push_back(expectedPath.string());
      std::printf("UPDATED %s\n", path.filename().string().c_str());
      // Skips the counting below: an updated script is neither passed nor failed and is counted by
      // `updated` alone.
      continue;
    }
    if (differs) {
      problem += "  output differs from " + expectedPath.filename().string() + " (see .actual)\n";
      std::ofstream(actualPath, std::ios::binary) << r.output;
    }
    std::printf("%s %s\n", problem.empty() ? "PASS" : "FAIL", path.filename().string().c_str());
    if (!problem.empty()) std::fputs(problem.c_str(), stdout);
    (problem.empty() ? passed : failed)++;
  }
  if (update) {
    std::printf("%d passed, %zu updated, %d failed\n", passed, updated.size(), failed);
    for (const auto& u : updated) std::printf("updated: %s\n", u.c_str());
    // A folder without scripts is a failure too. 3 passed, 2 updated, 0 failed returns 0; 0
    // passed, 0 updated, 0 failed returns 1.
    return failed == 0 && passed + static_cast<int>(updated.size()) > 0 ? 0 : 1;
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 && passed > 0 ? 0 : 1;
}
constexpr const char* kUsage =
    "usage: hostsim [--trace] [--progress] [--message-by-message] [--worker | --one-processor] [--examples DIR/]\n"
    "               [--plugins DIR/] [--voice-file FILE|DIR] [--param NAME=VALUE]... [--sequence FILE.md]\n"
    "               [--csv FILE] SCRIPT\n"
    "       hostsim [options of a script] --check DIR [--update]\n"
    "       hostsim [--plugins DIR/] --soak CALLS [--seed S] [--faults LIST] [--soak-batch N] [--soak-jobs N]\n"
    "               [--soak-out DIR/] [--soak-tolerate INVARIANTS] | --soak-replay SCRIPT\n"
    "       hostsim --script-reference\n"
    "       hostsim --help\n";
// The exit statuses promised here are the ones main returns for a script; change both together.
constexpr const char* kAbout =
    "A script runs through the plug-in in virtual time and prints what the callers heard, the processing log,\n"
    "the billing summary and the call statistics; --script-reference lists its lines. --voice-file and --param\n"
    "apply to every call of the run, in place of the script's VCSFileName and parameters; --csv writes one row\n"
    "per service. Exit status: 0 every expectation held, 1 a FAILED line, 2 wrong usage, an unreadable script or\n"
    "a line of it that cannot be read (FILE:LINE: error: ...). --check DIR runs every script of DIR against its\n"
    ".expected; with --update, a script whose expectations held and whose output changed has its .expected\n"
    "rewritten, and the files rewritten are listed.";
// The whole file in one string, read in blocks into room made once from its
// size: a script of many calls is megabytes.
std::string ReadAll(std::ifstream& in) {
  constexpr std::size_t kBlock = 1 << 16;
  std::string text;
  in.seekg(0, std::ios::end);
  // The last block's room is made too, so that it needs no other.
  if (const std::streamoff size = in.tellg(); size > 0) text.reserve(static_cast<std::size_t>(size) + kBlock);
  in.seekg(0, std::ios::beg);
  // Each pass grows the text by a block, reads into the new room and cuts off what was not filled.
  // A file of 100000 bytes takes 65536, then 34464; that short read sets the stream's fail state
  // and ends the loop. A file of exactly 65536 bytes needs a second pass that reads nothing and
  // shrinks the text back.
  while (in) {
    const std::size_t have = text.size();
    text.resize(have + kBlock);
    in.read(text.data() + have, static_cast<std::streamsize>(kBlock));
    text.resize(have + static_cast<std::size_t>(in.gcount()));
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  hs::ScriptOptions options;
  // Set before parsing: the option writes to the same variable only when it is given, so this
  // stays as the default.
  options.pluginDir = platform::ProgramDirectory();
  options.examplesDir = "";
  std::string script, checkDir, replay, sequence, csv, faults, tolerated, soakPart;
  std::vector<std::string> params;
  hs::SoakOptions soak;
  bool update = false, reference = false, worker = false;
  CLI::App app("", "hostsim");
  host::SetUpCommandLine(app, kUsage, kAbout);
  app.add_option("SCRIPT", script, "the call script to run")->type_name("");
  app.add_flag("--script-reference", reference, "print the lines a script may hold");
  app.add_flag("--trace", options.trace, "put the trace of every command and event into the output");
  app.add_flag("--progress", options.progress, "show how far a long run is");
  app.add_flag("--message-by-message", options.messageByMessage, "wait for the plug-in after every action");
  app.add_flag("--worker", worker, "the plug-in's worker delivers the events");
  app.add_flag("--one-processor", options.oneProcessor, "the worker and the host on the processor hostsim starts on");
  app.add_option("--examples", options.examplesDir, "where the catalogue and parameter files lie")->type_name("DIR/");
  app.add_option("--plugins", options.pluginDir, "where the builds of the plug-in lie")->type_name("DIR/");
  app.add_option("--voice-file", options.voiceFile,
                 "every call loads this voice file, or the file of its own name in this folder")
      ->type_name("FILE|DIR")
      ->check(CLI::Validator(CLI::ExistingPath).description(""));
  // One value for each --param: an option bound to a vector would otherwise go on taking
  // arguments, and the SCRIPT after `--param A=1` would be read as another parameter.
  app.add_option("--param", params, "a session parameter of every call, in place of the script's")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false)
      ->check([](const std::string& v) {
        // The validator returns the error message, or an empty string to accept. "=5" is refused
        // for its empty name; "A=" passes with an empty value.
        return v.find('=') == std::string::npos || v.find('=') == 0 ? "not NAME=VALUE: " + v : std::string();
      });
  app.add_option("--sequence", sequence, "also write the call as a sequence diagram")->type_name("FILE.md");
  app.add_option("--csv", csv, "write one row per service: caller, number, granted, billed, payment, end reason")
      ->type_name("FILE");
  app.add_option("--check", checkDir, "run every DIR/*.call against its .expected")->type_name("DIR");
  app.add_flag("--update", update, "with --check: rewrite the .expected whose output changed");
  app.add_option("--soak", soak.calls, "randomized faulty calls, this many")->type_name("CALLS");
  app.add_option("--seed", soak.seed, "the soak's seed (default: a random one, printed)")->type_name("S");
  app.add_option("--faults", faults, "the soak's fault families: a comma list, default, all or none")
      ->type_name("LIST");
  app.add_option("--soak-batch", soak.batchCalls, "calls of one batch (default 100)")->type_name("N");
  app.add_option("--soak-jobs", soak.jobs, "processes running batches at once")->type_name("N");
  app.add_option("--soak-out", soak.outDir, "where the shrunk findings go")->type_name("DIR/");
  app.add_option("--soak-tolerate", tolerated, "kinds of finding reported without failing")->type_name("INVARIANTS");
  app.add_option("--soak-replay", replay, "run a soak's script and check it as the soak does")->type_name("SCRIPT");
  // Given by a soak in several processes to each one it starts: which batches it runs.
  app.add_option("--soak-part", soakPart)->group("");
  // A status of 0 or more ends the program here with that status; a negative one means go on.
  if (const int status = host::ParseCommandLine(app, argc, argv); status >= 0) return status;
  if (reference) {
    hs::PrintScriptReference(std::cout);
    return 0;
  }
  auto given = [&](const char* name) { return app.count(name) > 0; };
  // Each term is 0 or 1, so the sum is the number of modes asked for, and exactly one is allowed.
  const int modes = !script.empty() + given("--check") + given("--soak") + given("--soak-replay");
  if (modes != 1)
    return host::UsageError(app, modes == 0 ? "a SCRIPT, --check DIR, --soak CALLS or --soak-replay SCRIPT is required"
                                            : "one of SCRIPT, --check DIR, --soak CALLS and --soak-replay SCRIPT");
  if (update && !given("--check")) return host::UsageError(app, "--update goes with --check DIR");
  if ((!csv.empty() || !sequence.empty()) && script.empty())
    return host::UsageError(app, std::string(csv.empty() ? "--sequence" : "--csv") + " goes with a SCRIPT");
  // Either option moves delivery off the host's thread, so --one-processor works without --worker
  // beside it.
  if (worker || options.oneProcessor) options.onHostThread = false;
  for (const auto& p : params) {
    const std::string text = platform::ArgumentInUtf8(p);
    // Splits at the first '=' only, so A=b=c gives the name A and the value b=c. The check on the
    // option has made sure that there is one.
    options.params.push_back({text.substr(0, text.find('=')), text.substr(text.find('=') + 1)});
  }
  // The lint writes to stderr, apart from the script's output. Soak and replay clear this hook
  // again below.
  options.beforeRun = [](const hs::ScriptPlan& plan) { hs::PrintVoiceFileLint(plan, std::cerr); };
  // Runs before options.stream is set further down: the comparison needs the output in the result,
  // not on stdout.
  if (!checkDir.empty()) return CheckFolder(checkDir, options, update);
  if (given("--soak")) {
    if (!faults.empty()) soak.faults = faults;
    // A comma list whose empty items are skipped: "a,,b" gives a and b.
    std::stringstream in(tolerated);
    for (std::string item; std::getline(in, item, ',');)
      if (!item.empty()) soak.tolerated.insert(item);
    if (!soakPart.empty()) {
      // "2/8" gives part 2 of 8 parts. std::stoi throws where it finds no number or one too large,
      // and that becomes a usage error.
      const auto slash = soakPart.find('/');
      try {
        soak.part = std::stoi(soakPart.substr(0, slash));
        soak.parts = slash == std::string::npos ? 0 : std::stoi(soakPart.substr(slash + 1));
      } catch (const std::exception&) {
        return host::UsageError(app, "--soak-part: K/N expected, not " + soakPart);
      }
    }
    soak.jobs = std::max(1, soak.jobs);
    // A seed of its own when none is given, printed so that a finding can be replayed.
    if (!given("--seed")) soak.seed = std::random_device()() ^ (static_cast<uint64_t>(std::random_device()()) << 32);
    // Cleared before the options are copied into soak.script, or the copy would still carry the
    // lint.
    options.beforeRun = nullptr;
    soak.script = options;
    if (!given("--soak-jobs")) soak.jobs = hs::DefaultSoakJobs();
    // Every other soak process runs this program again, with the same arguments and this seed.
    soak.partCommand.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      // Both spellings are dropped: "--seed=7" is one argument, "--seed 7" is two, so the branch
      // below steps over the value as well.
      if (a.rfind("--soak-jobs=", 0) == 0 || a.rfind("--seed=", 0) == 0) continue;
      if ((a == "--soak-jobs" || a == "--seed") && i + 1 < argc) {
        ++i;
        continue;
      }
      soak.partCommand.push_back(a);
    }
    // Added last and from soak.seed, so that a seed drawn at random above reaches the other
    // processes too; without it each would draw its own.
    soak.partCommand.push_back("--seed");
    soak.partCommand.push_back(std::to_string(soak.seed));
    return hs::RunSoak(soak, std::cout);
  }
  // A replayed script is opened and read by the same code as a plain one, then branches off before
  // the output options are applied.
  if (!replay.empty()) script = replay;
  std::ifstream in(script, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "hostsim: cannot read %s\n", script.c_str());
    return 2;
  }
  const std::string text = ReadAll(in);
  if (!replay.empty()) {
    options.beforeRun = nullptr;
    return hs::ReplaySoak(text, options, std::cout);
  }
  // Kept before the next line may turn the trace on for the diagram alone; the printing below then
  // leaves out a trace nobody asked for.
  const bool traceAsked = options.trace;
  options.trace = options.trace || !sequence.empty();  // the diagram is drawn from the trace
  if (sequence.empty()) options.stream = stdout;       // never whole in memory
  options.callRecords = !csv.empty();
  const hs::ScriptResult r = hs::RunScript(text, options);
  for (const auto& w : r.warnings) std::fprintf(stderr, "%s\n", hs::FormatDiagnostic(script, w, false).c_str());
  if (!r.parsed) {
    for (const auto& e : r.errors) std::fprintf(stderr, "%s\n", hs::FormatDiagnostic(script, e, true).c_str());
    return 2;
  }
  if (!sequence.empty() && !hs::WriteSequence(sequence, std::filesystem::path(script).filename().string(), r.output)) {
    std::fprintf(stderr, "hostsim: cannot write %s\n", sequence.c_str());
    return 2;
  }
  if (!csv.empty()) {
    std::ofstream records(csv, std::ios::binary);
    hs::WriteCallRecordsCsv(records, r.records);
    // The flush brings out write errors still held in the buffer, and it also fails when the file
    // could not be opened, so one test covers both.
    if (!records.flush()) {
      std::fprintf(stderr, "hostsim: cannot write %s\n", csv.c_str());
      return 2;
    }
  }
  // Only with --sequence: otherwise the run has already written its output to stdout.
  if (options.stream == nullptr) {
    // Written in place, as a C string (up to a zero byte, should one be there).
    const auto [before, after] =
        traceAsked ? std::pair<std::string_view, std::string_view>(r.output, {}) : hs::AroundTrace(r.output);
    auto put = [](std::string_view part) {
      if (!part.empty()) std::fwrite(part.data(), 1, part.size(), stdout);
    };
    const std::string_view shown = before.substr(0, before.find('\0'));
    put(shown);
    // The part after the trace is printed only if the part before it held no zero byte. With "ab",
    // a zero byte and "cd" before the trace, "ab" is all that is shown.
    if (shown.size() == before.size()) put(after.substr(0, after.find('\0')));
  }
  for (const auto& f : r.failures) std::printf("FAILED: %s\n", f.c_str());
  if (r.failures.empty()) std::printf("All expectations held.\n");
  // Failed expectations give 1; the 2 of the earlier returns is kept for wrong usage and for files
  // that cannot be read or written.
  return r.failures.empty() ? 0 : 1;
}
