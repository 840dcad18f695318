// The player's main window, its category list and its song list with paging,
// against the demo site, driven by real gestures on the offscreen platform.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <QMenu>

#include "engine/player_object.h"
#include "platform/text/code_page.h"
#include "platform/text/text_ops.h"
#include "player/category_list.h"
#include "player/page_search.h"
#include "player/player_main.h"
#include "player/song_list.h"
#include "player_test_support.h"
#include "demo_site/pages.h"

namespace player::testing {
namespace {

namespace ui = platform::ui;
using platform::text::Text;
using platform::text::Utf8ToGbk;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The songs of a category's pages `first` to `last`, as the list shows them.
std::vector<ListedSong> CatalogueSongs(int category, int first, int last)
{
    std::vector<ListedSong> songs;
    for (int page = first; page <= last; ++page) {
        for (const auto& song : demo_site::DemoCatalogue().SongsOnPage(category, page)) {
            songs.push_back({song.name, song.id, 0});
        }
    }
    return songs;
}

std::string SongListPath(int category, std::optional<int> page = std::nullopt)
{
    return "/music/catsong/cat" + std::to_string(category) + (page ? "/" + std::to_string(*page) : "");
}

// The index of the category in 列表框EX1 (the demo site lists them in order).
std::int32_t CategoryIndex(int category)
{
    const auto& categories = demo_site::DemoCatalogue().Categories();
    for (std::size_t i = 0; i < categories.size(); ++i) {
        if (categories[i].number == category) {
            return static_cast<std::int32_t>(i + 1);
        }
    }
    return 0;
}

// Clicks the category's item in the category list.
void ClickCategory(PlayerWindow& window, int category)
{
    auto& list = window.列表框EX1;
    const QRect item = list.visualItemRect(list.item(CategoryIndex(category) - 1));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, item.center());
}

// Right-clicks the song list's cell (row, 1) as a user does, through the window.
void ContextClickRow(PlayerWindow& window, std::int32_t row)
{
    auto& list = window.超级列表框EX1;
    list.scrollToItem(list.topLevelItem(row - 1));
    const QPoint point = list.viewport()->mapTo(&window, list.CellRect(row, 1).center());
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, point);
}

// Runs `act` on the song menu once it has popped up.
class MenuDriver {
public:
    explicit MenuDriver(std::function<void(QMenu&)> act) : act_(std::move(act))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()); menu && menu->isVisible()) {
                timer_.stop();
                act_(*menu);
            }
        });
        timer_.start(2);
    }

private:
    std::function<void(QMenu&)> act_;
    QTimer timer_;
};

void ChooseMenuEntry(QMenu& menu, const Text& entry)
{
    for (QAction* action : menu.actions()) {
        if (ui::FromQString(action->text()) == entry) {
            QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
            return;
        }
    }
    ADD_FAILURE() << "no such menu entry";
    menu.close();
}

// The longest stretch for which the window thread served no event, from the
// meter's start until the last call of Longest: a timer of the window thread
// notes the gaps between its ticks. A gap counts without the time the thread
// waited for a processor (the kernel's run-queue wait in schedstat), so that
// other programs keeping the machine busy do not make a stall of their own;
// what remains is the time the thread worked or waited on something else.
class StallMeter {
public:
    StallMeter()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Note(); });
        timer_.start(10);
    }

    std::chrono::milliseconds Longest()
    {
        Note();
        return std::chrono::duration_cast<std::chrono::milliseconds>(longest_);
    }

private:
    using Clock = std::chrono::steady_clock;

    void Note()
    {
        const auto now = Clock::now();
        const auto waited = RunQueueWait();
        longest_ = std::max(longest_, (now - last_) - std::chrono::duration_cast<Clock::duration>(waited - lastWaited_));
        last_ = now;
        lastWaited_ = waited;
    }

    QTimer timer_;
    Clock::time_point last_ = Clock::now();
    std::chrono::nanoseconds lastWaited_ = RunQueueWait();
    Clock::duration longest_{};
};

