#include "voices/scnMacroTable.h"

#include <iterator>

#include "core/scnText1251.h"

namespace phrase {

namespace {
constexpr MacroInfo kMacros[] = {
    {"CURRENCY", 3, 3, "kind, currency, amount"},
    {"DATE", 3, 5, "kind, mask, value[, units variant[, text flag]]"},
    {"DURATION", 1, 2, "seconds[, units variant]"},
    {"NUMBER", 2, 3, "kind, number[, form]"},
    {"PHONE", 1, 1, "digits"},
    {"ASIS", 0, -1, "any items"},
    {"IF", 2, -1, "condition, items..."},
    {"EMPTY", 0, -1, "any items"},
    {"NOT", 1, 1, "value"},
    {"OR", 2, 2, "a, b"},
    {"AND", 2, 2, "a, b"},
    {"INRANGE", 1, 3, "x[, low[, high]]"},
    {"NEGATIVE", 1, 1, "value"},
    {"IFELSE", 3, -1, "condition, items..., ELSE, items..."},
};
}  // namespace

const MacroInfo* FindMacro(std::string_view name) {
  const std::string upper = text1251::UpperCase(name);
  for (const auto& m : kMacros)
    if (upper == m.name) return &m;
  return nullptr;
}

const MacroInfo* Macros(int& count) {
  count = static_cast<int>(std::size(kMacros));
  return kMacros;
}

}  // namespace phrase
