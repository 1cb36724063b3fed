// Names for the numbered host parameters the PIN scenario asks the host for,
// so that a script may write `param FixPeriod 60` as well as `param 11 60`.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "scenario/scnSettingNames.h"

namespace hs {

struct HostParameterName {
  const char* name;
  int32_t number;
};

// The plug-in's own table of setting names: those it asks the host for, by
// their key where they have one, and the four only the host sets by what they set.
inline const std::vector<HostParameterName>& HostParameterNames() {
  static const std::vector<HostParameterName> names = [] {
    std::vector<HostParameterName> v;
    for (const auto& s : kSettingNames)
      if (s.asksHost) v.push_back({s.name, s.number});
    std::sort(v.begin(), v.end(),
              [](const HostParameterName& a, const HostParameterName& b) { return a.number < b.number; });
    return v;
  }();
  return names;
}

// A number, or a name of the settings above.
inline int32_t HostParameterNumber(const std::string& text) {
  if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-'))
    return static_cast<int32_t>(std::stoll(text, nullptr, 0));
  for (const auto& p : HostParameterNames())
    if (text == p.name) return p.number;
  throw std::runtime_error("unknown host parameter " + text);
}

}  // namespace hs
