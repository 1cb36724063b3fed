// The items of a phrase text, read one at a time from its front, and the
// rebasing of voice message numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/scnParamList.h"

namespace phrase {

enum class ItemKind { End, Empty, Integer, Real, Word, Call, Variable, NamedMacro };

struct PhraseItem {
  ItemKind kind = ItemKind::End;
  std::string value;  // the number, word, macro or variable name
  std::string args;   // a Call's argument text
};

// Removes the first item from `rest` and returns it; End when nothing more
// can be read (the rest is then left as it was).
PhraseItem NextPhraseItem(std::string_view& rest);

// Integers become "$" and at least four hex digits of value + base; words,
// reals, calls and names are kept; empty items dropped; joined with ",".
std::string RebasePhrase(int32_t base, std::string_view text);
// One integer item rebased, or empty when it is no valid number.
std::string RebaseInteger(int32_t base, std::string_view item);

// Trims each line; "name = value" becomes "name=value"; empty lines,
// comments and lines without "=" stay as they are.
void NormalizeNameValueList(tParamList& list);

}  // namespace phrase
