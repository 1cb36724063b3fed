// Expansion of keyed phrases: variables, named macros, macro calls and the
// macros that test and choose.
#include "voices/scnMacroTable.h"
#include "voices/scnVoices.h"

using phrase::ItemKind;

namespace {
// A phrase named by its first bytes, for the log.
std::string Opening(std::string_view text) {
  constexpr std::size_t kShown = 60;
  return "Phrase=\"" + std::string(text.substr(0, kShown)) + (text.size() > kShown ? "...\"" : "\"");
}
}  // namespace

template <class Work>
std::string tAutoVoiceHolder::WithBudget(const Work& work, const std::function<std::string()>& name) const {
  // A phrase expanded inside another (a macro argument) spends its budget.
  if (fBudget != nullptr) return work();
  phrase::tExpansionBudget budget;
  fBudget = &budget;
  std::string out;
  try {
    out = work();
  } catch (...) {
    fBudget = nullptr;
    throw;
  }
  fBudget = nullptr;
  if (budget.Exhausted() && fBoundReached) fBoundReached(name());
  return out;
}

std::string tAutoVoiceHolder::ExpandNamed(int32_t base, std::string_view text, const tParamList& variables,
                                          const std::function<std::string()>& name) const {
  return WithBudget([&] { return Expand(base, text, variables, 0); }, name);
}

std::string tAutoVoiceHolder::ExpandPhrase(int32_t base, std::string_view text, const tParamList& variables) const {
  return ExpandNamed(base, text, variables, [&] { return Opening(text); });
}

std::string tAutoVoiceHolder::ApplyMacro(std::string_view name, const std::string& args) const {
  return WithBudget([&] { return Apply(name, args, 0); },
                    [&] { return Opening(std::string(name) + "(" + args + ")"); });
}

std::string tAutoVoiceHolder::Expand(int32_t base, std::string_view text, const tParamList& variables,
                                     int depth) const {
  // A macro that refers to itself, or arguments nested beyond reason, end
  // here with nothing to say instead of exhausting the host's stack.
  if (depth > kMaxNesting) return {};
  phrase::tExpansionBudget& budget = *fBudget;
  std::string out;
  // Past the bound the expansion stops and keeps what it has, as it does at
  // a syntax error.
  for (;;) {
    const std::size_t before = text.size();
    phrase::PhraseItem item = phrase::NextPhraseItem(text);
    if (item.kind == ItemKind::End || !budget.Item(before - text.size())) return out;
    std::string value;
    switch (item.kind) {
      case ItemKind::End:
      case ItemKind::Empty: break;
      case ItemKind::Integer: value = phrase::RebaseInteger(base, item.value); break;
      case ItemKind::Real:
      case ItemKind::Word: value = item.value; break;
      case ItemKind::Variable: value = variables.Value(item.value); break;
      case ItemKind::NamedMacro: {
        const std::string body = ValueUnder(FindSection("Macro"), item.value);
        if (body.empty()) break;
        if (!budget.Substitution()) return out;
        value = Expand(base, body, variables, depth + 1);  // cut short when the bound is reached
        break;
      }
      case ItemKind::Call: {
        if (!budget.Substitution()) return out;
        const std::string args = Expand(base, item.args, variables, depth + 1);
        if (budget.Exhausted()) return out;
        value = Apply(item.value, args, depth + 1);
        break;
      }
    }
    // A value cut short by the bound is kept as far as it got.
    const bool more = budget.Bytes(value.size());
    // The first value becomes the result, every later one follows a comma:
    // an empty value at the very start vanishes, later ones keep their place.
    if (out.empty()) out = value;
    else out += "," + value;
    if (!more) return out;
  }
}

std::string tAutoVoiceHolder::Apply(std::string_view macroName, const std::string& args, int depth) const {
  const phrase::MacroInfo* macro = phrase::FindMacro(macroName);
  return macro != nullptr ? macro->apply(*this, args, depth) : std::string();
}

// ---- The work of each macro (voices/scnMacroTable.h).
namespace phrase {

std::string MacroWorks::Currency(const tAutoVoiceHolder& h, const std::string& args, int depth) {
  return h.Currency(args, depth);
}
std::string MacroWorks::Date(const tAutoVoiceHolder& h, const std::string& args, int depth) {
  return h.Date(args, depth);
}
std::string MacroWorks::Duration(const tAutoVoiceHolder& h, const std::string& args, int depth) {
  return h.Duration(args, depth);
}
std::string MacroWorks::Number(const tAutoVoiceHolder& h, const std::string& args, int depth) {
  return h.Number(args, depth);
}
std::string MacroWorks::Phone(const tAutoVoiceHolder& h, const std::string& args, int) { return h.Phone(args); }
std::string MacroWorks::AsIs(const tAutoVoiceHolder&, const std::string& args, int) { return args; }
std::string MacroWorks::If(const tAutoVoiceHolder&, const std::string& args, int) {
  return IsTrue(GetListItem(args, 0)) ? DeleteListItem(args, 0) : std::string();
}
std::string MacroWorks::Empty(const tAutoVoiceHolder&, const std::string& args, int) {
  return args.empty() ? "T" : "F";
}
std::string MacroWorks::Not(const tAutoVoiceHolder&, const std::string& args, int) {
  return IsTrue(GetListItem(args, 0)) ? "F" : "T";
}
std::string MacroWorks::Or(const tAutoVoiceHolder&, const std::string& args, int) {
  return IsTrue(GetListItem(args, 0)) || IsTrue(GetListItem(args, 1)) ? "T" : "F";
}
std::string MacroWorks::And(const tAutoVoiceHolder&, const std::string& args, int) {
  return IsTrue(GetListItem(args, 0)) && IsTrue(GetListItem(args, 1)) ? "T" : "F";
}
std::string MacroWorks::Negative(const tAutoVoiceHolder&, const std::string& args, int) {
  return GetListItem(args, 0).rfind('-', 0) == 0 ? "T" : "F";
}
std::string MacroWorks::InRange(const tAutoVoiceHolder&, const std::string& args, int) {
  double x, low, high;
  if (!GetListFloat(args, 0, x)) return {};
  if (GetListFloat(args, 1, low) && x < low) return "F";
  if (GetListFloat(args, 2, high) && x > high) return "F";
  return "T";
}
std::string MacroWorks::IfElse(const tAutoVoiceHolder&, const std::string& args, int) {
  const std::string condition = GetListItem(args, 0);
  if (condition.empty()) return {};
  const auto elsePos = args.find(",ELSE");
  if (elsePos == std::string::npos) return {};
  if (IsTrue(condition)) {
    const auto comma = args.find(',');
    return comma < elsePos ? args.substr(comma + 1, elsePos - comma - 1) : std::string();
  }
  const std::size_t from = elsePos + 6;  // past ",ELSE" and the separator after it
  return from < args.size() ? args.substr(from) : std::string();
}

}  // namespace phrase
