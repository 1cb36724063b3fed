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
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".call") scripts.push_back(e.path());
  std::sort(scripts.begin(), scripts.end());
  for (const auto& path : scripts) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    hs::PrintVoiceFileLint(text.str(), std::cerr);
    const hs::ScriptResult r = hs::RunScript(text.str(), options);
    std::string problem;
    for (const auto& f : r.failures) problem += "  " + f + "\n";
    auto expectedPath = path;
    expectedPath.replace_extension(".expected");
    const std::string actualPath = path.string() + ".actual";
    std::ifstream ex(expectedPath, std::ios::binary);
    std::stringstream want;
    if (ex) want << ex.rdbuf();
    const bool differs = !ex || want.str() != r.output;
    if (differs && update && problem.empty()) {
      // Exactly what the comparison above reads, so the next check passes.
      std::ofstream(expectedPath, std::ios::binary) << r.output;
      std::error_code gone;
      std::filesystem::remove(actualPath, gone);
      updated.push_back(expectedPath.string());
      std::printf("UPDATED %s\n", path.filename().string().c_str());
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
    return failed == 0 && passed + static_cast<int>(updated.size()) > 0 ? 0 : 1;
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 && passed > 0 ? 0 : 1;
}
constexpr const char* kUsage =
    "usage: hostsim --script-reference\n"
    "       hostsim [--trace] [--progress] [--message-by-message] [--worker | --one-processor] [--examples DIR/] "
    "[--plugins DIR/] "
    "[--sequence FILE.md] SCRIPT | --check DIR [--update]\n"
    "       hostsim [--plugins DIR/] --soak CALLS [--seed S] [--faults LIST] [--soak-batch N] [--soak-jobs N]\n"
    "               [--soak-out DIR/] [--soak-tolerate INVARIANTS] | --soak-replay SCRIPT\n"
    "       hostsim --help\n"
    "A script runs through the plug-in in virtual time and prints what the callers heard, the processing log\n"
    "and the billing summary; --script-reference lists its lines. Exit status: 0 every expectation held,\n"
    "1 a FAILED line, 2 wrong usage or an unreadable script. --check DIR runs every script of DIR against its\n"
    ".expected; with --update, a script whose expectations held and whose output changed has its .expected\n"
    "rewritten, and the files rewritten are listed.\n";
