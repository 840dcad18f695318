// The page fetch of a 256 MiB body from a loopback server against
// `curl -s -o /dev/null` of the same address, in the same run. The server
// runs in a child process; each fetch runs in a child process of its own, so
// its peak resident memory is measured alone. Best of three rounds each.
// Also shown: bare libcurl keeping the body in memory, the floor for any
// fetch that holds what it reads.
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

using bench::Best;
using bench::ChildRun;
using bench::Measure;

constexpr std::size_t BodySize = std::size_t{256} << 20;
constexpr std::size_t ServeChunk = std::size_t{1} << 20;
constexpr int Rounds = 3;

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

pid_t FetchInChild(const std::string& url) {
    const pid_t child = fork();
    if (child == 0) {
        const auto body = platform::net::HttpReadFile(url);
        std::_Exit(body.size() == BodySize ? 0 : 1);
    }
    return child;
}

// The floor for any fetch that keeps the body: libcurl alone writing into
// room reserved for it (huge pages allowed), no session layer around it.
pid_t BareLibcurlInChild(const std::string& url) {
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char> body;
        body.reserve(BodySize);
        const std::uintptr_t hugePage = std::uintptr_t{2} << 20;
        const std::uintptr_t aligned = (reinterpret_cast<std::uintptr_t>(body.data()) + hugePage - 1) & ~(hugePage - 1);
        madvise(reinterpret_cast<void*>(aligned), BodySize - hugePage, MADV_HUGEPAGE);
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t count, void* room) {
            static_cast<std::vector<char>*>(room)->insert(static_cast<std::vector<char>*>(room)->end(), data,
                                                          data + size * count);
            return size * count;
        });
        const bool ok = curl_easy_perform(easy) == CURLE_OK && body.size() == BodySize;
        std::_Exit(ok ? 0 : 1);
    }
    return child;
}

}  // namespace

int main() {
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

    std::vector<ChildRun> ours;
    std::vector<ChildRun> curl;
    std::vector<ChildRun> bare;
    for (int round = 0; round < Rounds; ++round) {
        curl.push_back(Measure([&] { return bench::SpawnChild({"curl", "-s", "-o", "/dev/null", url}); }));
        ours.push_back(Measure([&] { return FetchInChild(url); }));
        bare.push_back(Measure([&] { return BareLibcurlInChild(url); }));
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);

    const ChildRun bestOurs = Best(ours);
    const ChildRun bestCurl = Best(curl);
    if (!bestOurs.succeeded || !bestCurl.succeeded) {
        std::fprintf(stderr, "http_bench: a fetch failed (ours %d, curl %d)\n", bestOurs.succeeded,
                     bestCurl.succeeded);
        return 1;
    }
    const double mib = static_cast<double>(BodySize) / (1 << 20);
    const double boundKib = bench::MemoryBoundKib(BodySize);
    std::printf("body %.0f MiB; HttpReadFile %.3f s (%.0f MiB/s), peak %ld KiB; curl %.3f s (%.0f MiB/s), peak %ld KiB\n",
                mib, bestOurs.seconds, mib / bestOurs.seconds, bestOurs.peakKib, bestCurl.seconds,
                mib / bestCurl.seconds, bestCurl.peakKib);
    const ChildRun bestBare = Best(bare);
    std::printf("for comparison, bare libcurl into reserved memory: %.3f s (%.0f MiB/s), %.2f of curl's throughput\n",
                bestBare.seconds, mib / bestBare.seconds, bestCurl.seconds / bestBare.seconds);
    std::printf("goals: throughput >= 0.8 of curl's; peak memory <= 1.25 x body + 32 MiB (%.0f KiB)\n", boundKib);
    std::printf("throughput_vs_curl=%.2f peak_memory_vs_bound=%.2f\n", bestCurl.seconds / bestOurs.seconds,
                static_cast<double>(bestOurs.peakKib) / boundKib);
    return 0;
}
