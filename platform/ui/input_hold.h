// Holding the user's input while the window thread waits in an event loop of
// its own for work that stands in for its own (internal to the kit).
#pragma once

namespace platform::ui {

// While one lives, the user's input to every window (mouse, keys, wheel,
// touch, a window's context-menu request) is held as it arrives from the
// window system, and when the last one ends it is let through in the order it
// came, ahead of anything that arrives later: to the user the window thread
// was busy. Other events (drawing, timers, calls from other threads) are
// served meanwhile. A request to close a form window is not held: it closes
// the window at once, so a close ends the run during a wait as it does at
// any other time. Once shutdown has begun, held input is dropped. Window
// thread only; holds may nest.
class UserInputHold {
public:
    UserInputHold();
    ~UserInputHold();
    UserInputHold(const UserInputHold&) = delete;
    UserInputHold& operator=(const UserInputHold&) = delete;
};

}  // namespace platform::ui
