// The process's thread start. Every thread started here is counted until its
// routine returns, so the program's exit can wait for all of them; a finished
// thread leaves nothing behind. Also the shut-down coordination that the
// window runtime drives when the last window closes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform::sys {

using ThreadEntry = void (*)(std::int32_t parameter);

// Starts a thread that runs `entry(parameter)` at once. Returns a non-zero
// handle (a small increasing number) for a started thread and 0 when none
// could be started. `threadId`, when given, receives the thread's identifier.
std::int32_t StartCountedThread(ThreadEntry entry, std::int32_t parameter, std::int32_t* threadId);
// The same for any callable.
std::int32_t StartCountedThread(std::function<void()> body, std::int32_t* threadId);

// The number of counted threads whose routine has not yet returned.
int RunningThreadCount();
// Waits until every counted thread has ended. Called from a counted thread,
// it waits for all the others.
void JoinCountedThreads();
// The same, waiting no longer than `limit`; true when they all ended.
bool JoinCountedThreads(std::chrono::milliseconds limit);

// Shut-down: handlers run once, in the order they were added, when
// BeginShutdown is first called; one added after that runs at once.
void AddShutdownHandler(std::function<void()> handler);
void BeginShutdown();
bool ShutdownBegun();

// Makes every following thread start fail (as when the system has no room
// for another thread) until called with false. For tests.
void SetThreadStartFailsForTesting(bool fails);

}  // namespace platform::sys
