/*
 * Turns comma text into owned strings and back; splitting what Join wrote gives the same items, as
 * long as none holds a zero byte.
 */
#include "core/scnCommaText.h"

namespace comma {

std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> items;
  ForEachItem(text, [&](std::string_view item) {
    items.emplace_back(item);
    return true;
  });
  return items;
}

std::string Join(const std::vector<std::string>& items) {
  // Unquoted, a single empty item would give an empty text, which splits into no items. Two empty
  // items give "," and come back as two.
  if (items.size() == 1 && items[0].empty()) return "\"\"";
  std::string out;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k) out += ',';
    const std::string& s = items[k];
    bool quote = false;
    for (char c : s)
      if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ',') {
        quote = true;
        break;
      }
    if (!quote) {
      out += s;
      continue;
    }
    out += '"';
    for (char c : s) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

}  // namespace comma
