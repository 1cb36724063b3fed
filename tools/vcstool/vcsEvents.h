// The voice events the PIN scenario plays, with what each one is for, and
// the phrase variables its tariff dialogue sets for the account announcement.
#pragma once

#include <string_view>

namespace vcs {

struct VoiceEvent {
  int number;
  bool optional;        // the scenario goes on without it (no warning, no ringback, nothing to the called party)
  bool beforeLanguage;  // may play before the caller has a language: needed in the sections without suffix
  const char* purpose;
};

const VoiceEvent* VoiceEvents(int& count);
const VoiceEvent* FindVoiceEvent(int number);

// The variables of the "Service" phrases.
const char* const* ServiceVariables(int& count);
bool IsServiceVariable(std::string_view name);

}  // namespace vcs
