#include "player/song_list.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "platform/text/text_ops.h"
#include "platform/ui/kit.h"
#include "player/globals.h"
#include "player/page_search.h"
#include "player/player_window.h"
#include "site_client/site_address.h"
#include "web/worker_thread.h"

namespace player {

namespace ui = platform::ui;
using platform::text::Text;
using platform::text::ToText;

namespace {

// Counts the category choices. A song-list load lists its page only while no
// newer choice has been made, so overlapping loads never mix their rows.
// Window thread only.
std::uint64_t categoryChoice = 0;

// The songs that "加载下一列表" listed since the last category choice, in
// their order. They follow page 1 whenever it is listed, also when page 1
// arrives after them. Window thread only.
std::vector<PageEntry> furtherPageSongs;

// The songs still to be listed after the SongRowCount rows, in their order.
// Window thread only.
std::deque<PageEntry> unlistedSongs;

// Songs listed in one step of the window thread, which serves its other
// events in between.
constexpr std::size_t SongRowsPerStep = 1000;

// The number of the chosen category, as decimal text. Window thread.
Text ChosenCategoryText(PlayerWindow& window)
{
    return ToText(ui::exui_qushuzhi_ListboxEx(window.列表框EX1, SelectedCategoryIndex));
}

// The songs on a song-list page of `category`; `pageSuffix` is empty for
// page 1 and "/" + the page number for the others.
std::vector<PageEntry> FetchSongListPage(const Text& category, const Text& pageSuffix)
{
    const Text address = site_client::SiteAddress() + SongListPagePath + category + pageSuffix;
    return SearchPage(FetchPageBlock(address, SongListBlockStart, SongListBlockEnd), SongPattern, SongPatternEnd);
}

// Appends a row for each of the next SongRowsPerStep unlisted songs after
// the SongRowCount rows listed, and counts them. Window thread.
void AppendSongRows(ui::SuperlistboxEx& list)
{
    const auto end = unlistedSongs.begin() + static_cast<std::ptrdiff_t>(std::min(SongRowsPerStep, unlistedSongs.size()));
    for (auto song = unlistedSongs.begin(); song != end; ++song) {
        ui::exui_jiaruxiangmu_SuperlistboxEx(list);
        const std::int32_t row = ++SongRowCount;
        ui::exui_zhibiaoti_SuperlistboxEx(list, row, 1, song->name);
        ui::exui_zhishuzhi_SuperlistboxEx(list, row, song->number, 1);
    }
    unlistedSongs.erase(unlistedSongs.begin(), end);
}

// Lists the unlisted songs, a step of the window thread at a time, until none
// is left or the run ends. Whoever calls it lists whatever is unlisted, in
// order, so rows that several loads add never mix. Called off the window
// thread, which serves its other events between the steps.
void ListUnlistedSongs(ui::SuperlistboxEx& list)
{
    bool more = true;
    while (more && ui::RunOnWindowThread([&] {
        AppendSongRows(list);
        more = !unlistedSongs.empty();
    })) {
    }
}

// Empties the song list. Window thread.
void ClearSongRows(ui::SuperlistboxEx& list)
{
    ui::exui_shanchuquanbu_SuperlistboxEx(list);
    SongRowCount = 0;
}

// Empties the list to list the chosen category afresh: the songs of
// `firstPage`, then those of the further pages, left unlisted for
// ListUnlistedSongs. Window thread.
void ListChosenCategory(ui::SuperlistboxEx& list, const std::vector<PageEntry>& firstPage)
{
    ClearSongRows(list);
    unlistedSongs.assign(firstPage.begin(), firstPage.end());
    unlistedSongs.insert(unlistedSongs.end(), furtherPageSongs.begin(), furtherPageSongs.end());
}

}  // namespace

void OnCategoryListSelect(PlayerWindow& /*window*/, std::int32_t index)
{
    SelectedCategoryIndex = index;
    ++categoryChoice;
    furtherPageSongs.clear();
    web::CreateWorkerThread(LoadSongListThread, 0);
}

void LoadSongListThread(std::int32_t /*parameter*/)
{
    platform::ui::CurrentForm<PlayerWindow>::With(LoadSongList);
}

void LoadSongList(PlayerWindow& window)
{
    auto& list = window.超级列表框EX1;
    std::uint64_t choice = 0;
    Text category;
    // Which choice this load serves, its category and the list without any
    // earlier choice's rows, as one step.
    const bool started = ui::RunOnWindowThread([&] {
        choice = categoryChoice;
        category = ChosenCategoryText(window);
        ListChosenCategory(list, {});
    });
    if (!started) {
        return;
    }
    ListUnlistedSongs(list);
    const auto songs = FetchSongListPage(category, {});
    bool listed = false;
    ui::RunOnWindowThread([&] {
        if (choice != categoryChoice) {
            return;  // a newer choice owns the list
        }
        ListChosenCategory(list, songs);  // page 1 goes before further pages listed meanwhile
        listed = true;
    });
    if (listed) {
        ListUnlistedSongs(list);
    }
    if (listed && songs.empty()) {
        ShowNothingFound();
    }
}

void OnNextListMenuSelect(PlayerWindow& window)
{
    if (PageCounter < std::numeric_limits<std::int32_t>::max()) {
        ++PageCounter;
    }
    if (PageCounter > MaxSongListPage) {
        return;
    }
    const Text category = ChosenCategoryText(window);
    const Text pageSuffix = "/" + ToText(PageCounter);
    // A page may be large: it is read, searched and listed, a step of rows
    // at a time, off the window thread, which draws the window and serves the
    // workers meanwhile; the user's input waits until the page is listed.
    bool found = false;
    ui::RunOffWindowThread([&] {
        const std::vector<PageEntry> songs = FetchSongListPage(category, pageSuffix);
        found = !songs.empty() && ui::RunOnWindowThread([&] {
            furtherPageSongs.insert(furtherPageSongs.end(), songs.begin(), songs.end());
            unlistedSongs.insert(unlistedSongs.end(), songs.begin(), songs.end());
        });
        if (found) {
            ListUnlistedSongs(window.超级列表框EX1);
        }
    });
    if (!found) {
        ShowNothingFound();
    }
}

void OnSongListContextMenu(PlayerWindow& window, std::int32_t row, std::int32_t column)
{
    auto& list = window.超级列表框EX1;
    MenuSongId.Set(ToText(ui::exui_qushuzhi_SuperlistboxEx(list, row, column)));
    MenuSongName.Set(ui::exui_qubiaoti_SuperlistboxEx(list, row, column));
    ui::PopupMenu(window, window.SongMenu);
}

}  // namespace player
