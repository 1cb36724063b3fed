// Fuzz target "texts": the small text readers every host and operator text
// goes through. The first byte picks the reader, the second is a small
// argument, the rest is the text. Besides the sanitizers, each reader is
// held to the rules its callers rely on.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/scnCommaText.h"
#include "core/scnIntText.h"
#include "core/scnParamList.h"
#include "core/scnRecord.h"
#include "core/scnText1251.h"
#include "core/scnVariableContainer.h"
#include "voices/scnCommaList.h"
#include "voices/scnNumberTexts.h"
#include "voices/scnPhraseItems.h"

namespace {

// Ends the run through abort, so a broken rule stops it just as a crash would; the text on stderr
// tells which rule it was.
[[noreturn]] void Broken(const char* rule) {
  std::fprintf(stderr, "texts: broken rule: %s\n", rule);
  std::abort();
}
void Require(bool ok, const char* rule) {
  if (!ok) Broken(rule);
}

// Joins the parsed lines and parses the result again: the two line lists must match, though the
// joined text may differ from the input.
void ParamText(std::string_view text, uint8_t arg) {
  tParamList list(text);
  const std::string joined = list.Text();
  tParamList again(joined);
  Require(again.Lines() == list.Lines(), "parameter text survives its own joining");
  // The cap of 64 keeps a text of very many lines from making one input slow.
  for (std::size_t i = 0; i < list.Count() && i < 64; ++i) {
    const std::string name(tParamList::NameOf(list.Line(i)));
    (void)list.Value(name);
    (void)list.IndexOfName(text1251::UpperCase(name));
  }
  // The name is the first arg % 16 characters, or the whole text when that is shorter: arg 37
  // gives five characters, arg 32 an empty name.
  const std::string name(text.substr(0, arg % 16 < text.size() ? arg % 16 : text.size()));
  list.SetValue(name, arg & 1 ? "" : "v");
  list.SetValue(name, text);
}

void Containers(std::string_view text, uint8_t arg) {
  // Variables never hold a zero byte: every text they come from ends at one.
  text = text.substr(0, text.find('\0'));
  tVariableContainer v;
  switch (arg % 4) {
    case 0: v.SetTransferText(text); break;
    case 1: v.MergeTransferText(text); break;
    case 2: {
      // Bit 2 of arg plays no part in choosing the case, so 2 and 6 both come here but pass
      // different flags to FindContainer.
      std::string c, k;
      tVariableContainer::SplitName(text, c, k);
      v.SetVariable(text, text);
      (void)v.HasVariable(text);
      (void)v.FindContainer(c, arg & 4);
      break;
    }
    default: {
      tContainer c("User");
      c.SetHexText(text);
      tContainer d("User");
      // The second container reads what the first wrote, not the input, so an input that is not
      // proper hex is no breach.
      d.SetHexText(c.GetHexText());
      Require(d.Items().Lines() == c.Items().Lines(), "a container survives its hex text");
      (void)c.GetPrefixedLines();
      // This case never fills v, so the transfer check below has nothing to test.
      return;
    }
  }
  const std::string transfer = v.GetTransferText();
  (void)v.GetAllLines();
  tVariableContainer w;
  w.SetTransferText(transfer);
  // The first writing is the reference: reading it into an empty container and writing again must
  // give the same bytes.
  Require(w.GetTransferText() == transfer, "the transfer text survives a redirect");
  w.MergeTransferText(transfer);
}

void CommaTexts(std::string_view text, uint8_t arg) {
  const auto items = comma::Split(text);
  (void)comma::Join(items);
  // Runs from 0 to 39, so it often points past the end of a short list.
  const int index = arg % 40;
  (void)phrase::GetListItem(text, index);
  (void)phrase::DeleteListItem(text, index);
  int32_t i;
  (void)phrase::GetListInteger(text, index, i);
  double d;
  (void)phrase::GetListFloat(text, index, d);
}

void NumberList(const std::string& text) {
  uint16_t values[kNumberListEntries + 8];
  // Each entry starts as 0xA5A5, so the eight spare ones at the end show a write past the table.
  std::memset(values, 0xA5, sizeof values);
  int32_t err = -7;
  const int32_t r = ParseNumberList(text.c_str(), values, &err);
  for (int k = kNumberListEntries; k < kNumberListEntries + 8; ++k)
    Require(values[k] == 0xA5A5, "ParseNumberList writes 32 entries, no more");
  Require(r == arOk || r == arFailed, "ParseNumberList answers OK or failed");
  // One way only: a failure means the text was empty, but an empty text need not fail.
  if (r == arFailed) Require(text.empty() && err == aeBadSize, "only an empty text fails");
  else Require(err == aeNone || err == aeListTruncated, "a parsed list reports none or truncated");
  // 0xFFFF marks an unused entry: 5, 7, 0xFFFF, 0xFFFF passes, while 5, 0xFFFF, 7 breaks the rule.
  bool gap = false;
  for (int k = 0; k < kNumberListEntries; ++k) {
    if (values[k] == 0xFFFF) gap = true;
    else Require(!gap, "stored entries come first");
  }
}

void Numbers(std::string_view text, uint8_t arg) {
  int32_t v;
  (void)inttext::TryParseInt32(text, v);
  (void)inttext::ToInt32Def(text, -1);
  double d = 0;
  // Text that is no number lends its first eight bytes as the bits of the double, so infinities,
  // NaNs and tiny values reach the formatters too.
  if (!phrase::ParseReal(text, d) && text.size() >= 8) std::memcpy(&d, text.data(), 8);
  (void)numtext::NormalizeNumberText(text);
  // One byte feeds all the settings: 43 is odd and picks kFormatNumber, then gives 1 and 5 to
  // FloatToText and 2 to CurrencyToText.
  const int format = arg & 1 ? numtext::kFormatNumber : numtext::kFormatFixed;
  (void)numtext::FloatToText(d, format, (arg >> 1) % 20, (arg >> 3) % 20);
  (void)numtext::CurrencyToText(d, format, (arg >> 2) % 8);
  const std::string digits = numtext::DigitCodesToText(text);
  Require(digits.size() == text.size() || text.find('\0') != std::string_view::npos, "one key per digit code");
  for (char c : text) {
    const int code = numtext::DigitCodeOf(c);
    Require(code >= -1 && code <= 15, "a key's code lies in the table");
  }
}

void PhraseReader(std::string_view text, uint8_t arg) {
  std::string_view rest = text;
  // Every item read takes at least one character, so the text bounds the loop.
  for (std::size_t n = 0;; ++n) {
    // Three characters give at most three items and the end at n = 3, within the limit of 4.
    Require(n <= text.size() + 1, "the phrase reader moves on");
    const std::size_t before = rest.size();
    const phrase::PhraseItem item = phrase::NextPhraseItem(rest);
    if (item.kind == phrase::ItemKind::End) break;
    Require(rest.size() < before, "an item read takes text");
  }
  // An odd arg puts the base 255 below the largest int32, so adding a modest number would pass the
  // top; an even one gives 0 to 127000.
  const int32_t base = arg & 1 ? static_cast<int32_t>(0x7FFFFF00) : (arg >> 1) * 1000;
  (void)phrase::RebasePhrase(base, text);
  (void)phrase::RebaseInteger(base, text);
  tParamList list(text);
  phrase::NormalizeNameValueList(list);
  (void)text1251::UpperCase(text);
  (void)text1251::SameText(text, text1251::UpperCase(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two bytes are enough: the reader then gets an empty text.
  if (size < 2) return 0;
  const uint8_t which = data[0], arg = data[1];
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  switch (which % 7) {
    case 0: ParamText(text, arg); break;
    case 1: Containers(text, arg); break;
    case 2: CommaTexts(text, arg); break;
    // Cut at the first zero byte, because ParseNumberList sees a C string and NumberList's check
    // for an empty text must judge the same characters.
    case 3: NumberList(std::string(text.c_str())); break;
    case 4: Numbers(text, arg); break;
    case 5: PhraseReader(text, arg); break;
    // The same checks on text cut at its first zero byte, so the rule of one key per digit code
    // holds here without its exception.
    default: Numbers(std::string_view(text.c_str()), arg); break;
  }
  return 0;
}
