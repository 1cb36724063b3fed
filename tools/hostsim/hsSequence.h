// A call as a sequence diagram: the caller, the host, the plug-in and the
// tariff service, drawn from hostsim's trace as a Mermaid block.
#pragma once

#include <string>

namespace hs {

// The ```mermaid block; `output` is hostsim's output of a run with the
// trace on.
std::string SequenceDiagram(const std::string& output);

// Writes a title line and SequenceDiagram to a file; false when it cannot be written.
bool WriteSequence(const std::string& path, const std::string& title, const std::string& output);

}  // namespace hs
