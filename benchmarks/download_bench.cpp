// Saving a large song through the programs' download path (the fetch and the
// whole-file write) against curl saving the same address, in the same run.
// Each side runs in a child process of its own, so its peak resident memory
// is measured alone. The last line gives the two ratios.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchmarks/child_run.h"
#include "site_client/song_fetch.h"
#include "demo_site/demo_site.h"

namespace {

using bench::Best;
using bench::ChildRun;

constexpr std::size_t SongSize = std::size_t{256} << 20;
constexpr int Rounds = 3;

bool SameSize(const std::filesystem::path& file)
{
    std::error_code error;
    return std::filesystem::file_size(file, error) == SongSize && !error;
}

int RunBenchmark()
{
    const std::string self = "/proc/self/exe";
    // The demo site serves the song padded to SongSize bytes, generated as it is sent.
    demo_site::SiteOptions options;
    options.hugeBodySize = SongSize;
    options.pathFaults["/mp3/" + std::to_string(demo_site::DefaultSongId) + ".mp3"] = demo_site::Fault::HugeBody;
    const demo_site::DemoSite server(options);
    const std::string address = server.Mp3Address(demo_site::DefaultSongId);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("download_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string ours = (folder / "ours.mp3").string();
    const std::string theirs = (folder / "curl.mp3").string();

    std::vector<ChildRun> ourRuns;
    std::vector<ChildRun> curlRuns;
    for (int round = 0; round < Rounds; ++round) {
        ourRuns.push_back(bench::Measure([&] { return bench::SpawnChild({self, "--fetch", address, ours}); }));
        ourRuns.back().succeeded = ourRuns.back().succeeded && SameSize(ours);
        curlRuns.push_back(bench::Measure([&] { return bench::SpawnChild({"curl", "-s", "-o", theirs, address}); }));
        curlRuns.back().succeeded = curlRuns.back().succeeded && SameSize(theirs);
        std::filesystem::remove(ours);
        std::filesystem::remove(theirs);
    }
    std::filesystem::remove_all(folder);

    const ChildRun our = Best(ourRuns);
    const ChildRun curl = Best(curlRuns);
    const double mib = static_cast<double>(SongSize) / (1 << 20);
    std::printf("song %.0f MiB, best of %d rounds\n", mib, Rounds);
    std::printf("download path: %.3f s (%.0f MiB/s), peak %.1f MiB%s\n", our.seconds, mib / our.seconds,
                our.peakKib / 1024.0, our.succeeded ? "" : ", FAILED");
    std::printf("curl -s -o:    %.3f s (%.0f MiB/s), peak %.1f MiB%s\n", curl.seconds, mib / curl.seconds,
                curl.peakKib / 1024.0, curl.succeeded ? "" : ", FAILED");
    const double throughputRatio = curl.seconds / our.seconds;
    const double memoryRatio = (our.peakKib / 1024.0) / mib;
    const double memoryBudgetRatio = static_cast<double>(our.peakKib) / bench::MemoryBoundKib(SongSize);
    std::printf("throughput vs curl %.2f (goal >= 0.80); peak memory / song size %.2f, / budget %.2f (goal <= 1.00)\n",
                throughputRatio, memoryRatio, memoryBudgetRatio);
    return our.succeeded && curl.succeeded ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--fetch") {
        return site_client::FetchSongToFile(argv[2], argv[3]) ? 0 : 1;
    }
    return RunBenchmark();
}
