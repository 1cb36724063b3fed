/*
 * Puts CLI11's parser behind one shared convention: a tool sets up its app, adds its options and
 * parses, and a status of 0 or more is what main returns at once. CLI11 reports help and wrong
 * arguments by exceptions; they are caught here and become text and a status. Usage errors,
 * whether the parser or the tool itself finds them, take their wording from one function, so they
 * read alike.
 */
#include "hostCli.h"

#include <cstdio>
#include <memory>
#include <utility>

namespace host {

namespace {
// The help's first lines: the tool's own synopsis instead of CLI11's one line.
class UsageFormatter : public CLI::Formatter {
 public:
  explicit UsageFormatter(std::string usage) : fUsage(std::move(usage)) {}
  std::string make_usage(const CLI::App*, std::string) const override { return fUsage; }

 private:
  std::string fUsage;
};

// Climbs to the root app, so an error raised on a subcommand still begins with the tool's name.
std::string ToolName(const CLI::App& app) {
  const CLI::App* top = &app;
  while (top->get_parent() != nullptr) top = top->get_parent();
  return top->get_name();
}
}  // namespace

void SetUpCommandLine(CLI::App& app, std::string usage, std::string footer) {
  if (!usage.empty() && usage.back() != '\n') usage += '\n';
  app.formatter(std::make_shared<UsageFormatter>(std::move(usage)));
  app.footer(std::move(footer));
  app.allow_windows_style_options(false);
  app.set_help_flag("-h,--help", "print this help and exit");
}

int UsageError(const CLI::App& app, const std::string& what, std::string& err) {
  err += ToolName(app) + ": " + what + "\n" + ToolName(app) + ": --help lists the arguments\n";
  return kUsageError;
}

int UsageError(const CLI::App& app, const std::string& what) {
  std::string err;
  const int status = UsageError(app, what, err);
  std::fputs(err.c_str(), stderr);
  return status;
}

int ParseCommandLine(CLI::App& app, const std::vector<std::string>& args, std::string& out, std::string& err) {
  // CLI11's two help exceptions derive from ParseError, so they must be caught before it;
  // otherwise --help would end as a usage error with status 2.
  try {
    app.parse(std::vector<std::string>(args.rbegin(), args.rend()));  // CLI11 takes them last first
    return -1;
  } catch (const CLI::CallForHelp&) {
    out += app.help();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    out += app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::ParseError& e) {
    return UsageError(app, e.what(), err);
  }
}

int ParseCommandLine(CLI::App& app, int argc, char** argv) {
  std::string out, err;
  const int status = ParseCommandLine(app, std::vector<std::string>(argv + 1, argv + argc), out, err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  return status;
}

}  // namespace host