// Far below the many seconds that a page of a million entries holds the
// window thread when each becomes a row, and far above what the bounded work
// takes, also in the sanitizer build.
constexpr std::chrono::milliseconds WindowThreadStallLimit{1000};

// The most memory the process has held, from /proc/self/status (VmHWM).
std::size_t PeakMemoryBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    return 0;
}

// A song-list page whose block links `count` songs as the site does, numbered
// from `firstId`, each named by `name`.
std::string SongListPageOf(int firstId, int count, const std::function<Text(int id)>& name)
{
    std::string page = "<html>\r\n" + demo_site::SongListBlockStart;
    for (int id = firstId; id < firstId + count; ++id) {
        page += "\n<tr><td><a href=\"/song/" + std::to_string(id) + "/\">" + name(id) + "</a></td></tr>\r";
    }
    return page + "\n" + demo_site::SongListBlockEnd + "</DIV>\r\n</html>\r\n";
}

Text ShortName(int id)
{
    return "s" + std::to_string(id);
}

class PlayerListsTest : public PlayerSiteTest {
protected:
    // A slow page comes well after the window thread would count as held.
    static void SetUpTestSuite() { StartSite(std::chrono::milliseconds(1500)); }

    // Chooses the category with a click and waits for its first page.
    void ChooseCategory(PlayerWindow& window, int category)
    {
        ClickCategory(window, category);
        ASSERT_TRUE(WaitForWorkers());
    }
};

TEST_F(PlayerListsTest, TextsKeepTheirBytes)
{
    const std::vector<std::pair<Text, std::string>> texts = {
        {NothingFoundMessage, "搜索不到内容！"},
        {SongNameColumnTitle, "歌曲名称"},
        {DownloadSongItemText, "下载本首歌曲"},
        {LoadNextListItemText, "加载下一列表"},
        {SongMenuText, "菜单"},
    };
    for (const auto& [text, utf8] : texts) {
        EXPECT_EQ(text, Utf8ToGbk(utf8)) << utf8;
    }
    // The page markers and patterns, byte for byte as the site writes them.
    EXPECT_EQ(CategoryBlockStart, demo_site::CategoryBlockStart);
    EXPECT_EQ(CategoryBlockEnd, demo_site::CategoryBlockEnd);
    EXPECT_EQ(SongListBlockStart, demo_site::SongListBlockStart);
    EXPECT_EQ(SongListBlockEnd, demo_site::SongListBlockEnd);
    const std::vector<std::pair<Text, std::size_t>> sizes = {
        {CategoryBlockStart, 99}, {CategoryBlockEnd, 115}, {SongListBlockStart, 128},
        {SongListBlockEnd, 39},   {CategoryPattern, 20},   {SongPattern, 25},
    };
    for (const auto& [text, size] : sizes) {
        EXPECT_EQ(text.size(), size) << text;
    }
}

