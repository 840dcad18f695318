// FindText on a 5 MB GBK song-list page against std::string_view::find of the
// same markers, in the same run: one marker found near the page's end (the
// song block's end marker) and one found nowhere. The contenders take turns,
// round by round. Also shown: the case-insensitive search and TextBetween
// cutting the song block out of the page. The ratio of the medians comes
// last, then whether it meets the goal.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "benchmarks/goal.h"
#include "platform/text/code_page.h"
#include "platform/text/text_ops.h"
#include "demo_site/catalogue.h"
#include "demo_site/pages.h"
#include "web/text_between.h"

namespace {

using platform::text::Text;

constexpr std::size_t PageSize = std::size_t{5} << 20;
constexpr int Rounds = 21;
constexpr double TimeGoal = 3;

// One category whose single page holds songs enough for PageSize bytes,
// named after the demo catalogue's songs, with longer GBK titles.
Text LargeSongListPage() {
    std::vector<demo_site::Song> names;
    for (const demo_site::Category& category : demo_site::DemoCatalogue().Categories()) {
        for (const auto& page : category.pages) {
            names.insert(names.end(), page.begin(), page.end());
        }
    }
    const Text live = platform::text::Utf8ToGbk("（现场版）");
    demo_site::Category category{1, "1", platform::text::Utf8ToGbk("流行金曲"), {{}}};
    std::vector<demo_site::Song>& songs = category.pages.front();
    for (std::size_t bytes = 0; bytes < PageSize;) {
        const std::size_t i = songs.size();
        demo_site::Song song = names[i % names.size()];
        song.id = 1000000 + static_cast<int>(i);
        song.idText = std::to_string(song.id);
        song.link = "/song/" + song.idText + "/";
        song.name += " - " + names[(i * 7 + 3) % names.size()].name + (i % 3 == 0 ? live : Text());
        bytes += 200 + song.name.size();  // the row around the name is about 200 bytes
        songs.push_back(std::move(song));
    }
    return demo_site::SongListPage(demo_site::Catalogue({category}), 1, 1);
}

struct Spread {
    double min = 0, median = 0, max = 0;  // milliseconds
};

Spread SpreadOf(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2], times.back()};
}

double Milliseconds(const std::function<void()>& run) {
    const auto begin = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - begin;
    return elapsed.count();
}

// A way to search the page: the 1-based position of the marker, -1 when
// it is not there.
struct Contender {
    const char* name;
    std::function<int(const Text&)> find;
    std::vector<double> times[2];  // per marker
    std::vector<double> totals;    // per round, both markers
};

void PrintSpread(const char* name, const Spread& spread) {
    std::printf("%-38s min %7.3f  median %7.3f  max %7.3f ms\n", name, spread.min, spread.median, spread.max);
}

}  // namespace

int main() {
    const Text page = LargeSongListPage();
    const std::string_view view(page);
    // The song block's end marker, near the page's end, and a GBK text that
    // the page does not hold (下载歌词).
    const Text markers[2] = {demo_site::SongListBlockEnd, platform::text::Utf8ToGbk("下载歌词")};
    int expected[2];
    for (int m = 0; m < 2; ++m) {
        const std::size_t at = view.find(markers[m]);
        expected[m] = at == std::string_view::npos ? -1 : static_cast<int>(at) + 1;
    }
    if (expected[0] < static_cast<int>(page.size()) * 9 / 10 || expected[1] != -1) {
        std::fprintf(stderr, "text_bench: the page does not have the markers where they belong\n");
        return 1;
    }

    Contender ours{"FindText", [&](const Text& marker) { return platform::text::FindText(page, marker); }, {}, {}};
    Contender theirs{"string_view::find",
                     [&](const Text& marker) {
                         const std::size_t at = view.find(marker);
                         return at == std::string_view::npos ? -1 : static_cast<int>(at) + 1;
                     },
                     {},
                     {}};
    Contender folded{"FindText caseInsensitive",
                     [&](const Text& marker) { return platform::text::FindText(page, marker, std::nullopt, true); },
                     {},
                     {}};
    const std::size_t blockStart = page.find(demo_site::SongListBlockStart) + demo_site::SongListBlockStart.size();
    const Text block = page.substr(blockStart, static_cast<std::size_t>(expected[0] - 1) - blockStart);
    std::vector<double> between;

    // The contenders take turns; a wrong answer ends the benchmark.
    bool right = true;
    for (int round = 0; round < Rounds; ++round) {
        Contender* order[3] = {&ours, &theirs, &folded};
        if (round % 2 == 1) {
            std::swap(order[0], order[1]);
        }
        for (Contender* contender : order) {
            double total = 0;
            for (int m = 0; m < 2; ++m) {
                const double time = Milliseconds([&] { right &= contender->find(markers[m]) == expected[m]; });
                contender->times[m].push_back(time);
                total += time;
            }
            contender->totals.push_back(total);
        }
        between.push_back(Milliseconds([&] {
            right &= web::TextBetween(page, demo_site::SongListBlockStart, demo_site::SongListBlockEnd) == block;
        }));
    }
    if (!right) {
        std::fprintf(stderr, "text_bench: a search gave a wrong answer\n");
        return 1;
    }

    std::printf("page %.2f MiB of GBK HTML; marker 1 (%zu bytes) at byte %d, marker 2 (%zu bytes) nowhere; %d rounds\n",
                static_cast<double>(page.size()) / (1 << 20), markers[0].size(), expected[0], markers[1].size(),
                Rounds);
    for (const Contender* contender : {&ours, &theirs, &folded}) {
        PrintSpread((std::string(contender->name) + ", both markers").c_str(), SpreadOf(contender->totals));
        std::printf("%-38s marker 1 median %.3f ms, marker 2 median %.3f ms\n", "",
                    SpreadOf(contender->times[0]).median, SpreadOf(contender->times[1]).median);
    }
    PrintSpread("TextBetween, the song block", SpreadOf(between));
    const double reference = SpreadOf(theirs.totals).median;
    std::printf("case-insensitive find vs string_view::find: %.2f\n", SpreadOf(folded.totals).median / reference);
    const double ratio = SpreadOf(ours.totals).median / reference;
    std::printf("find vs string_view::find: %.2f\n", ratio);
    bench::PrintGoal(ratio <= TimeGoal, ratio, "FindText median time <= %.0f x string_view::find's", TimeGoal);
    return 0;
}
