// The player's start-up, from the start of its process to the arrival of its
// request for the category page, against a bare Qt Widgets program from the
// start of its process to the report that its one empty window is shown.
// The same bare program with libcurl loaded and set up is measured too: the
// least any program that fetches with libcurl pays at start. All run on the
// offscreen platform against a listener on 127.0.0.1 that records when each
// request arrives; they alternate, with a pause between runs so that the
// machine settles. Each child is ended once its request has arrived. The
// last line gives the ratio of the player's median to the bare window's.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_server.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* CategoryPath = "/music/cat";
constexpr const char* ShownPath = "/shown";
constexpr int DefaultRuns = 9;
constexpr auto Settle = 300ms;
constexpr auto ArrivalTimeout = 10s;

// Records, for each request path, when the request arrived at a loopback
// server on 127.0.0.1, which answers every request with an empty 404.
class ArrivalListener {
public:
    ArrivalListener() : server_([this](const loopback::RecordedRequest& request) { return Record(request); }) {}

    std::string Address() const { return server_.Url(""); }

    void Forget()
    {
        const std::lock_guard lock(mutex_);
        arrivals_.clear();
    }

    // When the request for `path` arrived; nothing when it has not arrived
    // within `timeout`.
    std::optional<Clock::time_point> WaitFor(const std::string& path, Clock::duration timeout)
    {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, timeout, [&] { return arrivals_.contains(path); })) {
            return std::nullopt;
        }
        return arrivals_.at(path);
    }

private:
    loopback::Reply Record(const loopback::RecordedRequest& request)
    {
        const Clock::time_point now = Clock::now();
        // The request line is "METHOD PATH VERSION".
        const std::string& line = request.requestLine;
        const std::size_t start = line.find(' ') + 1;
        const std::string path = line.substr(start, line.find(' ', start) - start);
        {
            const std::lock_guard lock(mutex_);
            arrivals_.emplace(path, now);
        }
        arrived_.notify_all();
        return {loopback::Response(404, "")};
    }

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::map<std::string, Clock::time_point> arrivals_;
    loopback::Server server_;  // last: it stops before the records go
};

// Starts `program` in a process group of its own, its output discarded; -1
// when it cannot start.
pid_t Start(const std::string& program)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t child = -1;
    const bool started = ::posix_spawn(&child, program.c_str(), &files, &attributes, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    return started ? child : -1;
}

// Ends the child and everything in its process group, and reaps it.
void End(pid_t child)
{
    ::kill(-child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

// Milliseconds from the start of `program` to the arrival of its request
// for `path`; nothing when it never came.
std::optional<double> TimeToRequest(ArrivalListener& listener, const std::string& program, const std::string& path)
{
    listener.Forget();
    const Clock::time_point begin = Clock::now();
    const pid_t child = Start(program);
    if (child < 0) {
        return std::nullopt;
    }
    const auto arrival = listener.WaitFor(path, ArrivalTimeout);
    End(child);
    if (!arrival) {
        return std::nullopt;
    }
    return std::chrono::duration<double, std::milli>(*arrival - begin).count();
}

struct Figures {
    double min = 0;
    double median = 0;
    double max = 0;
};

Figures Summarise(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    const double median = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    return {times.front(), median, times.back()};
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRuns;
    ArrivalListener listener;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("LYRAFEN_SITE", listener.Address().c_str(), 1);

    struct Side {
        const char* label;
        std::string program;
        std::string path;
        std::vector<double> times;
        Figures figures;
    };
    Side sides[] = {
        {"player start-up to the category request", LYRAFEN_PLAYER_PROGRAM, CategoryPath, {}, {}},
        {"bare Qt window shown", LYRAFEN_BARE_WINDOW_PROGRAM, ShownPath, {}, {}},
        {"bare Qt window shown, libcurl set up", LYRAFEN_BARE_CURL_WINDOW_PROGRAM, ShownPath, {}, {}},
    };

    // One unmeasured round first: files in the page cache, the caller
    // library in place beside the player.
    bool failed = false;
    for (int run = -1; run < runs; ++run) {
        for (Side& side : sides) {
            std::this_thread::sleep_for(Settle);
            const auto time = TimeToRequest(listener, side.program, side.path);
            if (!time) {
                std::fprintf(stderr, "%s: no request within %lld s\n", side.program.c_str(),
                             static_cast<long long>(ArrivalTimeout / 1s));
                failed = true;
            } else if (run >= 0) {
                side.times.push_back(*time);
            }
        }
    }
    if (failed) {
        return 1;
    }
    for (Side& side : sides) {
        side.figures = Summarise(side.times);
        std::printf("%-40s min %6.1f ms, median %6.1f ms, max %6.1f ms (%d runs)\n", side.label,
                    side.figures.min, side.figures.median, side.figures.max, runs);
    }
    const Figures& player = sides[0].figures;
    const Figures& bare = sides[1].figures;
    const Figures& bareWithCurl = sides[2].figures;
    std::printf("bare Qt window with libcurl set up vs bare Qt window: %.2f\n", bareWithCurl.median / bare.median);
    std::printf("start-up vs bare Qt window: %.2f\n", player.median / bare.median);
    return 0;
}
