// The trace's reading of a command or event record: its name and fields.
#pragma once

#include <cstdint>
#include <string>

namespace hs {

std::string Hex(int32_t v);
// A command or event with its fields, for the trace; empty for a code it
// does not know. serviceIds: a tariff record names its service too.
std::string Decode(int32_t code, const uint8_t* r, uint32_t size, bool serviceIds);

}  // namespace hs
