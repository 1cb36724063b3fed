/*
 * Cuts the text at its line breaks, trims each line, sorts it into a kind by its first and last
 * characters and hands it to the callback at once. The views passed on point into the caller's
 * text and are good only as long as that text is.
 */
#include "voices/scnIniLines.h"

#include "core/scnTrim.h"

namespace ini {

void ForEachLine(std::string_view text,
                 const std::function<void(int number, LineKind kind, std::string_view text)>& line) {
  int number = 0;
  // A break at the very end opens no further line: "a\n" gives one call, "a\n\nb" three, empty
  // text none.
  while (!text.empty()) {
    const auto end = text.find_first_of("\r\n");
    const std::string_view t = TrimView(text.substr(0, end));
    ++number;
    if (end == std::string_view::npos) {
      text = {};
    } else {
      // CR LF is one break.
      const std::size_t next = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
      text = text.substr(next);
    }
    if (t.empty()) line(number, LineKind::Blank, t);
    else if (t[0] == ';') line(number, LineKind::Comment, t);
    else if (t.front() == '[' && t.back() == ']') line(number, LineKind::Section, TrimView(t.substr(1, t.size() - 2)));
    else line(number, LineKind::Entry, t);
  }
}

}  // namespace ini
