// The page fetch of a 256 MiB body from a loopback server against two
// references measured in the same run: `curl -s -o /dev/null` of the same
// address, and the floor for any fetch that keeps what it reads, bare libcurl
// writing into the same kind of room as the page fetch. The server runs in a
// child process; each fetch runs in a fresh process of its own (this program
// started again), so none finds memory that another has just warmed. The
// ratio lines come next, and last one line per goal saying whether it is
// met. Without curl, or when a fetch fails, it says so and ends with status 1.
// Usage: http_bench [rounds]
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <httplib.h>

#include "benchmarks/child_run.h"
#include "platform/net/http_read_file.h"

namespace {

using bench::Contender;

constexpr std::size_t BodySize = std::size_t{256} << 20;
constexpr std::size_t ServeChunk = std::size_t{1} << 20;
constexpr int DefaultRounds = 9;
constexpr double FloorGoal = 0.95;
constexpr double CurlGoal = 0.8;

// Serves BodySize bytes at /body from one repeated chunk; reports its port
// on `portPipe` and runs until killed.
[[noreturn]] void RunServer(int portPipe) {
    httplib::Server server;
    const std::string chunk(ServeChunk, 'm');
    server.Get("/body", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(BodySize, "application/octet-stream",
                                      [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          const std::size_t count = std::min({length, ServeChunk, BodySize - offset});
                                          return sink.write(chunk.data(), count);
                                      });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (write(portPipe, &port, sizeof port) != sizeof port) {
        std::_Exit(1);
    }
    close(portPipe);
    server.listen_after_bind();
    std::_Exit(0);
}

int PageFetch(const std::string& url) {
    return platform::net::HttpReadFile(url).size() == BodySize ? 0 : 1;
}

// libcurl alone, no session layer around it, writing into room reserved for
// the whole body with huge pages allowed, as the page fetch keeps a body.
int BareLibcurl(const std::string& url) {
    platform::text::ByteBuffer body;
    body.reserve(BodySize);
    const std::uintptr_t hugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(body.data());
    const std::uintptr_t first = (start + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = (start + body.capacity()) & ~(hugePage - 1);
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t count, void* room) {
        auto& kept = *static_cast<platform::text::ByteBuffer*>(room);
        kept.insert(kept.end(), data, data + size * count);
        return size * count;
    });
    const bool ok = curl_easy_perform(easy) == CURLE_OK && body.size() == BodySize;
    curl_easy_cleanup(easy);
    return ok ? 0 : 1;
}

int RunBenchmark(int rounds) {
    if (!bench::CanStartAll("http_bench", {"curl"})) {
        return 1;
    }
    int ports[2];
    if (pipe(ports) != 0) {
        return 1;
    }
    const pid_t server = fork();
    if (server == 0) {
        close(ports[0]);
        RunServer(ports[1]);
    }
    close(ports[1]);
    int port = 0;
    if (read(ports[0], &port, sizeof port) != sizeof port || port <= 0) {
        std::fprintf(stderr, "http_bench: the server did not start\n");
        return 1;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/body";
    unsetenv("http_proxy");

    const std::string self = "/proc/self/exe";
    std::vector<Contender> contenders = {
        {"page fetch (HttpReadFile)", {self, "--page-fetch", url}, {}, {}, {}},
        {"bare libcurl", {self, "--bare-libcurl", url}, {}, {}, {}},
        {"curl", {"curl", "-s", "-o", "/dev/null", url}, {}, {}, {}},
    };
    bench::RunRounds(contenders, rounds);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);

    const Contender& ours = contenders[0];
    const Contender& floor = contenders[1];
    const Contender& curl = contenders[2];
    const double mib = static_cast<double>(BodySize) / (1 << 20);
    const double boundKib = bench::MemoryBoundKib(BodySize);
    std::printf("body %.0f MiB, %d rounds, each fetch a fresh process; time min / median / max\n", mib, rounds);
    for (const Contender& contender : contenders) {
        bench::PrintContender(contender, mib);
    }
    if (!bench::AllRunsSucceeded("http_bench", contenders)) {
        return 1;
    }
    bench::PrintRatio(ours, floor);
    bench::PrintRatio(ours, curl);
    bench::PrintRatio(floor, curl);
    const double floorRatio = bench::Seconds(floor).median / bench::Seconds(ours).median;
    const double curlRatio = bench::Seconds(curl).median / bench::Seconds(ours).median;
    const double peakKib = bench::PeakKib(ours).max;
    std::printf("throughput_vs_floor=%.2f throughput_vs_curl=%.2f peak_memory_vs_bound=%.2f\n", floorRatio, curlRatio,
                peakKib / boundKib);
    bench::PrintGoal(floorRatio >= FloorGoal, floorRatio, "page fetch throughput >= %.2f x bare libcurl's", FloorGoal);
    bench::PrintGoal(curlRatio >= CurlGoal, curlRatio, "page fetch throughput >= %.2f x curl's", CurlGoal);
    bench::PrintGoal(peakKib <= boundKib, peakKib / 1024, "page fetch peak memory in MiB <= 1.25 x body + 32 MiB = %.1f",
                     boundKib / 1024);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--page-fetch") {
        return PageFetch(argv[2]);
    }
    if (argc == 3 && std::string(argv[1]) == "--bare-libcurl") {
        return BareLibcurl(argv[2]);
    }
    return RunBenchmark(argc == 2 ? std::max(1, std::atoi(argv[1])) : DefaultRounds);
}
