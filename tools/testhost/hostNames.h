// Names of result and error codes for people reading the host's output.
#pragma once

#include <cstdint>
#include <string>

namespace host {
std::string ResultName(int32_t r);
std::string ErrorName(int32_t e);
}  // namespace host
