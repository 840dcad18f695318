#include "platform/sys/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/sys/threads.h"

namespace platform::sys {
namespace {

constexpr int StopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// What the signal handler touches: a lock-free number and a descriptor.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> firstSignal{0};
int wakeWriteEnd = -1;  // the pipe's write end; set before any handler is installed

// What the watcher thread does once woken. Never destroyed: the watcher may
// still run while the process ends.
struct StopState {
    std::mutex mutex;
    bool stopping = false;
    bool routineCalled = false;
    std::function<void()> routine;
};

StopState& Stop()
{
    static StopState& state = *new StopState;
    return state;
}

// Async-signal-safe: an atomic exchange, write and _exit only.
void OnSignal(int signal)
{
    int none = 0;
    if (!firstSignal.compare_exchange_strong(none, signal))
        ::_exit(128 + signal);
    const int savedErrno = errno;
    const char wake = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeWriteEnd, &wake, 1);
    errno = savedErrno;
}

// Waits for the handler's byte, then begins the end of the run.
void WatchForStop(int wakeReadEnd)
{
    for (;;) {
        char wake = 0;
        const ssize_t got = ::read(wakeReadEnd, &wake, 1);
        if (got == 1)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        return;
    }
    BeginShutdown();
    StopState& state = Stop();
    std::function<void()> routine;
    {
        std::lock_guard lock(state.mutex);
        state.stopping = true;
        if (!state.routine)
            return;
        state.routineCalled = true;
        routine = state.routine;
    }
    routine();
}

void Install()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    // The handler never waits; it writes one byte at most.
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    try {
        std::thread(WatchForStop, ends[0]).detach();
    } catch (const std::system_error&) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    wakeWriteEnd = ends[1];
    for (const int signal : StopSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = &OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

void InstallStopSignals()
{
    static std::once_flag installed;
    std::call_once(installed, Install);
}

void OnStopSignal(std::function<void()> routine)
{
    StopState& state = Stop();
    std::unique_lock lock(state.mutex);
    state.routine = std::move(routine);
    if (!state.stopping || state.routineCalled || !state.routine)
        return;
    state.routineCalled = true;
    const std::function<void()> now = state.routine;
    lock.unlock();
    now();
}

int StopSignalReceived()
{
    return firstSignal.load();
}

}  // namespace platform::sys
