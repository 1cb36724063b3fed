// The sample run: loads a plug-in, starts it, lists its scenarios and shows
// what every export answers.
#include <cstdio>
#include <string>
#include <vector>

#include "hostCli.h"
#include "hostNames.h"
#include "hostPlugin.h"
#include "hostRecorder.h"
#include "hostText.h"

using namespace host;
using namespace hs;

namespace {
std::string Codes(int32_t r, int32_t e) { return ResultName(r) + " " + ErrorName(e); }

// Prints the codes, then, on kOk, the text one line at a time, split at CR LF. A final CR LF adds
// no empty line: "a\r\n" has end 1 and pos 3, its size, which ends the loop. A last line without
// CR LF runs to the end of the text.
void ShowText(const char* what, int32_t r, int32_t e, const std::string& text) {
  std::printf("  %s -> %s\n", what, Codes(r, e).c_str());
  if (r == kOk) {
    if (text.empty()) std::printf("    (empty text)\n");
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find("\r\n", pos);
      if (end == std::string::npos) end = text.size();
      std::printf("    | %s\n", FromCp1251(text.substr(pos, end - pos)).c_str());
      pos = end + 2;
    }
  }
}
}  // namespace

int main(int argc, char** argv) {
  // The default stands unless PLUGIN is given, as the parser writes to path just then.
  std::string path = ProductPluginPath();
  CLI::App app("", "pincall-host");
  SetUpCommandLine(
      app, "usage: pincall-host [PLUGIN]\n       pincall-host --help",
      "Loads the plug-in (by default the product beside the program), starts it, lists its scenarios and\n"
      "shows what every export answers. Exit status: 0 done, 1 the plug-in cannot be loaded, 2 wrong usage.");
  app.add_option("PLUGIN", path, "the plug-in to load (a path)");
  if (const int status = ParseCommandLine(app, argc, argv); status >= 0) return status;
  std::printf("Loading %s\n", path.c_str());
  Plugin plugin(path);
  // No export may be called before this test: with a problem listed, some of the pointers may be
  // unresolved.
  if (!plugin.Ok()) {
    for (const auto& p : plugin.Problems()) std::printf("  problem: %s\n", p.c_str());
    return 1;
  }
  std::printf("  all ten exports found by name%s\n",
              platform::Module::HasOrdinals() ? " and by ordinal, at the same addresses" : "");

  // Starts at -1, so that if this first call leaves it unwritten, it doesn't show as code 0.
  int32_t err = -1;
  uint32_t count = 0;
  int32_t r = plugin->autoEnumScenarios(nullptr, &count, &err);
  std::printf("Before autoInitialize:\n  autoEnumScenarios -> %s\n", Codes(r, err).c_str());

  plugin->autoInitialize();
  std::printf("autoInitialize done\n");

  r = plugin->autoEnumScenarios(nullptr, &count, &err);
  std::printf("autoEnumScenarios(count only) -> %s, %u scenario(s)\n", Codes(r, err).c_str(), count);
  // Room for at least one entry keeps data() from being null, which is how the call above asks for
  // the count alone. Three scenarios take 3 * 262 = 786 bytes.
  std::vector<uint8_t> entries(kEntrySize * (count ? count : 1));
  r = plugin->autoEnumScenarios(entries.data(), &count, &err);
  std::printf("autoEnumScenarios(entries) -> %s, %u filled\n", Codes(r, err).c_str(), count);
  for (uint32_t i = 0; i < count; ++i) {
    // Entry 1 starts at byte 262 and its name at 266. The name stays in Windows-1251 for the calls
    // below, which must get it back as the plug-in wrote it; the printed copy alone is converted.
    std::string name(reinterpret_cast<const char*>(entries.data()) + i * kEntrySize + kEntryName);
    std::printf("Scenario \"%s\"\n", FromCp1251(name).c_str());
    std::vector<char> buf(65536);
    uint32_t size = static_cast<uint32_t>(buf.size());
    r = plugin->autoGetScenarioDefaults(name.c_str(), buf.data(), &size, &err);
    ShowText("autoGetScenarioDefaults", r, err, r == kOk ? std::string(buf.data()) : "");
    // Set to the full room again, since the call before had a pointer to size and may have changed
    // it.
    size = static_cast<uint32_t>(buf.size());
    r = plugin->autoGetScenarioDebugData(name.c_str(), buf.data(), &size, &err);
    ShowText("autoGetScenarioDebugData", r, err, r == kOk ? std::string(buf.data()) : "");
  }
  if (count == 0) std::printf("  (no scenarios are registered)\n");

  // The first four bytes are the record's size, 8, in little-endian order. The 0xEE bytes fill the
  // queue length, so if it is left unwritten it prints as 4008636142 and can't pass for an empty
  // queue.
  uint8_t perf[8] = {8, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
  r = plugin->autoGetPerformanceInfo(perf, &err);
  std::printf("autoGetPerformanceInfo -> %s, queue length %u\n", Codes(r, err).c_str(), U32(perf, 4));

  // Preset, so a handle that the call doesn't write prints as 4294967295.
  uint32_t session = 0xFFFFFFFF;
  r = plugin->autoOpenSession(&session, 1, "No Such Scenario", "", &Recorder::Callback, &err);
  std::printf("autoOpenSession(\"No Such Scenario\") -> %s, handle %u\n", Codes(r, err).c_str(), session);
  r = plugin->autoOpenSessionEx(&session, 1, "No Such Scenario", "", &Recorder::Callback, 0, &err);
  std::printf("autoOpenSessionEx(\"No Such Scenario\") -> %s, handle %u\n", Codes(r, err).c_str(), session);
  // The first byte makes the leading 32-bit size 12; the rest is zero. The message goes to number
  // 1, the one both opens used, so when they are refused this shows the answer for a session that
  // isn't open.
  uint8_t rec[12] = {12};
  r = plugin->autoProcessMessage(1, 0x10020001, rec, 0, -1, &err);
  std::printf("autoProcessMessage(session 1) -> %s\n", Codes(r, err).c_str());
  char info[256];
  int32_t isize = sizeof info;
  r = plugin->autoGetSessionInfo(1, info, &isize, &err);
  std::printf("autoGetSessionInfo(session 1) -> %s\n", Codes(r, err).c_str());

  plugin->autoFinalize();
  std::printf("autoFinalize done\n");
  // The library is still loaded, as plugin lives until main returns. The record is used again, so
  // just the codes are printed: its queue length may be the earlier one.
  r = plugin->autoGetPerformanceInfo(perf, &err);
  std::printf("After autoFinalize:\n  autoGetPerformanceInfo -> %s\n", Codes(r, err).c_str());
  return 0;
}
