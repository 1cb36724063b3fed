// The lines of a voice definition file as its reader sees them: one walk
// over the text, shared by the reader and by the tools that report on a
// file by line number.
#pragma once

#include <functional>
#include <string_view>

namespace ini {

enum class LineKind {
  Blank,    // empty after trimming
  Comment,  // first non-blank character ";"
  Section,  // "[name]": the trimmed name is the text
  Entry,    // any other line: a key=value line of the current section, or ignored before the first
};

// Calls `line` for every line, numbered from 1, with its kind and its text
// trimmed of blanks. CR, LF and CR LF each end one line.
void ForEachLine(std::string_view content,
                 const std::function<void(int number, LineKind kind, std::string_view text)>& line);

}  // namespace ini