TEST_F(PlayerListsTest, WindowHasItsFormAndAddsTheSongColumnWhenCreated)
{
    PlayerWindow& window = OpenLoadedWindow();
    EXPECT_EQ(window.Title(), "Lyrafen Player V1.0");
    EXPECT_EQ(window.geometry(), QRect(50, 50, 380, 540));

    const std::vector<std::pair<const QWidget*, QRect>> places = {
        {&window.列表框EX1, {2, 45, 86, 427}},     {&window.超级列表框EX1, {89, 45, 289, 427}},
        {&window.滑块条EX1, {2, 472, 376, 10}},     {&window.图片按钮EX1, {9, 492, 34, 34}},
        {&window.标签EX3, {72, 500, 176, 16}},      {&window.图片按钮EX2, {280, 500, 16, 16}},
        {&window.滑块条EX2, {296, 500, 72, 16}},
    };
    for (const auto& [control, place] : places) {
        EXPECT_EQ(control->geometry(), place) << control->objectName().toStdString();
    }
    EXPECT_EQ(window.滑块条EX1.Maximum(), 10000);
    EXPECT_EQ(window.滑块条EX1.Position(), 0);
    EXPECT_EQ(window.滑块条EX2.Maximum(), 100);
    EXPECT_EQ(window.滑块条EX2.Position(), 50);
    EXPECT_EQ(window.图片按钮EX1.Checked(), 0);
    EXPECT_EQ(window.图片按钮EX2.Checked(), 0);
    EXPECT_EQ(window.时钟1.Period(), 0);
    EXPECT_EQ(window.标签EX3.Caption(), CreditText);

    const auto& dialog = window.通用对话框1.Settings();
    EXPECT_EQ(dialog.type, ui::CommonDlgType::Save);
    EXPECT_EQ(dialog.filter, "*.mp3");
    EXPECT_EQ(window.通用对话框1.FileName(), "");
    EXPECT_TRUE(dialog.overwritePrompt);
    EXPECT_FALSE(dialog.keepCurrentDirectory);

    EXPECT_EQ(window.SongMenu.Caption(), SongMenuText);
    ASSERT_EQ(window.SongMenu.ItemCount(), 3);
    EXPECT_EQ(window.SongMenu.ItemText(1), DownloadSongItemText);
    EXPECT_EQ(window.SongMenu.ItemText(2), "-");
    EXPECT_EQ(window.SongMenu.ItemText(3), LoadNextListItemText);

    auto& songs = window.超级列表框EX1;
    ASSERT_EQ(songs.ColumnCount(), 1);
    EXPECT_EQ(songs.ColumnTitle(1), SongNameColumnTitle);
    EXPECT_EQ(songs.ColumnWidth(1), 289);
    EXPECT_EQ(songs.RowCount(), 0);
    EXPECT_GT(PlayerInstance->GetHandle(), 0) << "the engine is created inside the window";
}

