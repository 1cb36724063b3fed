// hostsim hands work to the plug-in's worker and back thousands of times a
// second, and each hand-off wakes a thread. Beside busy threads on the same
// processors a woken thread may wait for the running one's time slice (some
// milliseconds) before it runs; a thread that asks for short slices is let
// in sooner.
#pragma once

namespace hs {
// Asks short slices for the calling thread and the threads it starts from
// then on (the plug-in's worker among them). Where the system has no such
// request it does nothing.
void AskShortSlices();
}  // namespace hs
