// vcstool's command line, callable in-process.
#pragma once

#include <string>
#include <vector>

// The exit status: 0, 1 when the file has errors (lint) or cannot be used
// (say), 2 for a wrong command line.
int RunVcsTool(const std::vector<std::string>& args, std::string& out, std::string& err);
