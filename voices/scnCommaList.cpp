/*
 * Splits a macro's argument text into items with comma::Split and turns single items into numbers.
 * Nothing is kept between calls: GetListInteger and GetListFloat go through GetListItem, which
 * splits the whole list again, so an index outside the list reaches the number parsers as an empty
 * text. ParseReal checks the shape of the text itself before std::from_chars works out the value.
 */
#include "voices/scnCommaList.h"

#include <charconv>

#include "core/scnCommaText.h"
#include "core/scnIntText.h"

namespace phrase {

std::string GetListItem(std::string_view list, int index) {
  const auto items = comma::Split(list);
  return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(index)] : std::string();
}

std::string DeleteListItem(std::string_view list, int index) {
  auto items = comma::Split(list);
  if (index >= 0 && index < static_cast<int>(items.size())) items.erase(items.begin() + index);
  return comma::Join(items);
}

bool GetListInteger(std::string_view list, int index, int32_t& value) {
  // 65535 is spoken like any other number: 0xFFFF marks an empty entry only
  // in the voice item lists sent to the host.
  return inttext::TryParseInt32(GetListItem(list, index), value);
}

bool ParseReal(std::string_view s, double& value) {
  std::size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not. Empty
  // text also leaves here, which is what allows s[0] to be read below.
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
    if (exp == 0) return false;
  }
  if (i != n) return false;
  // std::from_chars takes a leading minus but no plus, so "+1.5" is handed over from the "1".
  const char* b = s.data() + (s[0] == '+' ? 1 : 0);
  auto [p, ec] = std::from_chars(b, s.data() + n, value);
  // A well-formed number too large for a double, such as 1e999, fails here.
  return ec == std::errc() && p == s.data() + n;
}

bool GetListFloat(std::string_view list, int index, double& value) {
  return ParseReal(GetListItem(list, index), value);
}

}  // namespace phrase