// The whole file in one string, read in blocks into room made once from its
// size: a script of many calls is megabytes.
std::string ReadAll(std::ifstream& in) {
  constexpr std::size_t kBlock = 1 << 16;
  std::string text;
  in.seekg(0, std::ios::end);
  // The last block's room is made too, so that it needs no other.
  if (const std::streamoff size = in.tellg(); size > 0) text.reserve(static_cast<std::size_t>(size) + kBlock);
  in.seekg(0, std::ios::beg);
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
  options.pluginDir = platform::ProgramDirectory();
  options.examplesDir = "";
  std::string script, checkDir, replay, sequence;
  hs::SoakOptions soak;
  bool soakOn = false, seedGiven = false, jobsGiven = false, help = false, update = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto list = [](const std::string& text) {
      std::set<std::string> items;
      std::stringstream in(text);
      for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) items.insert(item);
      return items;
    };
    if (a == "--soak" && i + 1 < argc) {
      soakOn = true;
      soak.calls = std::stoll(argv[++i]);
    } else if (a == "--seed" && i + 1 < argc) {
      soak.seed = std::stoull(argv[++i]);
      seedGiven = true;
    } else if (a == "--faults" && i + 1 < argc) soak.faults = argv[++i];
    else if (a == "--soak-batch" && i + 1 < argc) soak.batchCalls = std::stoi(argv[++i]);
    else if (a == "--soak-jobs" && i + 1 < argc) {
      soak.jobs = std::max(1, std::stoi(argv[++i]));
      jobsGiven = true;
    } else if (a == "--soak-part" && i + 1 < argc) {
      // Started by a soak in several processes: which of the batches this process runs.
      const std::string k = argv[++i];
      const auto slash = k.find('/');
      soak.part = std::stoi(k.substr(0, slash));
      soak.parts = slash == std::string::npos ? 0 : std::stoi(k.substr(slash + 1));
    } else if (a == "--soak-out" && i + 1 < argc) soak.outDir = argv[++i];
    else if (a == "--soak-tolerate" && i + 1 < argc) soak.tolerated = list(argv[++i]);
    else if (a == "--soak-replay" && i + 1 < argc) replay = argv[++i];
    else if (a == "--script-reference") {
      hs::PrintScriptReference(std::cout);
      return 0;
    } else if (a == "--trace") options.trace = true;
    else if (a == "--progress") options.progress = true;
    else if (a == "--message-by-message") options.messageByMessage = true;
    else if (a == "--one-processor") {
      options.onHostThread = false;
      options.oneProcessor = true;
    } else if (a == "--worker") options.onHostThread = false;
    else if (a == "--examples" && i + 1 < argc) options.examplesDir = argv[++i];
    else if (a == "--plugins" && i + 1 < argc) options.pluginDir = argv[++i];
    else if (a == "--check" && i + 1 < argc) checkDir = argv[++i];
    else if (a == "--update") update = true;
    else if (a == "--sequence" && i + 1 < argc) sequence = argv[++i];
    else if (a == "--help" || a == "-h") help = true;
    else script = a;
  }
  if (!checkDir.empty()) return CheckFolder(checkDir, options, update);
  if (soakOn) {
    // A seed of its own when none is given, printed so that a finding can be replayed.
    if (!seedGiven) soak.seed = std::random_device()() ^ (static_cast<uint64_t>(std::random_device()()) << 32);
    soak.script = options;
    if (!jobsGiven) soak.jobs = hs::DefaultSoakJobs();
    // Every other soak process runs this program again, with the same arguments and this seed.
    soak.partCommand.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      if ((a == "--soak-jobs" || a == "--seed") && i + 1 < argc) {
        ++i;
        continue;
      }
      soak.partCommand.push_back(a);
    }
    soak.partCommand.push_back("--seed");
    soak.partCommand.push_back(std::to_string(soak.seed));
    return hs::RunSoak(soak, std::cout);
  }
  if (!replay.empty()) script = replay;
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (script.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::ifstream in(script, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", script.c_str());
    return 2;
  }
  const std::string text = ReadAll(in);
  if (!replay.empty()) return hs::ReplaySoak(text, options, std::cout);
  hs::PrintVoiceFileLint(text, std::cerr);
  const bool traceAsked = options.trace;
  options.trace = options.trace || !sequence.empty();  // the diagram is drawn from the trace
  if (sequence.empty()) options.stream = stdout;       // never whole in memory
  const hs::ScriptResult r = hs::RunScript(text, options);
  if (!sequence.empty() && !hs::WriteSequence(sequence, std::filesystem::path(script).filename().string(), r.output)) {
    std::fprintf(stderr, "cannot write %s\n", sequence.c_str());
    return 2;
  }
  if (options.stream == nullptr) {
    // Written in place, as a C string (up to a zero byte, should one be there).
    const auto [before, after] =
        traceAsked ? std::pair<std::string_view, std::string_view>(r.output, {}) : hs::AroundTrace(r.output);
    auto put = [](std::string_view part) {
      if (!part.empty()) std::fwrite(part.data(), 1, part.size(), stdout);
    };
    const std::string_view shown = before.substr(0, before.find('\0'));
    put(shown);
    if (shown.size() == before.size()) put(after.substr(0, after.find('\0')));
  }
  for (const auto& f : r.failures) std::printf("FAILED: %s\n", f.c_str());
  if (r.failures.empty()) std::printf("All expectations held.\n");
  return r.failures.empty() ? 0 : 1;
}
