// pincall_call_flow: writes docs/call-flow.dot and docs/call-flow.svg, or
// checks that the committed ones are what the code does now.
//   pincall_call_flow --write DOCS_DIR
//   pincall_call_flow --check DOCS_DIR
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "callFlow.h"
#include "platform/scnModule.h"
#include "tools/testhost/hostCli.h"

int main(int argc, char** argv) {
  std::string write, check;
  CLI::App app("", "pincall_call_flow");
  host::SetUpCommandLine(app, "usage: pincall_call_flow --write|--check DOCS_DIR\n       pincall_call_flow --help",
                         "Draws the call-flow picture from the transitions hostsim observes over the example scripts.\n"
                         "Exit status: 0 written or current, 1 not current or not drawn, 2 wrong usage.");
  CLI::Option* writing =
      app.add_option("--write", write, "write DOCS_DIR/call-flow.dot and .svg")->type_name("DOCS_DIR");
  CLI::Option* checking =
      app.add_option("--check", check, "check that the committed ones are current")->type_name("DOCS_DIR");
  writing->excludes(checking);
  app.require_option(1);
  if (const int status = host::ParseCommandLine(app, argc, argv); status >= 0) return status;
  const bool writes = writing->count() > 0;
  const std::string docs = (writes ? write : check) + "/";
  callflow::Sources sources{PINCALL_SOURCE_DIR, std::string(PINCALL_SOURCE_DIR) + "/examples/",
                            platform::ProgramDirectory()};
  std::vector<std::string> problems;
  const std::string dot = callflow::Describe(sources, problems);
  for (const auto& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
  if (!problems.empty()) return 1;
  const std::string svg = callflow::Draw(dot);
  if (svg.empty()) {
    std::fprintf(stderr, "dot (Graphviz) could not draw the picture\n");
    return 1;
  }
  if (writes) {
    std::ofstream(docs + "call-flow.dot", std::ios::binary) << dot;
    std::ofstream(docs + "call-flow.svg", std::ios::binary) << svg;
    return 0;
  }
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  int status = 0;
  if (read(docs + "call-flow.dot") != dot) {
    std::fprintf(stderr, "docs/call-flow.dot is not what the scenario does now; run pincall_call_flow --write docs\n");
    status = 1;
  }
  if (callflow::WithoutGenerator(read(docs + "call-flow.svg")) != callflow::WithoutGenerator(svg)) {
    std::fprintf(stderr,
                 "docs/call-flow.svg was not drawn from docs/call-flow.dot; run pincall_call_flow --write docs\n");
    status = 1;
  }
  if (status == 0) std::printf("docs/call-flow.dot and .svg match the transitions of the example scripts\n");
  return status;
}
