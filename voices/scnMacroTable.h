// The macros of the phrase language: each one's keyword, the arguments it
// reads and the work that applies it. The expansion runs a macro through its
// row, the voice file checks (tools/vcstool) read the same rows, and the
// operator's guide is checked to list them (docs/tests): a macro is added
// here and nowhere else.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

class tAutoVoiceHolder;

namespace phrase {

// A macro's result from its expanded argument text; depth is the nesting
// reached so far, for the macros that expand phrases of their own.
using MacroWork = std::string (*)(const tAutoVoiceHolder& holder, const std::string& args, int depth);

// The work of each macro, beside the expansion (voices/scnPhraseMacros.cpp).
struct MacroWorks {
  static std::string Currency(const tAutoVoiceHolder& holder, const std::string& args, int depth);
  static std::string Date(const tAutoVoiceHolder& holder, const std::string& args, int depth);
  static std::string Duration(const tAutoVoiceHolder& holder, const std::string& args, int depth);
  static std::string Number(const tAutoVoiceHolder& holder, const std::string& args, int depth);
  static std::string Phone(const tAutoVoiceHolder& holder, const std::string& args, int depth);
  static std::string AsIs(const tAutoVoiceHolder& holder, const std::string& args, int depth);
  static std::string If(const tAutoVoiceHolder& holder, const std::string& args, int depth);
  static std::string Empty(const tAutoVoiceHolder& holder, const std::string& args, int depth);
  static std::string Not(const tAutoVoiceHolder& holder, const std::string& args, int depth);
  static std::string Or(const tAutoVoiceHolder& holder, const std::string& args, int depth);
  static std::string And(const tAutoVoiceHolder& holder, const std::string& args, int depth);
  static std::string InRange(const tAutoVoiceHolder& holder, const std::string& args, int depth);
  static std::string Negative(const tAutoVoiceHolder& holder, const std::string& args, int depth);
  static std::string IfElse(const tAutoVoiceHolder& holder, const std::string& args, int depth);
};

// A row names every field: a macro without its work does not compile.
struct MacroInfo {
  constexpr MacroInfo(const char* keyword, int least, int most, const char* shape, bool numbers, MacroWork work)
      : name(keyword), minArgs(least), maxArgs(most), arguments(shape), speaksNumbers(numbers), apply(work) {}

  const char* name;  // upper case, as the expansion compares it
  int minArgs;       // fewer: the macro speaks nothing (or tests nothing)
  int maxArgs;       // more are ignored; -1: any number
  const char* arguments;
  bool speaksNumbers;  // says its values with the words of the [Numbers] sections
  MacroWork apply;
};

// In the order of the language's description.
inline constexpr MacroInfo kMacros[] = {
    {"CURRENCY", 3, 3, "kind, currency, amount", true, &MacroWorks::Currency},
    {"DATE", 3, 5, "kind, mask, value[, units variant[, text flag]]", true, &MacroWorks::Date},
    {"DURATION", 1, 2, "seconds[, units variant]", true, &MacroWorks::Duration},
    {"NUMBER", 2, 3, "kind, number[, form]", true, &MacroWorks::Number},
    {"PHONE", 1, 1, "digits", true, &MacroWorks::Phone},
    {"ASIS", 0, -1, "any items", false, &MacroWorks::AsIs},
    {"IF", 2, -1, "condition, items...", false, &MacroWorks::If},
    {"EMPTY", 0, -1, "any items", false, &MacroWorks::Empty},
    {"NOT", 1, 1, "value", false, &MacroWorks::Not},
    {"OR", 2, 2, "a, b", false, &MacroWorks::Or},
    {"AND", 2, 2, "a, b", false, &MacroWorks::And},
    {"INRANGE", 1, 3, "x[, low[, high]]", false, &MacroWorks::InRange},
    {"NEGATIVE", 1, 1, "value", false, &MacroWorks::Negative},
    {"IFELSE", 3, -1, "condition, items..., ELSE, items...", false, &MacroWorks::IfElse},
};

// Every row's name in capitals and its own, its argument counts in order.
// (Compared as texts: the sanitizer build takes no pointer comparison as constant.)
constexpr bool MacrosComplete() {
  for (std::size_t i = 0; i < std::size(kMacros); ++i) {
    const MacroInfo& m = kMacros[i];
    const std::string_view name = m.name;
    if (name.empty()) return false;
    for (const char c : name)
      if (c < 'A' || c > 'Z') return false;
    if (m.minArgs < 0 || (m.maxArgs >= 0 && m.maxArgs < m.minArgs)) return false;
    for (std::size_t j = i + 1; j < std::size(kMacros); ++j)
      if (std::string_view(m.name) == kMacros[j].name) return false;
  }
  return true;
}
static_assert(MacrosComplete(), "kMacros: each macro once, in capitals");

// Null for a name that is no macro (letter case ignored).
const MacroInfo* FindMacro(std::string_view name);
// Every macro, in the order of the language's description.
const MacroInfo* Macros(int& count);

}  // namespace phrase
