// Timing a child process: its wall time and peak resident memory, so each
// side of a benchmark is measured alone.
#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct ChildRun {
    double seconds = 0;
    long peakKib = 0;
    bool succeeded = false;
};

// Starts `arguments` as a child process, looked up on PATH; -1 when it cannot
// be started.
inline pid_t SpawnChild(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    return ::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? child : -1;
}

// Runs `start`, which starts one child process, and measures that child
// until it ends. It succeeded when it exited with status 0.
inline ChildRun Measure(const std::function<pid_t()>& start)
{
    const auto begin = std::chrono::steady_clock::now();
    const pid_t child = start();
    int status = 0;
    rusage usage{};
    if (child <= 0 || ::wait4(child, &status, 0, &usage) != child) {
        return {};
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
    return {elapsed.count(), usage.ru_maxrss, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// The best of several rounds: the shortest time, the highest peak, and
// success only when every round succeeded.
inline ChildRun Best(const std::vector<ChildRun>& runs)
{
    ChildRun best = runs.front();
    for (const ChildRun& run : runs) {
        best.seconds = std::min(best.seconds, run.seconds);
        best.peakKib = std::max(best.peakKib, run.peakKib);
        best.succeeded = best.succeeded && run.succeeded;
    }
    return best;
}

// The memory goal of both benchmarks: 1.25 times the size plus 32 MiB, in KiB.
inline double MemoryBoundKib(std::size_t size)
{
    return 1.25 * static_cast<double>(size) / 1024 + 32 * 1024;
}

}  // namespace bench
