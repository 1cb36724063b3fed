// What a caller would hear: the voice item lists the plug-in would send for
// an event, a phrase or the account announcement, item by item.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vcsLint.h"

namespace vcs {

struct SayRequest {
  std::string path;
  int language = -1;
  std::string languageName;  // a name of [Languages] instead of the number, when not empty
  enum What { Event, Phrase, Service } what = Event;
  int event = 0;
  std::string phrase;               // Windows-1251
  std::string section = "Service";  // whose Base a phrase takes
  std::vector<std::pair<std::string, std::string>> variables;
};

// The report, one line per voice item; false with a message in `out` when
// the file or the language cannot be used.
bool Say(const SayRequest& request, const Catalog* catalog, std::string& out);

}  // namespace vcs