TEST_F(PlayerListsTest, CategoryListHoldsEveryCategoryInPageOrder)
{
    PlayerWindow& window = OpenLoadedWindow();
    std::vector<std::pair<Text, std::int32_t>> listed;
    for (std::int32_t item = 1; item <= window.列表框EX1.ItemCount(); ++item) {
        listed.emplace_back(window.列表框EX1.ItemText(item), ui::exui_qushuzhi_ListboxEx(window.列表框EX1, item));
    }
    std::vector<std::pair<Text, std::int32_t>> expected;
    for (const auto& category : demo_site::DemoCatalogue().Categories()) {
        expected.emplace_back(category.name, category.number);  // "08" listed as 8, "R&amp;B" undecoded
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(PageCounter, 1);
    EXPECT_THAT(RequestedPaths(), ElementsAre("/music/cat"));
    EXPECT_THAT(boxes_.Seen(), IsEmpty());
}

TEST_F(PlayerListsTest, FaultyCategoryPageShowsNothingFoundOnce)
{
    for (const demo_site::Fault fault : {demo_site::Fault::NoStartMarker, demo_site::Fault::NoEndMarker,
                                    demo_site::Fault::LowerCaseEndMarker, demo_site::Fault::NulByte, demo_site::Fault::ErrorPage}) {
        SCOPED_TRACE(static_cast<int>(fault));
        Site().SetFault("/music/cat", fault);
        const std::size_t boxesBefore = boxes_.Seen().size();
        PlayerWindow& window = OpenLoadedWindow();
        ASSERT_EQ(boxes_.Seen().size(), boxesBefore + 1);
        EXPECT_EQ(boxes_.Seen().back().text, NothingFoundMessage);
        EXPECT_EQ(boxes_.Seen().back().title, NothingFoundMessage);
        EXPECT_EQ(boxes_.Seen().back().buttons.size(), 1u);
        EXPECT_EQ(window.列表框EX1.ItemCount(), 0);
        EXPECT_EQ(PageCounter, 1);
        CloseWindow();
    }
}

TEST_F(PlayerListsTest, ChoosingACategoryListsItsFirstPage)
{
    PlayerWindow& window = OpenLoadedWindow();
    Site().ClearRequests();
    ChooseCategory(window, demo_site::LargeCategory);

    // Names byte for byte: a name spanning CR LF, an undecoded "&amp;", an
    // upper-case link; "0042" is listed as 42.
    const auto listed = ListedSongs(window);
    EXPECT_EQ(listed, CatalogueSongs(demo_site::LargeCategory, 1, 1));
    const auto listedAs = [&](int id) {
        const auto song = std::find_if(listed.begin(), listed.end(), [id](const ListedSong& s) { return s.number == id; });
        return song == listed.end() ? Text() : song->name;
    };
    EXPECT_EQ(listedAs(demo_site::LineBreakSongId), Utf8ToGbk("离开\r\n以后"));
    EXPECT_EQ(listedAs(demo_site::EntitySongId), Utf8ToGbk("你&amp;我"));
    EXPECT_EQ(listedAs(demo_site::LeadingZerosSongId), Utf8ToGbk("老唱片"));
    EXPECT_EQ(listedAs(demo_site::UpperCaseLinkSongId), Utf8ToGbk("平凡之路"));
    EXPECT_EQ(SongRowCount, demo_site::SongsPerPage);
    EXPECT_EQ(SelectedCategoryIndex, CategoryIndex(demo_site::LargeCategory));
    EXPECT_THAT(RequestedPaths(), ElementsAre(SongListPath(demo_site::LargeCategory)));
    EXPECT_THAT(boxes_.Seen(), IsEmpty());

    // Choosing again lists the first page afresh, and a category numbered
    // "08" on the category page is asked for as 8.
    ChooseCategory(window, 8);
    EXPECT_EQ(ListedSongs(window), CatalogueSongs(8, 1, 1));
    EXPECT_EQ(RequestedPaths().back(), SongListPath(8));
}

TEST_F(PlayerListsTest, FirstPageWithoutSongsShowsTheBoxAndLeavesTheListEmpty)
{
    PlayerWindow& window = OpenLoadedWindow();
    ChooseCategory(window, demo_site::LargeCategory);
    Site().SetFault(SongListPath(3), demo_site::Fault::LowerCaseEndMarker);
    for (const int category : {demo_site::EmptyCategory, 3}) {
        SCOPED_TRACE(category);
        const std::size_t boxesBefore = boxes_.Seen().size();
        ChooseCategory(window, category);
        ASSERT_EQ(boxes_.Seen().size(), boxesBefore + 1);
        EXPECT_EQ(boxes_.Seen().back().text, NothingFoundMessage);
        EXPECT_EQ(window.超级列表框EX1.RowCount(), 0);
        EXPECT_EQ(SongRowCount, 0);
    }
}

TEST_F(PlayerListsTest, NextListAppendsPagesUpToTheTenthAndNothingAfter)
{
    PlayerWindow& window = OpenLoadedWindow();
    ChooseCategory(window, demo_site::LargeCategory);
    Site().ClearRequests();

    for (int selection = 1; selection <= 9; ++selection) {
        OnNextListMenuSelect(window);
    }
    EXPECT_EQ(ListedSongs(window), CatalogueSongs(demo_site::LargeCategory, 1, 10));
    EXPECT_EQ(SongRowCount, 10 * demo_site::SongsPerPage);
    EXPECT_EQ(PageCounter, 10);
    std::vector<std::string> pages;
    for (int page = 2; page <= 10; ++page) {
        pages.push_back(SongListPath(demo_site::LargeCategory, page));
    }
    EXPECT_THAT(RequestedPaths(), ElementsAreArray(pages));

    // The counter runs on past the last page; nothing is fetched or shown.
    OnNextListMenuSelect(window);
    OnNextListMenuSelect(window);
    EXPECT_EQ(PageCounter, 12);
    EXPECT_EQ(window.超级列表框EX1.RowCount(), 10 * demo_site::SongsPerPage);
    EXPECT_EQ(SongRowCount, 10 * demo_site::SongsPerPage);
    EXPECT_EQ(RequestedPaths().size(), pages.size());
    EXPECT_THAT(boxes_.Seen(), IsEmpty());
}

TEST_F(PlayerListsTest, PagingContinuesTheCountInAnotherCategory)
{
    PlayerWindow& window = OpenLoadedWindow();
    ChooseCategory(window, demo_site::LargeCategory);
    OnNextListMenuSelect(window);  // page 2 of the large category
    ChooseCategory(window, 11);
    EXPECT_EQ(PageCounter, 2) << "choosing a category keeps the count";
    OnNextListMenuSelect(window);  // page 3 of category 11; its page 2 is skipped
    EXPECT_EQ(RequestedPaths().back(), SongListPath(11, 3));
    auto expected = CatalogueSongs(11, 1, 1);
    const auto third = CatalogueSongs(11, 3, 3);
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(ListedSongs(window), expected);
    EXPECT_EQ(SongRowCount, static_cast<std::int32_t>(expected.size()));
}

TEST_F(PlayerListsTest, FurtherPageWithoutSongsShowsTheBoxOnceAndKeepsTheRows)
{
    PlayerWindow& window = OpenLoadedWindow();
    ChooseCategory(window, demo_site::LargeCategory);
    Site().SetFault(SongListPath(demo_site::LargeCategory, 2), demo_site::Fault::NoEndMarker);

    OnNextListMenuSelect(window);
    ASSERT_EQ(boxes_.Seen().size(), 1u);
    EXPECT_EQ(boxes_.Seen()[0].title, NothingFoundMessage);
    EXPECT_EQ(ListedSongs(window), CatalogueSongs(demo_site::LargeCategory, 1, 1));
    EXPECT_EQ(SongRowCount, demo_site::SongsPerPage);

    OnNextListMenuSelect(window);  // goes on with page 3
    EXPECT_EQ(RequestedPaths().back(), SongListPath(demo_site::LargeCategory, 3));
    auto expected = CatalogueSongs(demo_site::LargeCategory, 1, 1);
    const auto third = CatalogueSongs(demo_site::LargeCategory, 3, 3);
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(ListedSongs(window), expected);
    EXPECT_EQ(boxes_.Seen().size(), 1u);
}

TEST_F(PlayerListsTest, ContextClickStoresTheSongBeforeTheMenuPopsUp)
{
    PlayerWindow& window = OpenLoadedWindow();
    ChooseCategory(window, demo_site::LargeCategory);
    const auto& songs = demo_site::DemoCatalogue().SongsOnPage(demo_site::LargeCategory, 1);
    const auto zeros = std::find_if(songs.begin(), songs.end(),
                                    [](const demo_site::Song& song) { return song.id == demo_site::LeadingZerosSongId; });
    ASSERT_NE(zeros, songs.end());
    const auto row = static_cast<std::int32_t>(zeros - songs.begin() + 1);

    Text idWhileOpen;
    Text nameWhileOpen;
    MenuDriver closeMenu([&](QMenu& menu) {
        idWhileOpen = MenuSongId.Get();
        nameWhileOpen = MenuSongName.Get();
        QTest::keyClick(&menu, Qt::Key_Escape);
    });
    ContextClickRow(window, row);
    ASSERT_TRUE(WaitUntil([&] { return !idWhileOpen.empty(); }));
    EXPECT_EQ(idWhileOpen, "42");
    EXPECT_EQ(nameWhileOpen, zeros->name);
    EXPECT_EQ(MenuSongId.Get(), "42") << "closing the menu keeps the song";

    // The menu's "加载下一列表" appends the next page.
    MenuDriver loadNext([](QMenu& menu) { ChooseMenuEntry(menu, LoadNextListItemText); });
    ContextClickRow(window, 1);
    ASSERT_TRUE(WaitUntil([] { return SongRowCount == 2 * demo_site::SongsPerPage; }));
    EXPECT_EQ(MenuSongName.Get(), songs.front().name);
    EXPECT_EQ(ListedSongs(window), CatalogueSongs(demo_site::LargeCategory, 1, 2));
}

TEST_F(PlayerListsTest, OverlappingLoadsListEveryPageOfTheLastChoiceInOrder)
{
    PlayerWindow& window = OpenLoadedWindow();
    Site().SetFault(SongListPath(demo_site::LargeCategory), demo_site::Fault::SlowFirstByte);

    // A slow first choice overtaken by a second one.
    ClickCategory(window, demo_site::LargeCategory);
    ASSERT_TRUE(WaitForRequest(SongListPath(demo_site::LargeCategory)));
    ChooseCategory(window, 3);
    EXPECT_EQ(ListedSongs(window), CatalogueSongs(3, 1, 1));
    EXPECT_EQ(SongRowCount, static_cast<std::int32_t>(CatalogueSongs(3, 1, 1).size()));

    // Further pages listed while the first page loads: the finished first
    // page goes before them, and paging goes on after them.
    Site().ClearRequests();
    ClickCategory(window, demo_site::LargeCategory);
    ASSERT_TRUE(WaitForRequest(SongListPath(demo_site::LargeCategory)));
    OnNextListMenuSelect(window);
    OnNextListMenuSelect(window);
    ASSERT_TRUE(WaitForWorkers());
    EXPECT_EQ(ListedSongs(window), CatalogueSongs(demo_site::LargeCategory, 1, 3));
    EXPECT_EQ(SongRowCount, 3 * demo_site::SongsPerPage);
    EXPECT_EQ(PageCounter, 3);
    OnNextListMenuSelect(window);
    EXPECT_EQ(ListedSongs(window), CatalogueSongs(demo_site::LargeCategory, 1, 4));
    EXPECT_EQ(SongRowCount, 4 * demo_site::SongsPerPage);

    // A further page listed right after choosing again, before the load has
    // emptied the list, is kept too; the earlier choice's rows are not.
    OnCategoryListSelect(window, CategoryIndex(demo_site::LargeCategory));
    OnNextListMenuSelect(window);
    ASSERT_TRUE(WaitForWorkers());
    auto expected = CatalogueSongs(demo_site::LargeCategory, 1, 1);
    const auto fifth = CatalogueSongs(demo_site::LargeCategory, 5, 5);
    expected.insert(expected.end(), fifth.begin(), fifth.end());
    EXPECT_EQ(ListedSongs(window), expected);
    EXPECT_EQ(SongRowCount, static_cast<std::int32_t>(expected.size()));
    EXPECT_EQ(PageCounter, 5);
    EXPECT_THAT(boxes_.Seen(), IsEmpty());
}

TEST_F(PlayerListsTest, AHugeCategoryPageListsItsFirstEntriesAndLeavesTheWindowFree)
{
    ServePage("/music/cat", CategoryPageOf(200000));
    // The page comes once the new window has been shown and drawn.
    Site().SetFault("/music/cat", demo_site::Fault::SlowFirstByte);
    PlayerWindow& window = OpenWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(WaitForRequest("/music/cat"));
    QApplication::processEvents();
    StallMeter stalls;
    ASSERT_TRUE(WaitForWorkers());
    EXPECT_LT(stalls.Longest(), WindowThreadStallLimit);

    auto& list = window.列表框EX1;
    ASSERT_EQ(list.ItemCount(), MaxPageEntries);
    for (const std::int32_t item : {1, MaxPageEntries / 2, MaxPageEntries}) {
        EXPECT_EQ(list.ItemText(item), "c" + std::to_string(item));
        EXPECT_EQ(ui::exui_qushuzhi_ListboxEx(list, item), item);
    }
    EXPECT_EQ(PageCounter, 1);
    EXPECT_THAT(boxes_.Seen(), IsEmpty());
}

TEST_F(PlayerListsTest, TenHugeSongPagesListTheirFirstEntriesWithinBoundedMemory)
{
    const int category = demo_site::LargeCategory;
    const int songsPerPage = 200000;
    const auto firstId = [](int page) { return page * 1000000; };
    for (int page = 1; page <= MaxSongListPage; ++page) {
        ServePage(SongListPath(category, page == 1 ? std::nullopt : std::optional(page)),
                  SongListPageOf(firstId(page), songsPerPage, ShortName));
    }
    PlayerWindow& window = OpenLoadedWindow();
    StallMeter stalls;
    // The row counts that the window thread saw between its other events.
    std::vector<std::int32_t> seenCounts;
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, [&] { seenCounts.push_back(window.超级列表框EX1.RowCount()); });
    counter.start(1);
    ChooseCategory(window, category);
    for (int page = 2; page <= MaxSongListPage; ++page) {
        MenuDriver loadNext([](QMenu& menu) { ChooseMenuEntry(menu, LoadNextListItemText); });
        ContextClickRow(window, 1);
        ASSERT_TRUE(WaitUntil([&] { return SongRowCount == page * MaxPageEntries; })) << "page " << page;
    }
    EXPECT_LT(stalls.Longest(), WindowThreadStallLimit);
    counter.stop();
    EXPECT_TRUE(std::any_of(seenCounts.begin(), seenCounts.end(), [](std::int32_t count) { return count % MaxPageEntries != 0; }))
        << "a page's rows went in at once";
    // The process also holds the site with its ten pages (about 150 MB).
    EXPECT_LT(PeakMemoryBytes(), std::size_t{1} << 30);

    std::vector<ListedSong> expected;
    for (int page = 1; page <= MaxSongListPage; ++page) {
        for (int id = firstId(page); id < firstId(page) + MaxPageEntries; ++id) {
            expected.push_back({ShortName(id), id, 0});
        }
    }
    EXPECT_EQ(ListedSongs(window), expected);
    EXPECT_THAT(boxes_.Seen(), IsEmpty());
}

