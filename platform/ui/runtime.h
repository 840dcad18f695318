// The runtime's start-up, window loading, message loop and end of run.
//
// A program's main() is one line: return platform::ui::RunProgram(MyMain);
// MyMain calls LoadWindowTemplates, resets the floating-point unit, registers
// its exit routine, loads its start window and runs the message loop.
#pragma once

#include <cstdint>

#include <QWidget>

#include "platform/sys/exit_routines.h"
#include "platform/sys/files.h"
#include "platform/sys/fpu.h"
#include "platform/ui/form_window.h"

namespace platform::ui {

// The runtime services the programs call by these names.
using platform::sys::FileExists;
using platform::sys::RegisterExitCallback;
using platform::sys::ResetFloatingPointUnit;
using platform::sys::WriteToFile;

// Completes the runtime's set-up on the calling (main) thread: makes the
// program's directory (RunDirectory) the current directory, creates the
// QApplication when none exists, with the WenQuanYi Micro Hei font and the
// kit's look, and installs the fatal error box and the shutdown handling of
// the windows. A stop signal (platform/sys/stop_signals.h) from then on, or
// one that has arrived already, closes every form window, once shutdown has
// begun: the run ends as when the user closes them.
void LoadWindowTemplates();

// Shows `window` with all its controls, then raises its created event once.
// The caller keeps the window alive until RunMessageLoop has returned.
void LoadStartWindow(FormWindow& window);

// Dispatches events on the calling thread while a form window is open;
// returns when the last one has closed. When it closes, shutdown begins
// (platform::sys::BeginShutdown): transfers in flight are aborted, dialogs and
// boxes shown for workers are closed, and kit calls from workers give their
// neutral result from then on. Returns at once when no form window is open
// or shutdown has begun (a stop signal during start-up).
void RunMessageLoop();

// The window's native handle, for the services addressed by handle
// (MoveWindow).
std::intptr_t WindowHandle(const QWidget& window);

// Begins shutdown (when not begun yet) and waits for every counted worker
// thread to end.
void FinishWorkers();

// Shows the program's start window, runs the message loop until it closes,
// and waits for every worker before the window is destroyed, so that no
// worker outlives the window it fills.
template <class StartWindow>
void RunStartWindow()
{
    StartWindow window;
    LoadStartWindow(window);
    RunMessageLoop();
    FinishWorkers();
}

// Ends a run: FinishWorkers, then runs the exit routines once, in the order
// registered.
void EndRun();

// Runs the program's start routine on the calling (main) thread, then EndRun;
// the stop signals end the run in order from the start
// (platform::sys::InstallStopSignals), and so does an exit() on the main
// thread that the program did not make, with the status it was given
// (platform::sys::EndRunAtOutsideExit). Returns the start routine's result, or
// 128 + the signal's number when a stop signal has arrived, the status a
// shell reports for a program ended by that signal.
int RunProgram(int (*startRoutine)());

}  // namespace platform::ui
