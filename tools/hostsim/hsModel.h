// The host's model of the calls: legs, sessions, redirects and timers as
// the host sees them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hsAgenda.h"

namespace hs::model {

// A prompt a party heard: when it began to play, and its words.
struct Prompt {
  int64_t ms;
  std::string words;
};

struct Node {
  int32_t id;
  int32_t session;
  std::string caller;  // the caller's name for a call leg, the number for an out leg
  bool out = false;
  bool released = false;
  bool offLine = false;
  int32_t peer = -1;                       // the leg it is connected to
  int64_t connectedAt = -1, endedAt = -1;  // an out leg's talk, as the host saw it
  // The time an out leg was joined to another, holds left out.
  int64_t joinedAt = -1, joinedMs = 0;
  void Part(int64_t now) {
    if (joinedAt >= 0) joinedMs += now - joinedAt;
    joinedAt = -1;
  }
  int64_t JoinedMs(int64_t now) const { return joinedMs + (joinedAt >= 0 ? now - joinedAt : 0); }
  int64_t playEnd = 0;
  uint64_t playSeq = 0;
  // What it heard, in the host's record of prompts by name, found at its
  // first prompt (that record only grows), so a prompt needs no search.
  std::vector<Prompt>* heard = nullptr;
  // A call leg's caller's actions waiting for a prompt's end, once found
  // (that table only grows).
  std::vector<std::function<void()>>* waiters = nullptr;
  bool handedOut = true;  // false: allocated for a call that got no line
  // The host ends such a leg itself: it reported it off line to its
  // session, or seized it for a session that had ended when it was reported.
  bool endedByHost = false;
  // An out leg: the service open when it was dialled (-1: none), and what
  // the called party was told to do (a Callee::Kind; -1: not dialled yet).
  int32_t service = -1;
  int8_t dialled = -1;
};
struct SessionState {
  int32_t number;
  std::string name;
  std::string scenario;
  uint32_t handle = 0;
  bool open = true;
  std::string debug;            // as the plug-in sent it (Windows-1251)
  std::vector<int32_t> timers;  // its running timers
  uint64_t waitingRound = 0;    // == the host's round: events of it wait for the plug-in's answers
  std::string from;             // the caller's number
};
struct Redirect {
  int32_t from;  // the sending session
  int32_t leg;
  bool taken = false;  // a receiving session confirmed it took the call
};
struct Timer {
  int32_t session;
  uint32_t interval;
  bool periodic;
  // The entry of its session's number (entries are never erased): a
  // firing reaches it without a search.
  SessionState* state = nullptr;
  // Its next firing in the agenda, taken out when the timer is killed (ms -1: none).
  AgendaKey due{-1, 0, 0};
};

}  // namespace hs::model
