// vcstool's command line, callable in-process.
#pragma once

#include <string>
#include <vector>

// The exit status: 0, 1 when the file has errors (lint) or cannot be used
// (say), 2 for a wrong command line. The texts of the arguments (a phrase,
// variables, a section, a language's name) are UTF-8, or turned into UTF-8
// by `toUtf8` (a program's main gives them as the system handed them over).
int RunVcsTool(const std::vector<std::string>& args, std::string& out, std::string& err,
               std::string (*toUtf8)(const std::string&) = nullptr);
