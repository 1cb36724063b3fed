// Checks of a voice definition file, reported as a compiler reports: by line,
// error or warning. The plug-in's own reader, phrase tokenizer and holder do
// the reading; the checks only look at what they make of the file.
#pragma once

#include "voices/scnExpansionBudget.h"
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace vcs {

struct Diagnostic {
  int line = 0;
  bool error = false;
  std::string message;  // UTF-8
};

// Voice message number in decimal -> words of the recording.
using Catalog = std::map<std::string, std::string>;
// The catalogue file: number, a tab, the words; "#" comments. False when it cannot be read.
bool LoadCatalog(const std::string& path, Catalog& out);

// A named macro whose expansion, with every named macro in it replaced,
// grows beyond the bytes one phrase's expansion may build is reported.
constexpr std::size_t kExpansionBound = phrase::kExpansionBound.bytes;

// Every diagnostic of the file at `path`, in line order; a file that cannot
// be read gives one error on line 0.
std::vector<Diagnostic> LintVoiceFile(const std::string& path, const Catalog* catalog);

// FILE:LINE: error|warning: message
std::string FormatDiagnostic(const std::string& file, const Diagnostic& d);
bool HasError(const std::vector<Diagnostic>& diagnostics);

}  // namespace vcs
