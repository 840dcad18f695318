// Timing child processes: each contender of a benchmark runs as a fresh
// process of its own, so its wall time and peak resident memory are measured
// alone and it starts from the same cold memory as the others. Contenders
// take turns at going first, the machine settles before every run, and each
// contender's runs are summed up as min / median / max.
#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/goal.h"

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

// Whether `program` can be started: a path to an executable file, or a name
// found as one in a folder of PATH.
inline bool CanStart(const std::string& program)
{
    if (program.find('/') != std::string::npos) {
        return ::access(program.c_str(), X_OK) == 0;
    }
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (::access(((folder.empty() ? "." : folder) + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// Whether every program of `programs`, which `benchmark` starts as its
// contenders, can be started; says on standard error which cannot.
inline bool CanStartAll(const char* benchmark, std::initializer_list<const char*> programs)
{
    bool all = true;
    for (const char* program : programs) {
        if (!CanStart(program)) {
            std::fprintf(stderr, "%s: cannot run the contender %s: it is not on PATH"
                                 " (scripts/install-deps installs it)\n",
                         benchmark, program);
            all = false;
        }
    }
    return all;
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

// Lets what the previous run left behind die down: its dirty pages go to
// disk, and the processor and memory are idle for a moment.
inline void Settle()
{
    ::sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

// One side of a benchmark.
struct Contender {
    std::string name;
    std::vector<std::string> command;  // a fresh process, looked up on PATH
    std::function<bool()> check;       // after a run: whether its output is right; may be empty
    std::function<void()> cleanUp;     // after a run and its check; may be empty
    std::vector<ChildRun> runs;
};

// Runs every contender `rounds` times. Each round starts with another
// contender and keeps their order otherwise, so none is always first.
inline void RunRounds(std::vector<Contender>& contenders, int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < contenders.size(); ++turn) {
            Contender& contender = contenders[(round + turn) % contenders.size()];
            Settle();
            ChildRun run = Measure([&] { return SpawnChild(contender.command); });
            run.succeeded = run.succeeded && (!contender.check || contender.check());
            if (contender.cleanUp) {
                contender.cleanUp();
            }
            contender.runs.push_back(run);
        }
    }
}

// The least, the middle and the largest of some values.
struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

inline Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

// The spread of one measure of `contender`'s runs.
inline Spread SpreadOf(const Contender& contender, const std::function<double(const ChildRun&)>& measure)
{
    std::vector<double> values;
    for (const ChildRun& run : contender.runs) {
        values.push_back(measure(run));
    }
    return SpreadOf(values);
}

inline Spread Seconds(const Contender& contender)
{
    return SpreadOf(contender, [](const ChildRun& run) { return run.seconds; });
}

inline Spread PeakKib(const Contender& contender)
{
    return SpreadOf(contender, [](const ChildRun& run) { return static_cast<double>(run.peakKib); });
}

inline bool AllSucceeded(const Contender& contender)
{
    return std::all_of(contender.runs.begin(), contender.runs.end(), [](const ChildRun& run) { return run.succeeded; });
}

// Whether every contender's every run succeeded; says on standard error
// which contender failed how often.
inline bool AllRunsSucceeded(const char* benchmark, const std::vector<Contender>& contenders)
{
    std::fflush(stdout);  // what was measured comes first
    bool all = true;
    for (const Contender& contender : contenders) {
        const auto failed = std::count_if(contender.runs.begin(), contender.runs.end(),
                                          [](const ChildRun& run) { return !run.succeeded; });
        if (failed > 0) {
            std::fprintf(stderr, "%s: %s failed in %td of %zu runs; no goal is judged\n", benchmark,
                         contender.name.c_str(), failed, contender.runs.size());
            all = false;
        }
    }
    return all;
}

// One line per contender: time and throughput as min / median / max, and its
// largest peak of resident memory.
inline void PrintContender(const Contender& contender, double mib)
{
    const Spread time = Seconds(contender);
    std::printf("%-28s %.3f / %.3f / %.3f s (%.0f / %.0f / %.0f MiB/s), peak %.1f MiB%s\n",
                (contender.name + ":").c_str(), time.min, time.median, time.max, mib / time.max,
                mib / time.median, mib / time.min, PeakKib(contender).max / 1024.0,
                AllSucceeded(contender) ? "" : ", FAILED");
}

// `contender`'s throughput against `reference`'s as min / median / max of the
// ratio over the rounds (each round's runs against each other), then the
// ratio of the median times.
inline void PrintRatio(const Contender& contender, const Contender& reference)
{
    std::vector<double> perRound;
    for (std::size_t i = 0; i < contender.runs.size() && i < reference.runs.size(); ++i) {
        perRound.push_back(reference.runs[i].seconds / contender.runs[i].seconds);
    }
    const Spread ratio = SpreadOf(perRound);
    std::printf("%s vs %s: %.2f (per round %.2f / %.2f / %.2f)\n", contender.name.c_str(), reference.name.c_str(),
                Seconds(reference).median / Seconds(contender).median, ratio.min, ratio.median, ratio.max);
}

// The memory goal of both benchmarks: 1.25 times the size plus 32 MiB, in KiB.
inline double MemoryBoundKib(std::size_t size)
{
    return 1.25 * static_cast<double>(size) / 1024 + 32 * 1024;
}

}  // namespace bench
