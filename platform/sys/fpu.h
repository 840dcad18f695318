// The floating-point state of a run.
#pragma once

namespace platform::sys {

// Sets the calling thread's floating-point unit to its initial state: every
// exception masked (a division by zero gives infinity, an invalid operation
// NaN, and neither traps), exception flags cleared, rounding to nearest.
void ResetFloatingPointUnit();

}  // namespace platform::sys
