/*
 * Holds two fixed tables, the voice events and the account variables, and answers lookups in them.
 * The linter walks the event table to find what a language lacks, and looks up single numbers and
 * names to tell which lines and variables have no use. The tables are constants, so the pointers
 * handed out stay valid for the whole run and must not be freed.
 */
#include "vcsEvents.h"

#include <iterator>

#include "core/scnText1251.h"

namespace vcs {

namespace {
// Searched by number, so the gap between 19 and 50 does no harm. The linter quotes the purpose
// text in its messages.
constexpr VoiceEvent kEvents[] = {
    {0, false, true, "the language menu; with a preset language, the greeting before the PIN prompt"},
    {1, false, true, "the farewell before the call is closed"},
    {2, false, true, "the service is unavailable: no language, or the tariff session cannot be opened"},
    {3, false, true, "waiting in the call-hold queue, repeated every 5 seconds"},
    {4, false, false, "the PIN prompt"},
    {5, false, false, "the PIN was refused"},
    {6, false, false, "the choice menu: new number, redial, account announcement"},
    {7, false, false, "the number prompt"},
    {8, false, false, "the outgoing call failed: no free line or a line error"},
    {9, false, false, "the called number is busy"},
    {10, false, false, "the number is being dialled"},
    {11, false, false, "the called party does not answer"},
    {12, false, false, "the connection failed, or the called party hung up"},
    {13, false, false, "the paid talk time is used up"},
    {14, false, false, "not enough money for the call"},
    {15, true, false, "the talk-time warning to both parties (without it the talk is cut unwarned)"},
    {16, false, false, "the number cannot be dialled"},
    {17, true, false, "played to the called party when dialling starts"},
    {18, true, false, "the ringback while the called party rings (without it the caller hears the line)"},
    {19, false, false, "the account is blocked (authorisation code -13)"},
    {50, false, false, "the card is not valid (authorisation code -31, -8 or -4)"},
};

constexpr const char* kVariables[] = {"ACCOUNT.KIND",         "ACCOUNT.CURR",         "ACCOUNT.SUMM",
                                      "ACCOUNT.LASTSERVTIME", "ACCOUNT.LASTSERVCURR", "ACCOUNT.LASTSERVPAY"};
}  // namespace

const VoiceEvent* VoiceEvents(int& count) {
  count = static_cast<int>(std::size(kEvents));
  return kEvents;
}

// Null means that the table has no such number, as for 20.
const VoiceEvent* FindVoiceEvent(int number) {
  for (const auto& e : kEvents)
    if (e.number == number) return &e;
  return nullptr;
}

const char* const* ServiceVariables(int& count) {
  count = static_cast<int>(std::size(kVariables));
  return kVariables;
}

// Expects the bare name without its "%"; the linter cuts that sign off a Key item before asking.
bool IsServiceVariable(std::string_view name) {
  for (const char* v : kVariables)
    if (text1251::SameText(name, v)) return true;
  return false;
}

}  // namespace vcs
