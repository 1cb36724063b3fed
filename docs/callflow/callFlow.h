// The call flow of the PIN scenario as a Graphviz description: every state of
// the scenario's state table, and every transition hostsim observes when it
// runs the example call scripts through the plug-in, labelled with the event,
// time-out or tariff reply that caused it.
#pragma once

#include <string>
#include <vector>

namespace callflow {

struct Sources {
  std::string sourceDir;    // the source tree, for the state table
  std::string examplesDir;  // examples/, with a trailing separator, as the plug-in names paths
  std::string pluginDir;    // where the plug-in builds lie
};

// The .dot text; `problems` gets the scripts that could not run.
std::string Describe(const Sources& sources, std::vector<std::string>& problems);

// The SVG that `dot` draws from a description; empty when dot cannot run.
std::string Draw(const std::string& dotText);

// An SVG without the line naming the Graphviz version that drew it.
std::string WithoutGenerator(const std::string& svg);

}  // namespace callflow