TEST_F(PlayerListsTest, LongSongNamesAreListedCutToWholeCharactersAndClicksStayQuick)
{
    // Five names of a million characters: one letter, 300 double-byte
    // characters, then letters. Four of them lie within the part of the block
    // that is searched; the fifth ends beyond it and is not listed.
    const Text song = Utf8ToGbk("歌");
    Text longName = "a";
    for (int i = 0; i < 300; ++i) {
        longName += song;
    }
    longName += std::string(1000000 - 301, 'x');
    ServePage(SongListPath(demo_site::LargeCategory), SongListPageOf(1, 5, [&](int) { return longName; }));
    PlayerWindow& window = OpenLoadedWindow();
    StallMeter stalls;
    ChooseCategory(window, demo_site::LargeCategory);

    Text shownName = "a";  // 256 characters: the letter and 255 whole double-byte ones
    for (int i = 0; i < 255; ++i) {
        shownName += song;
    }
    const std::vector<ListedSong> expected = {{shownName, 1, 0}, {shownName, 2, 0}, {shownName, 3, 0}, {shownName, 4, 0}};
    EXPECT_EQ(ListedSongs(window), expected);
    auto& list = window.超级列表框EX1;
    for (std::int32_t row = 1; row <= list.RowCount(); ++row) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.CellRect(row, 1).center());
        QApplication::processEvents();
    }
    EXPECT_EQ(list.currentIndex().row(), list.RowCount() - 1) << "the clicks reached the rows";
    EXPECT_LT(stalls.Longest(), WindowThreadStallLimit);
}

