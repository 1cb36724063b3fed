#include "benchMain.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tools/testhost/hostCli.h"

namespace bench {

int Main(int argc, char** argv, const char* name, const char* what) {
  // The library's options go to the library, the rest to the parser, which
  // knows only --help: anything else is a usage error.
  std::vector<char*> library = {argv[0]};
  std::vector<std::string> ours;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]).rfind("--benchmark_", 0) == 0) library.push_back(argv[i]);
    else ours.push_back(argv[i]);
  }
  CLI::App app("", name);
  host::SetUpCommandLine(
      app, std::string("usage: ") + name + " [--benchmark_OPTION=VALUE]...\n       " + name + " --help",
      std::string(what) +
          "\nThe benchmark library's options, among them: --benchmark_filter=REGEX, --benchmark_min_time=SECONDS,\n"
          "--benchmark_repetitions=N, --benchmark_format=console|json|csv, --benchmark_out=FILE.\n"
          "Exit status: 0 done, 2 wrong usage.");
  std::string out, err;
  const int status = host::ParseCommandLine(app, ours, out, err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  if (status >= 0) return status;
  int count = static_cast<int>(library.size());
  library.push_back(nullptr);
  benchmark::Initialize(&count, library.data());
  // An option of the library's form that it does not know.
  if (count > 1) return host::UsageError(app, std::string("unknown option ") + library[1]);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
