// An exit that the program did not choose: a library calling exit() on the
// window thread, as Qt does when the connection to the display breaks (the
// display server or the user's session ends, or the window is killed).
#pragma once

#include <chrono>

namespace platform::sys {

// How long an exit from outside waits for the counted workers to end after
// their transfers have been aborted.
constexpr std::chrono::milliseconds OutsideExitGrace{5000};

// Called on the main (window) thread as a run starts. From then on, until
// ExitIsTheRunsOwn, an exit() on that thread ends the run as a stop signal
// does, before anything of the process is torn down: shutdown begins
// (transfers in flight are aborted, so a half-saved song leaves nothing, and
// waiting dialogs are released), the counted workers are waited for (at most
// OutsideExitGrace), and the process ends with the status that exit() was
// given. The exit routines and the destructors of static objects do not run
// then: workers may still be using them, and what the exit has torn down
// already (the thread's per-thread objects) is not used again.
void EndRunAtOutsideExit();

// Marks an exit() from now on as the run's own (the end of the program's main
// function), which runs the exit routines and destructors as usual. Called on
// the thread that started the run.
void ExitIsTheRunsOwn();

}  // namespace platform::sys
