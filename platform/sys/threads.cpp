#include "platform/sys/threads.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace platform::sys {
namespace {

// Counted threads run detached and may still be leaving their routine while
// the process ends, so this state is never destroyed.
struct ThreadState {
    std::mutex mutex;
    std::condition_variable allEnded;
    int running = 0;
    std::uint32_t lastNumber = 0;
    std::atomic<bool> startFails{false};
};

struct ShutdownState {
    std::mutex mutex;
    bool begun = false;
    std::vector<std::function<void()>> handlers;
};

ThreadState& Threads() {
    static ThreadState& state = *new ThreadState;
    return state;
}

ShutdownState& Shutdown() {
    static ShutdownState& state = *new ShutdownState;
    return state;
}

thread_local bool onCountedThread = false;

// A small positive number, never 0, for each start.
std::int32_t NextNumber(ThreadState& state) {
    state.lastNumber = state.lastNumber % 0x7FFFFFFF + 1;
    return static_cast<std::int32_t>(state.lastNumber);
}

void ThreadEnded() {
    ThreadState& state = Threads();
    std::lock_guard lock(state.mutex);
    --state.running;
    state.allEnded.notify_all();
}

void RunCounted(const std::function<void()>& body) {
    onCountedThread = true;
    struct EndGuard {
        ~EndGuard() { ThreadEnded(); }
    } guard;
    body();
}

}  // namespace

std::int32_t StartCountedThread(std::function<void()> body, std::int32_t* threadId) {
    ThreadState& state = Threads();
    std::int32_t number;
    {
        std::lock_guard lock(state.mutex);
        number = NextNumber(state);
        ++state.running;
    }
    try {
        if (state.startFails) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        std::thread(RunCounted, std::move(body)).detach();
    } catch (const std::system_error&) {
        ThreadEnded();
        return 0;
    }
    if (threadId != nullptr) {
        *threadId = number;
    }
    return number;
}

std::int32_t StartCountedThread(ThreadEntry entry, std::int32_t parameter, std::int32_t* threadId) {
    return StartCountedThread([entry, parameter] { entry(parameter); }, threadId);
}

int RunningThreadCount() {
    ThreadState& state = Threads();
    std::lock_guard lock(state.mutex);
    return state.running;
}

void JoinCountedThreads() {
    ThreadState& state = Threads();
    const int own = onCountedThread ? 1 : 0;
    std::unique_lock lock(state.mutex);
    state.allEnded.wait(lock, [&] { return state.running <= own; });
}

bool JoinCountedThreads(std::chrono::milliseconds limit) {
    ThreadState& state = Threads();
    const int own = onCountedThread ? 1 : 0;
    std::unique_lock lock(state.mutex);
    return state.allEnded.wait_for(lock, limit, [&] { return state.running <= own; });
}

void AddShutdownHandler(std::function<void()> handler) {
    ShutdownState& state = Shutdown();
    {
        std::lock_guard lock(state.mutex);
        if (!state.begun) {
            state.handlers.push_back(std::move(handler));
            return;
        }
    }
    handler();
}

void BeginShutdown() {
    ShutdownState& state = Shutdown();
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(state.mutex);
        if (state.begun) {
            return;
        }
        state.begun = true;
        handlers.swap(state.handlers);
    }
    for (const auto& handler : handlers) {
        handler();
    }
}

bool ShutdownBegun() {
    ShutdownState& state = Shutdown();
    std::lock_guard lock(state.mutex);
    return state.begun;
}

void SetThreadStartFailsForTesting(bool fails) { Threads().startFails = fails; }

}  // namespace platform::sys
