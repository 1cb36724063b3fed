// The states of the PIN calling scenario, their codes and display names, and
// the sub-states that shape what one state does.
#pragma once

#include <cstdint>

// Each state: what it waits for; its time-out; where it goes next.
enum tScenarioState : int32_t {
  // No state is current: the next GotoState runs an entry action again (a prompt is repeated).
  ssNone = 0,
  // The mark ReenterState sets while the state it names is entered again.
  ssReentering = -1,
  // The call, then its hold, the caller number and the tariff session (tCallPhase); DefaultTO, 10 s, |Maratory|, 120 s;
  // the dialogue, ssCallHeld or the end.
  ssCall = 1,
  // Admission by the call-hold queue and the tariff service, asked every hold tick; no time-out but the open's 120 s;
  // the dialogue or ssDigitsBlocked.
  ssCallHeld = 2,
  // Nothing: digits are ignored; Maratory ms; the dialogue (language or PIN prompt).
  ssDigitsBlocked = 3,
  // A language key; DefaultTO, RepeatCount times; ssWaitPin, or ssCloseSession.
  ssLanguageChoice = 4,
  // The first key after the PIN prompt; FirstPINTO, the prompt again RepeatCount times; ssEnterPin, ssWaitRedirectList
  // or ssCloseSession.
  ssWaitPin = 5,
  // PIN digits up to "#" ("*" starts over); EnterPINTO submits what is typed; ssOpenPin, or ssWaitPin.
  ssEnterPin = 6,
  // The TarAuthorize reply; 120 s, logged, then still waiting; ssWaitChoice, ssPrepareService, ssWaitPin,
  // ssWaitRedirectList or ssCloseSession.
  ssOpenPin = 7,
  // A choice key: 2 redial, 3 new number, 0 account; DefaultTO, the menu again RepeatCount times; ssWaitNumber,
  // ssPrepareService or ssCloseSession.
  ssWaitChoice = 8,
  // The first key of a number; NumberTO from the prompt's end, then DefaultTO RepeatCount times; ssEnterNumber,
  // ssPrepareService or ssCloseSession.
  ssWaitNumber = 20,
  // Number digits up to "#" ("*" starts over); NumberTO submits what is typed; ssConvertNumber, or ssWaitChoice for a
  // blank number.
  ssEnterNumber = 21,
  // The TarConvertNumber reply; 120 s, logged, then still waiting; ssTarification, or ssWaitChoice.
  ssConvertNumber = 22,
  // The TarCreateMTRService reply; 120 s, logged, then still waiting; ssDialOut, or ssWaitChoice.
  ssTarification = 23,
  // The host's out line (MakeCall completion, then dialling); 10 s, then dialled again; ssWaitAnswer, ssWaitChoice or
  // ssWaitNumber.
  ssDialOut = 24,
  // The called party's answer (ringback meanwhile, tRingback); AnswerTO or AnswerTO810; ssTalk, or ssWaitChoice.
  ssWaitAnswer = 25,
  // The talk: connection, warning and reconnection (tTalkPhase, 5 or 10 s), the talk tick bills and cuts it;
  // ssTalkLogging or ssWaitChoice.
  ssTalk = 30,
  // The TarCloseService reply of the ended talk; 120 s; the state the end of the call planned.
  ssTalkLogging = 40,
  // The account information reply and the node held; 120 s; ssService, or ssWaitChoice.
  ssPrepareService = 50,
  // The end of the account announcement, or a key; none; ssWaitChoice.
  ssService = 51,
  // The end of the farewell; 10 s (30 s after a refused card); the end.
  ssCloseSession = 100,
  // Nothing: its entry ends the session (a line error, the host's close); the end.
  ssEmergencyClose = 101,
  // Nothing: its entry ends the session after the caller hung up; the end.
  ssCloseOnHangupA = 102,
  // The TarCloseSession reply, or the reply of an open still pending; 120 s; the end.
  ssCloseTarSession = 103,
  // The host's list of redirect targets; 3 s, which changes nothing; ssRedirect (through TarCloseSession), or
  // ssCloseSession.
  ssWaitRedirectList = 201,
  // The confirmation that another scenario took the call; ExtRedirectionTO; the end, with or without the call.
  ssRedirect = 211,
};

// Sub-states of ssCall.
enum tCallPhase : int32_t { cpWaitCall = 0, cpWaitCallHold = 1, cpWaitAon = 2, cpWaitTarSession = 3 };

// Sub-states of ssTalk (fAttempt.talk.phase).
enum tTalkPhase : int32_t {
  tpHostConnected = 0,  // the host joined the parties itself: becomes tpTalking on entering ssTalk
  tpWaitTalk = 1,       // Connect sent, its confirmation awaited
  tpTalking = 2,        // talk seconds count; the warning is still to come
  tpWarning = 3,        // the parties apart, the talk-time warning played to both
  tpWaitReconnect = 4,  // Connect sent again after the warning or an interruption
  tpWarned = 5,         // talk seconds count; no warning unless a bill extends the time
};

// The ringback of ssWaitAnswer (fAttempt.talk.ringback).
enum tRingback : int32_t {
  rbNone = 0,    // nothing played yet
  rbPhrase = 1,  // the ringback phrase plays to the caller
  rbJoined = 2,  // the caller hears the out line itself (Transit)
};

// The talk-time warning on one side of the talk (fAttempt.talk.callWarn, fAttempt.talk.outWarn).
enum tWarningPlay : int32_t { wpNotPlayed = -1, wpPlaying = 0, wpDone = 1 };

// The display name (Windows-1251), or an empty text for any other code.
const char* StateDisplayName(int32_t state);

// Whether the code is one of the scenario's states (ssNone and ssReentering are not).
constexpr bool IsScenarioState(int32_t code) {
  // Every state is named here (-Wswitch-enum), and each one must have its row (scnStateRows.cpp).
  switch (static_cast<tScenarioState>(code)) {
    case ssNone:
    case ssReentering: return false;
    case ssCall:
    case ssCallHeld:
    case ssDigitsBlocked:
    case ssLanguageChoice:
    case ssWaitPin:
    case ssEnterPin:
    case ssOpenPin:
    case ssWaitChoice:
    case ssWaitNumber:
    case ssEnterNumber:
    case ssConvertNumber:
    case ssTarification:
    case ssDialOut:
    case ssWaitAnswer:
    case ssTalk:
    case ssTalkLogging:
    case ssPrepareService:
    case ssService:
    case ssCloseSession:
    case ssEmergencyClose:
    case ssCloseOnHangupA:
    case ssCloseTarSession:
    case ssWaitRedirectList:
    case ssRedirect: return true;
  }
  return false;
}
