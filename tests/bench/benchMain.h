// The command line of the benchmarks that run on the benchmark library: the
// tools' convention (--help, a usage error names the argument and exits 2),
// with the library's own --benchmark_* options passed on to it.
#pragma once

namespace bench {

// Parses the command line and runs every registered benchmark; answers the
// exit status. `name` and `what` head the help.
int Main(int argc, char** argv, const char* name, const char* what);

}  // namespace bench
