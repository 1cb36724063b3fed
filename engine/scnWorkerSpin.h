// How long the worker waits on the processor for the next message before it
// sleeps. Taking a message that comes during the spin costs no sleep and
// wake-up (two round trips through the Wine server under Wine), but every
// microsecond of spin is processor time the host sees the plug-in use. So
// the worker spins only while messages have been coming within a few tens
// of microseconds of each other, and never much longer than they have been
// taking to come; at a few thousand messages a second it sleeps between
// them, and an idle worker sleeps. A test host that waits for the answers of
// each message before it gives the next one (message by message in virtual
// time) is the exception: the next message is on its way once the worker is
// done, so the worker waits a while longer for it instead of sleeping and
// being woken for every message.
#pragma once

#include <cstdint>

class tWorkerSpin {
 public:
  // Spin only while the messages' usual gap is below this.
  static constexpr uint32_t kSpinWhileGapBelowUs = 40;
  // Never longer than this.
  static constexpr uint32_t kMostUs = 60;
  // The spin of the one wait after a host said it waits for the answers.
  static constexpr uint32_t kWhileHostWaitsUs = 200;

  // Microseconds to spin before sleeping, for the next wait.
  uint32_t SpinUs() const {
    if (fHostWaits) return kWhileHostWaitsUs;
    if (fGapUs >= kSpinWhileGapBelowUs) return 0;
    const uint32_t twice = 2 * fGapUs + 4;
    return twice < kMostUs ? twice : kMostUs;
  }
  // A host waits for the answers of the messages it gave, and gives the next
  // one when it has them: the next wait spins for it. Only for that wait.
  void HostWaits() { fHostWaits = true; }
  // A message came `gapUs` into the spin (0: one was waiting already).
  void Came(uint32_t gapUs) {
    fHostWaits = false;
    const uint32_t gap = gapUs < kCapUs ? gapUs : kCapUs;
    fGapUs = (3 * fGapUs + gap) / 4;
  }
  // The worker slept before the message came: a gap too long to spin for,
  // though one such among close messages does not stop the spin yet.
  void Slept() { Came(kSleptUs); }
  // No message came within the wait.
  void NoneCame() {
    fHostWaits = false;
    fGapUs = kCapUs;
  }

 private:
  static constexpr uint32_t kCapUs = 1000;   // a gap counts at most this much
  static constexpr uint32_t kSleptUs = 100;  // what a gap slept through counts
  uint32_t fGapUs = kCapUs;                  // the usual gap, a running average; starts asleep
  bool fHostWaits = false;                   // see HostWaits
};
