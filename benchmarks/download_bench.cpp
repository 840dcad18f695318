// Saving a large song through the programs' download path (the fetch and the
// whole-file write) against curl saving the same address, in the same run;
// also against curl followed by a flush of its file to disk, which is what
// the download path does before it gives the file its name.
// Each side runs in a fresh process of its own, so its peak resident memory
// is measured alone; the two take turns at going first, and the machine
// settles (dirty pages written back) before every run. The demo site runs in
// a child process too, so the memory of the measuring process, which every
// child it starts counts at first, stays small. The ratio lines come next,
// and last one line per goal saying whether it is met. Without curl, or when
// a save fails, it says so and ends with status 1.
// Usage: download_bench [rounds]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchmarks/child_run.h"
#include "site_client/song_fetch.h"
#include "demo_site/demo_site.h"

namespace {

using bench::Contender;

constexpr std::size_t SongSize = std::size_t{256} << 20;
constexpr int DefaultRounds = 9;
constexpr double CurlGoal = 0.95;
constexpr double MemoryAboveCurlMib = 16;

bool SameSize(const std::filesystem::path& file)
{
    std::error_code error;
    return std::filesystem::file_size(file, error) == SongSize && !error;
}

// Starts the demo site in a child process, serving the song padded to
// SongSize bytes, generated as it is sent; the song's address goes to
// `address`. The site runs until the child is killed.
pid_t ServeInChild(std::string& address)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        demo_site::SiteOptions options;
        options.hugeBodySize = SongSize;
        options.pathFaults["/mp3/" + std::to_string(demo_site::DefaultSongId) + ".mp3"] = demo_site::Fault::HugeBody;
        const demo_site::DemoSite server(options);
        const std::string served = server.Mp3Address(demo_site::DefaultSongId);
        if (::write(pipeEnds[1], served.data(), served.size()) != static_cast<ssize_t>(served.size())) {
            std::_Exit(1);
        }
        ::close(pipeEnds[1]);
        for (;;) {
            ::pause();
        }
    }
    ::close(pipeEnds[1]);
    char received[512];
    ssize_t length = 0;
    for (ssize_t count = 0; (count = ::read(pipeEnds[0], received + length, sizeof received - length)) > 0;) {
        length += count;
    }
    ::close(pipeEnds[0]);
    address.assign(received, static_cast<std::size_t>(length));
    return child;
}

int RunBenchmark(int rounds)
{
    if (!bench::CanStartAll("download_bench", {"curl", "sh", "sync"})) {
        return 1;
    }
    std::string address;
    const pid_t server = ServeInChild(address);
    if (server <= 0 || address.empty()) {
        std::fprintf(stderr, "download_bench: the demo site did not start\n");
        return 1;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("download_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string ours = (folder / "ours.mp3").string();
    const std::string theirs = (folder / "curl.mp3").string();
    const std::string theirsSynced = (folder / "curl-synced.mp3").string();

    std::vector<Contender> contenders = {
        {"download path", {"/proc/self/exe", "--fetch", address, ours}, [&] { return SameSize(ours); },
         [&] { std::filesystem::remove(ours); }, {}},
        {"curl -s -o", {"curl", "-s", "-o", theirs, address}, [&] { return SameSize(theirs); },
         [&] { std::filesystem::remove(theirs); }, {}},
        // What the download path does beyond curl: the file is on the disk when it ends.
        {"curl -s -o, then sync", {"sh", "-c", "curl -s -o \"$0\" \"$1\" && sync \"$0\"", theirsSynced, address},
         [&] { return SameSize(theirsSynced); }, [&] { std::filesystem::remove(theirsSynced); }, {}},
    };
    bench::RunRounds(contenders, rounds);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    std::filesystem::remove_all(folder);

    const Contender& our = contenders[0];
    const Contender& curl = contenders[1];
    const Contender& curlSynced = contenders[2];
    const double mib = static_cast<double>(SongSize) / (1 << 20);
    std::printf("song %.0f MiB, %d rounds, each save a fresh process; time min / median / max\n", mib, rounds);
    for (const Contender& contender : contenders) {
        bench::PrintContender(contender, mib);
    }
    if (!bench::AllRunsSucceeded("download_bench", contenders)) {
        return 1;
    }
    bench::PrintRatio(our, curl);
    bench::PrintRatio(our, curlSynced);
    const double curlRatio = bench::Seconds(curl).median / bench::Seconds(our).median;
    const double peakAboveCurlMib = (bench::PeakKib(our).max - bench::PeakKib(curl).max) / 1024.0;
    std::printf("throughput_vs_curl=%.2f peak_memory_above_curl_mib=%.1f\n", curlRatio, peakAboveCurlMib);
    bench::PrintGoal(curlRatio >= CurlGoal, curlRatio, "download path median throughput >= %.2f x curl's", CurlGoal);
    bench::PrintGoal(peakAboveCurlMib <= MemoryAboveCurlMib, peakAboveCurlMib,
                     "download path peak memory in MiB <= curl's + %.0f", MemoryAboveCurlMib);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--fetch") {
        return site_client::FetchSongToFile(argv[2], argv[3]) ? 0 : 1;
    }
    return RunBenchmark(argc == 2 ? std::max(1, std::atoi(argv[1])) : DefaultRounds);
}
