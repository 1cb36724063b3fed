// vcstool: lint and preview of voice definition files.
#include <cstdio>

#include "platform/scnModule.h"
#include "vcsCli.h"

int main(int argc, char** argv) {
  std::string out, err;
  const int status = RunVcsTool(std::vector<std::string>(argv + 1, argv + argc), out, err, &platform::ArgumentInUtf8);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  return status;
}
