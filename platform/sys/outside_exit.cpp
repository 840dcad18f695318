#include "platform/sys/outside_exit.h"

#include <stdlib.h>  // on_exit
#include <unistd.h>

#include <cstdio>

#include "platform/sys/threads.h"

namespace platform::sys {
namespace {

// Registered while exit() runs, so it runs before every handler and static
// destructor registered earlier; gets the status exit() was given.
void EndRunNow(int status, void* /*unused*/)
{
    BeginShutdown();
    JoinCountedThreads(OutsideExitGrace);
    std::fflush(nullptr);
    ::_exit(status);
}

// exit() destroys the calling thread's per-thread objects before anything
// else, and only then runs the handlers registered with atexit and on_exit,
// newest first, among them the destructors of static objects. The watch,
// a per-thread object of the main thread, is told of the exit first: what it
// registers then is the newest handler of all. Armed from the run's start
// until its own end.
struct ExitWatch {
    bool armed = false;
    ~ExitWatch()
    {
        if (armed)
            ::on_exit(&EndRunNow, nullptr);
    }
};

thread_local ExitWatch exitWatch;

}  // namespace

void EndRunAtOutsideExit()
{
    exitWatch.armed = true;
}

void ExitIsTheRunsOwn()
{
    exitWatch.armed = false;
}

}  // namespace platform::sys
