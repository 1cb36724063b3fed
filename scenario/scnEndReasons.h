// Why an outgoing call (or the attempt at one) ends: the first argument of
// EndCall, the prompt the caller hears for it, and what it stands for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "scenario/scnVoiceEvents.h"

enum tEndReason : int32_t {
  erHostClose = 1,
  erCallerGone,
  erConnectionLost,
  erBusy,
  erTimeUsedUp,
  erNoMoney,
  erLineFailed,
  erCallerEnded,
  erNoAnswer,
  erBadNumber,
  erNoTransit,
  erLast = erNoTransit,
};

struct tEndReasonRow {
  tEndReason reason;
  tVoiceEvent event;  // played to the caller, veNone: nothing
  const char* text;
};

inline constexpr tEndReasonRow kEndReasons[] = {
    {erHostClose, veNone, "the host closes the session"},
    {erCallerGone, veNone, "the caller hung up, or an error on the call node"},
    {erConnectionLost, veConnectionLost, "the connection was not confirmed in time, or the called party hung up"},
    {erBusy, veBusy, "the called number is busy, or the out line went off line before the talk"},
    {erTimeUsedUp, veTimeUsedUp, "the paid talk time is used up, or the reconnection after a warning failed"},
    {erNoMoney, veNoMoney, "billing could not start"},
    {erLineFailed, veLineFailed, "no free line, an error on the out node, or an unexpected connection"},
    {erCallerEnded, veNone, "the caller ended the talk with **"},
    {erNoAnswer, veNoAnswer, "no answer"},
    {erBadNumber, veBadNumber, "the number cannot be dialled, or the out line went off line in another state"},
    {erNoTransit, veLineFailed, "the transit connection could not be turned into a talk connection"},
};

// One row per reason, in the order of the enumeration.
constexpr bool EndReasonsCovered() {
  if (std::size(kEndReasons) != static_cast<std::size_t>(erLast - erHostClose + 1)) return false;
  for (std::size_t i = 0; i < std::size(kEndReasons); ++i)
    if (kEndReasons[i].reason != erHostClose + static_cast<int32_t>(i)) return false;
  return true;
}
static_assert(EndReasonsCovered(), "kEndReasons has one row per tEndReason, in order");

// The row of a reason.
inline const tEndReasonRow& EndReasonRow(tEndReason reason) { return kEndReasons[reason - erHostClose]; }
