// Names for the numbered host parameters the PIN scenario asks the host for,
// so that a script may write `param FixPeriod 60` as well as `param 11 60`.
#pragma once

#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace hs {

struct HostParameterName {
  const char* name;
  int32_t number;
};

// The scenario's setting keys where it has one; the four it only ever asks
// the host for are named after what they set.
inline const std::vector<HostParameterName>& HostParameterNames() {
  static const std::vector<HostParameterName> names = {
      {"DefaultTO", 1},     {"FirstPINTO", 2},          {"NumberTO", 3},         {"EnterPINTO", 4},
      {"AON", 8},           {"FixPeriod", 11},          {"WarnTime", 12},        {"AnswerTO", 13},
      {"AnswerTO810", 14},  {"RepeatCount", 17},        {"AutoServ0", 18},       {"Maratory", 23},
      {"MaxPINErrors", 24}, {"ExtRedirOnWrongPIN", 32}, {"ExtRedirOnPinTO", 33}, {"ExtRedirectionTO", 34},
  };
  return names;
}

// A number, or a name of the table above.
inline int32_t HostParameterNumber(const std::string& text) {
  if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-'))
    return static_cast<int32_t>(std::stoll(text, nullptr, 0));
  for (const auto& p : HostParameterNames())
    if (text == p.name) return p.number;
  throw std::runtime_error("unknown host parameter " + text);
}

}  // namespace hs
