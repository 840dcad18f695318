// Holding the user's input while the window thread waits in an event loop of
// its own for work that stands in for its own (internal to the kit).
#pragma once

namespace platform::ui {

// While one lives, the user's input to the form windows (mouse, keys, wheel,
// touch, a window's context-menu request) is held as it arrives from the
// window system, and when the last one ends it is let through in the order it
// came, ahead of anything that arrives later: to the user the window thread
// was busy. Input to any other window, such as a box or dialog shown for a
// worker that waits on its answer, is served at once, as are other events
// (drawing, timers, calls from other threads). The user's close of a form
// window is not held either: the window system's close request, or a press on
// the close button that the kit draws on the frameless window (WindowEx),
// closes the window at once, so a close ends the run during a wait as it does
// at any other time. Once shutdown has begun, held input is dropped: the
// input given before such a close is never acted on. Window thread only;
// holds may nest.
class UserInputHold {
public:
    UserInputHold();
    ~UserInputHold();
    UserInputHold(const UserInputHold&) = delete;
    UserInputHold& operator=(const UserInputHold&) = delete;
};

}  // namespace platform::ui
