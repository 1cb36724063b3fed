// The keywords of the macro language and the arguments each one reads, for
// the tools that check phrases before callers hear them.
#pragma once

#include <string_view>

namespace phrase {

struct MacroInfo {
  const char* name;  // upper case, as ApplyMacro compares it
  int minArgs;       // fewer: the macro speaks nothing (or tests nothing)
  int maxArgs;       // more are ignored; -1: any number
  const char* arguments;
};

// Null for a name that is no macro (letter case ignored).
const MacroInfo* FindMacro(std::string_view name);
// Every macro, in the order of the language's description.
const MacroInfo* Macros(int& count);

}  // namespace phrase
