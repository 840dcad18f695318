// The signals that ask a program to end: SIGTERM, SIGINT (Ctrl+C in the
// terminal that started it) and SIGHUP (the end of the session). They end a
// run the way closing its window does, not by killing the process.
#pragma once

#include <functional>

namespace platform::sys {

// Makes the stop signals begin an orderly end (once per process). The signal
// handler only wakes a watcher thread through a pipe; the watcher begins
// shutdown (BeginShutdown: transfers in flight are aborted, waiting calls
// released) and then calls the routine given to OnStopSignal. A further stop
// signal after the first ends the process at once, running nothing, with
// exit status 128 + its number. A stop signal that the process was started
// with ignored (as nohup leaves SIGHUP) stays ignored.
void InstallStopSignals();

// Sets the routine that the first stop signal calls once shutdown has begun:
// on the watcher thread, or at once on the calling thread when a stop signal
// has arrived already. It is called once.
void OnStopSignal(std::function<void()> routine);

// The number of the first stop signal received, 0 while none has arrived.
int StopSignalReceived();

}  // namespace platform::sys
