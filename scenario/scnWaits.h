// The scenario's fixed waits and thresholds, each named once. The waits that
// an operator sets (DefaultTO, FirstPINTO, AnswerTO, ...) are settings.
#pragma once

#include <cstdint>

namespace waits {
// How long any tariff request may take to be answered (TarOpenSession, TarAuthorize, TarCloseService, ...).
constexpr int32_t kTariffReply = 120000;
// How long the host may take to report the answered call held, before the session gives it up.
constexpr int32_t kCallHeld = 10000;
// How long the farewell may play before the session ends anyway.
constexpr int32_t kFarewell = 10000;
// The same after a refused card or an empty account: its announcement plays before the farewell.
constexpr int32_t kRefusalFarewell = 30000;
// How long the host may take to give the out line (MakeCall's completion); then it is dialled again.
constexpr int32_t kDial = 10000;
// How long a Connect of the parties may take to be confirmed when the talk starts.
constexpr int32_t kConnect = 5000;
// The same for the reconnection after an interruption of the talk.
constexpr int32_t kReconnect = 5000;
// How long the talk-time warning may keep the parties apart.
constexpr int32_t kWarning = 10000;
// How long the reconnection after the warning may take to be confirmed.
constexpr int32_t kReconnectAfterWarning = 10000;
// How long the host may take to send the redirect list; its end changes nothing.
constexpr int32_t kRedirectList = 3000;
// A redirect waits this many seconds for its confirmation when ExtRedirectionTO gives no wait.
constexpr int32_t kRedirectSecondsWhenUnset = 60;
// The state timer of the emergency close when the host closes the session.
constexpr int32_t kHostClose = 60000;
// The period of the session tick (talk seconds, warning, billing) and of the hold tick.
constexpr uint32_t kTick = 1000;
}  // namespace waits

namespace queue {
// A call is held on arrival when the tariff service's mean processing time is above this (ms).
constexpr uint32_t kHoldAbove = 3000;
// A held call stays held while it is above this (ms).
constexpr uint32_t kStayHeldAbove = 5000;
// Held, the queue prompt is played again every so many hold ticks.
constexpr int32_t kPromptEveryTicks = 5;
// The most QueueLeave commands one release sends (one is enough for a sound
// host): the host owns the queue, and one that still gives the call a place
// is not asked again and again within one tick.
constexpr int kMaxLeaves = 3;
// The call-hold queue's key is DBIndex plus this.
constexpr uint32_t kKeyOffset = 10;
}  // namespace queue

namespace maratory {
// A Maratory of at most this magnitude (ms) is no wait for the caller number.
constexpr int32_t kMinWait = 100;
// A Maratory above this (ms, taken unsigned) blocks the digits that long before the dialogue.
constexpr uint32_t kMinBlock = 20;
}  // namespace maratory

namespace talk {
// The shortest period between two bills of a talk (s), whatever the tariff says.
constexpr int32_t kMinFixPeriod = 30;
}  // namespace talk

// Date-times are days: this many milliseconds make one.
constexpr double kMsPerDay = 86400000.0;
