// The voice events the scenario plays, by the number the voice definition
// file gives them, and the play modes of its PlayVoice commands.
#pragma once

#include <cstdint>

enum tVoiceEvent : int32_t {
  veNone = -1,            // no prompt
  veWelcome = 0,          // the language menu; with a preset language, the greeting before the PIN prompt
  veFarewell = 1,         // the farewell before the call is closed
  veUnavailable = 2,      // no language can be selected, or the tariff session cannot be opened
  veQueued = 3,           // waiting in the call-hold queue, again every few hold ticks
  vePinPrompt = 4,        // the PIN prompt
  vePinRefused = 5,       // the PIN was refused
  veChoiceMenu = 6,       // the choice menu: redial, new number, account announcement
  veNumberPrompt = 7,     // the number prompt
  veLineFailed = 8,       // the outgoing call failed: no free line, a line error, no talk connection
  veBusy = 9,             // the called number is busy, or its line went off before the talk
  veDialling = 10,        // the number is being dialled
  veNoAnswer = 11,        // the called party does not answer
  veConnectionLost = 12,  // the connection failed, or the called party hung up
  veTimeUsedUp = 13,      // the paid talk time is used up
  veNoMoney = 14,         // not enough money: billing could not start
  veTimeWarning = 15,     // the talk-time warning, to both parties
  veBadNumber = 16,       // the number cannot be dialled
  veOutDialling = 17,     // played on the out line when dialling starts
  veRingback = 18,        // the ringback while the called party rings
  veBlocked = 19,         // the account is blocked
  veCardNotValid = 50,    // the card is not valid
};

// The play-mode byte of PlayVoice.
enum tPlayMode : uint8_t {
  pmPlay = 0,         // played; its end is not reported
  pmHoldAtEnd = 1,    // the node is held when the play ends, so OnHolded reports the prompt's end
  pmUnavailable = 2,  // the mode of the unavailable notice; its meaning is the host's
};
