/*
 * Looks macros up in the constant table kMacros by walking its rows; the pointers handed out refer
 * to static storage and stay valid throughout the program.
 */
#include "voices/scnMacroTable.h"

#include "core/scnText1251.h"

namespace phrase {

const MacroInfo* FindMacro(std::string_view name) {
  for (const auto& m : kMacros)
    if (text1251::SameText(name, m.name)) return &m;
  return nullptr;
}

const MacroInfo* Macros(int& count) {
  count = static_cast<int>(std::size(kMacros));
  return kMacros;
}

}  // namespace phrase
