#include "demo_site/catalogue.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/text/code_page.h"

namespace demo_site {

using platform::text::Utf8ToGbk;
namespace {

constexpr std::string_view Tone2s = "tone-2s.mp3";
constexpr std::string_view Tone5s = "tone-5s.mp3";
constexpr std::string_view Tone20s = "tone-20s.mp3";
constexpr std::string_view Tone180s = "tone-180s.mp3";

// The site's secret behind every token.
constexpr std::string_view TokenSecret = "lyrafen-demo-7f3a";

struct CategoryPlan {
    int number;
    std::string_view numberText;
    std::string_view name;  // UTF-8; "&amp;" as the page writes it
    int songCount;
    int pageCount;          // pages shown, also when they hold no song
};

// Song counts give: category 1 twelve pages, category 3 a single page,
// category 7 two pages with empty blocks.
constexpr std::array<CategoryPlan, 13> CategoryPlans{{
    {1, "1", "流行金曲", 11 * SongsPerPage + 7, 12},
    {2, "2", "经典老歌", 2 * SongsPerPage + 5, 3},
    {3, "3", "影视原声", 14, 1},
    {4, "4", "R&amp;B", SongsPerPage + 12, 2},
    {5, "5", "摇滚", 2 * SongsPerPage, 2},
    {6, "6", "民谣", 9, 1},
    {7, "7", "网络歌曲", 0, 2},
    {8, "08", "轻音乐", SongsPerPage + 3, 2},
    {9, "9", "古典音乐", 12, 1},
    {10, "10", "爵士", 8, 1},
    {11, "11", "电子舞曲", 2 * SongsPerPage + 1, 3},
    {12, "12", "儿童歌曲", 6, 1},
    {13, "13", "戏曲", 5, 1},
}};

struct SongPlan {
    int id;
    std::string_view idText;
    std::string_view link;
    std::string_view name;  // UTF-8, as the page writes it
    std::string_view mp3File;
};

// The songs that open page 1 of the large category.
constexpr std::array<SongPlan, 9> NotableSongs{{
    {DefaultSongId, "3473926", "/song/3473926/", "晴天", Tone180s},
    {LineBreakSongId, "3470101", "/song/3470101/", "离开\r\n以后", Tone2s},
    {EntitySongId, "3470102", "/song/3470102/", "你&amp;我", Tone5s},
    {LeadingZerosSongId, "0042", "/song/0042/", "老唱片", Tone2s},
    {SameNameFirstSongId, "3470103", "/song/3470103/", "月亮代表我的心", Tone5s},
    {SameNameSecondSongId, "3470104", "/song/3470104/", "月亮代表我的心", Tone20s},
    {SlashSongId, "3470105", "/song/3470105/", "男人/女人", Tone2s},
    {QuestionMarkSongId, "3470106", "/song/3470106/", "你是谁?", Tone5s},
    {UpperCaseLinkSongId, "3470107", "/SONG/3470107/", "平凡之路", Tone20s},
}};

constexpr std::array<std::string_view, 16> TitleStarts{
    "夏日", "午夜", "遥远的", "蓝色", "回忆", "城市", "北方的", "雨中",
    "最后的", "秋天的", "温柔的", "孤单", "星空下的", "海边的", "旧时光", "明天的"};
constexpr std::array<std::string_view, 16> TitleEnds{
    "恋人", "微风", "街道", "故事", "约定", "歌声", "列车", "花园",
    "月光", "梦", "来信", "日记", "灯火", "旅程", "告白", "烟火"};
constexpr std::array<std::string_view, 4> ToneCycle{Tone2s, Tone5s, Tone20s, Tone2s};

Song MakeSong(const SongPlan& plan)
{
    return Song{plan.id, Text(plan.idText), Text(plan.link), Utf8ToGbk(std::string(plan.name)),
                std::string(plan.mp3File)};
}

// The index-th generated song of a category: unique name within it.
Song GeneratedSong(int category, int index)
{
    const int id = 3470000 + category * 1000 + index;
    const auto i = static_cast<std::size_t>(index);
    const auto start = TitleStarts[i % TitleStarts.size()];
    const auto end = TitleEnds[(i / TitleStarts.size() + static_cast<std::size_t>(category)) % TitleEnds.size()];
    const Text idText = std::to_string(id);
    return Song{id, idText, "/song/" + idText + "/", Utf8ToGbk(std::string(start) + std::string(end)),
                std::string(ToneCycle[i % ToneCycle.size()])};
}

std::vector<Song> SongsOf(const CategoryPlan& plan)
{
    std::vector<Song> songs;
    if (plan.number == LargeCategory) {
        for (const auto& notable : NotableSongs) {
            songs.push_back(MakeSong(notable));
        }
    }
    for (int index = 0; static_cast<int>(songs.size()) < plan.songCount; ++index) {
        songs.push_back(GeneratedSong(plan.number, index));
    }
    return songs;
}

Category MakeCategory(const CategoryPlan& plan)
{
    Category category{plan.number, Text(plan.numberText), Utf8ToGbk(std::string(plan.name)), {}};
    const auto songs = SongsOf(plan);
    category.pages.resize(static_cast<std::size_t>(plan.pageCount));
    for (std::size_t i = 0; i < songs.size(); ++i) {
        category.pages.at(i / SongsPerPage).push_back(songs[i]);
    }
    return category;
}

std::vector<Category> DemoCategories()
{
    std::vector<Category> categories;
    for (const auto& plan : CategoryPlans) {
        categories.push_back(MakeCategory(plan));
    }
    return categories;
}

// FNV-1a, 64 bits.
std::uint64_t Fnv1a(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace

Catalogue::Catalogue(std::vector<Category> categories) : categories_(std::move(categories)) {}

const Category* Catalogue::FindCategory(int number) const
{
    const auto it = std::find_if(categories_.begin(), categories_.end(),
                                 [number](const Category& c) { return c.number == number; });
    return it == categories_.end() ? nullptr : &*it;
}

const Song* Catalogue::FindSong(int id) const
{
    for (const auto& category : categories_) {
        for (const auto& page : category.pages) {
            const auto it = std::find_if(page.begin(), page.end(), [id](const Song& s) { return s.id == id; });
            if (it != page.end()) {
                return &*it;
            }
        }
    }
    return nullptr;
}

const std::vector<Song>& Catalogue::SongsOnPage(int category, int page) const
{
    static const std::vector<Song> none;
    const Category* found = FindCategory(category);
    if (found == nullptr || page < 1 || page > static_cast<int>(found->pages.size())) {
        return none;
    }
    return found->pages[static_cast<std::size_t>(page - 1)];
}

int Catalogue::PageCount(int category) const
{
    const Category* found = FindCategory(category);
    return found == nullptr ? 0 : static_cast<int>(found->pages.size());
}

const Catalogue& DemoCatalogue()
{
    static const Catalogue catalogue(DemoCategories());
    return catalogue;
}

Text TokenFor(int songId)
{
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx",
                  static_cast<unsigned long long>(Fnv1a(std::string(TokenSecret) + std::to_string(songId))));
    return hex;
}

const std::vector<std::string>& Mp3Files()
{
    static const std::vector<std::string> files{std::string(Tone2s), std::string(Tone5s), std::string(Tone20s),
                                                std::string(Tone180s)};
    return files;
}

}  // namespace demo_site
