// The routines a program registers to run when it ends normally.
#pragma once

namespace platform::sys {

using ExitRoutine = void (*)();

// Adds `routine` to the exit routines unless it is listed already.
void RegisterExitCallback(ExitRoutine routine);

// Runs the listed routines once, in the order they were added, and empties
// the list; a routine added while they run runs after them. The fatal error
// box ends the program without calling this.
void RunExitRoutines();

}  // namespace platform::sys