TEST_F(PlayerListsTest, ASlowFurtherPageOfUnendedLinksShowsNothingFoundWithoutHoldingTheWindow)
{
    const int category = demo_site::LargeCategory;
    std::string links;
    while (links.size() < (std::size_t{11} << 20)) {
        links += "/song/1/\">x";
    }
    ServePage(SongListPath(category, 2), demo_site::SongListBlockStart + links + demo_site::SongListBlockEnd);
    Site().SetFault(SongListPath(category, 2), demo_site::Fault::SlowFirstByte);  // and slow to come
    PlayerWindow& window = OpenLoadedWindow();
    ChooseCategory(window, category);
    StallMeter stalls;

    MenuDriver loadNext([](QMenu& menu) { ChooseMenuEntry(menu, LoadNextListItemText); });
    ContextClickRow(window, 1);
    ASSERT_TRUE(WaitUntil([&] { return !boxes_.Seen().empty(); }));
    EXPECT_LT(stalls.Longest(), WindowThreadStallLimit);
    ASSERT_EQ(boxes_.Seen().size(), 1u);
    EXPECT_EQ(boxes_.Seen()[0].text, NothingFoundMessage);
    EXPECT_EQ(ListedSongs(window), CatalogueSongs(category, 1, 1));
    EXPECT_EQ(PageCounter, 2);
}

}  // namespace
}  // namespace player::testing
