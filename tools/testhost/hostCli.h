// The command line of every host tool and benchmark: one convention, CLI11's
// parser. Options stand anywhere on the line, --help prints the usage, and a
// usage error names the wrong argument and ends the program with status 2.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace host {

constexpr int kUsageError = 2;

// Sets the convention on `app`: its help begins with `usage` (the tool's
// synopsis lines, "usage: TOOL ..."), lists the options and ends with
// `footer` (what the tool does, its exit status). `/x` is never an option,
// on Windows too: it is a path.
void SetUpCommandLine(CLI::App& app, std::string usage, std::string footer);

// Parses the arguments (without the program's name). -1: go on. 0: --help
// was asked, its text added to `out`. kUsageError: the arguments are wrong,
// the message, naming the wrong one, added to `err`.
int ParseCommandLine(CLI::App& app, const std::vector<std::string>& args, std::string& out, std::string& err);
// The same for a program's main: the help to standard output, a usage error
// to standard error.
int ParseCommandLine(CLI::App& app, int argc, char** argv);

// A usage error found after parsing, in the same form: "TOOL: what\n" and
// the hint to --help, added to `err`; answers kUsageError.
int UsageError(const CLI::App& app, const std::string& what, std::string& err);
int UsageError(const CLI::App& app, const std::string& what);

}  // namespace host
