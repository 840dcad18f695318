// The player's window does what the user chose, in the order chosen, when the
// choices were made while the window thread was busy: the input comes through
// the window system, as a user's does, and waits behind a song being resolved
// or a further page being loaded.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "platform/text/code_page.h"
#include "tests/platform/sys/safe_file_test_files.h"
#include "player/song_list.h"
#include "site_client/song_fetch.h"
#include "player_test_support.h"
#include "tests/support/window_system_input.h"

namespace player::testing {
namespace {

namespace ui = platform::ui;
using lyrafen_test::WindowSystemInput;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The demo site's category with many pages, and one with a single page.
constexpr int ManyPages = 1;
constexpr int OnePage = 6;

std::string SongListPath(int category, int page = 1)
{
    return "/music/catsong/cat" + std::to_string(category) + (page > 1 ? "/" + std::to_string(page) : "");
}

class InputOrderTest : public PlayerSiteTest {
protected:
    // Slow pages answer long after the input that follows them has been queued.
    static void SetUpTestSuite() { StartSite(std::chrono::milliseconds(700)); }

    // Opens the window and lists page 1 of `category`.
    PlayerWindow& OpenListedWindow(int category)
    {
        PlayerWindow& window = OpenLoadedWindow();
        OnCategoryListSelect(window, CategoryIndex(category));
        EXPECT_TRUE(WaitForWorkers());
        EXPECT_GT(window.超级列表框EX1.RowCount(), 2);
        Site().ClearRequests();
        return window;
    }

    // The index of the category in 列表框EX1 (the demo site lists them in order).
    static std::int32_t CategoryIndex(int category)
    {
        const auto& categories = demo_site::DemoCatalogue().Categories();
        const auto found = std::find_if(categories.begin(), categories.end(),
                                        [&](const auto& listed) { return listed.number == category; });
        return static_cast<std::int32_t>(found - categories.begin()) + 1;
    }

    // The middle of the song list's cell (row, 1), in its viewport.
    static QPoint RowPoint(PlayerWindow& window, std::int32_t row)
    {
        return window.超级列表框EX1.CellRect(row, 1).center();
    }

    static std::int32_t SongOfRow(PlayerWindow& window, std::int32_t row)
    {
        return ui::exui_qushuzhi_SuperlistboxEx(window.超级列表框EX1, row, 1);
    }

    // Right-click on the row, then the menu entry chosen by keys: Down once
    // for "下载本首歌曲", twice for "加载下一列表" (over the separator).
    static void ChooseFromMenu(WindowSystemInput& input, PlayerWindow& window, std::int32_t row, int downs)
    {
        input.Click(*window.超级列表框EX1.viewport(), RowPoint(window, row), Qt::RightButton);
        for (int down = 0; down < downs; ++down) {
            input.Key(Qt::Key_Down);
        }
        input.Key(Qt::Key_Return);
    }

    // The names that the open save dialogs offer, sorted.
    static std::vector<std::string> OfferedFileNames()
    {
        std::vector<std::string> names;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog != nullptr && dialog->isVisible()) {
                names.push_back(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text().toStdString());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string FileNameOf(std::int32_t song)
    {
        return platform::text::GbkToUtf8(Site().Content().FindSong(song)->name) + ".mp3";
    }

    // Cancels every open save dialog and waits for the saves to end.
    static void CancelSaveDialogs()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog != nullptr && dialog->isVisible()) {
                dialog->reject();
            }
        }
        EXPECT_TRUE(WaitForWorkers());
    }

    // Runs `act` once the site has been asked for `path`, from a timer of the
    // window thread: the window thread serves timers while a page loads.
    void WhenAsked(const std::string& path, std::function<void()> act)
    {
        auto* poll = new QTimer(window_.get());
        QObject::connect(poll, &QTimer::timeout, [poll, path, act = std::move(act)] {
            if (SiteReceived(path)) {
                poll->stop();
                act();
            }
        });
        poll->start(2);
    }

    // The paths of the song-list pages the site was asked for, in order;
    // each asked for only once the one before had been answered.
    static std::vector<std::string> PagesAskedOneAtATime()
    {
        const auto answered = Site().AnsweredPaths();
        std::vector<std::string> pages;
        for (const auto& request : Site().Requests()) {
            if (request.path.rfind("/music/catsong/", 0) != 0) {
                continue;
            }
            if (!pages.empty()) {
                const auto before = std::find(answered.begin(), answered.end(), pages.back());
                EXPECT_TRUE(before != answered.end() && std::size_t(before - answered.begin()) < request.answeredBefore)
                    << request.path << " was asked for before " << pages.back() << " had been answered";
            }
            pages.push_back(request.path);
        }
        return pages;
    }
};

// While the window thread is held, by a song that resolves slowly or by a
// slow further page, the user chooses "下载本首歌曲" on row 1, then opens
// row 2's menu and dismisses it.
TEST_F(InputOrderTest, AMenuEntryChosenWhileTheWindowIsBusyActsOnTheRowItsMenuWasFor)
{
    for (const bool byResolve : {true, false}) {
        SCOPED_TRACE(byResolve ? "held by a song resolving" : "held by a further page");
        PlayerWindow& window = OpenListedWindow(ManyPages);
        const std::int32_t first = SongOfRow(window, 1);
        const std::int32_t second = SongOfRow(window, 2);
        const std::int32_t third = SongOfRow(window, 3);
        WindowSystemInput input(window);
        const auto choose = [&] {
            ChooseFromMenu(input, window, 1, 1);  // 下载本首歌曲 of row 1
            input.Click(*window.超级列表框EX1.viewport(), RowPoint(window, 2), Qt::RightButton);
            input.Key(Qt::Key_Escape);
        };
        std::vector<std::string> expectedResolves;
        if (byResolve) {
            // Playing row 3 holds the window thread until its slow page has come.
            Site().SetFault("/song/" + std::to_string(third), demo_site::Fault::SlowFirstByte);
            input.DoubleClick(*window.超级列表框EX1.viewport(), RowPoint(window, 3));
            choose();
            expectedResolves.push_back("sid=" + std::to_string(third));
        } else {
            Site().SetFault(SongListPath(ManyPages, 2), demo_site::Fault::SlowFirstByte);
            ChooseFromMenu(input, window, 1, 2);  // 加载下一列表
            WhenAsked(SongListPath(ManyPages, 2), choose);
        }
        expectedResolves.push_back("sid=" + std::to_string(first));

        ASSERT_TRUE(WaitUntil([] { return !OfferedFileNames().empty(); }));
        EXPECT_THAT(OfferedFileNames(), ElementsAre(FileNameOf(first)));
        CancelSaveDialogs();
        EXPECT_TRUE(SiteReceived("/song/" + std::to_string(first)));
        EXPECT_FALSE(SiteReceived("/song/" + std::to_string(second))) << "the dismissed menu's row was resolved";
        std::vector<std::string> resolved;
        for (const auto& request : Site().Requests()) {
            if (request.path == "/time.php") {
                resolved.push_back(request.body.substr(0, request.body.find('&')));
            }
        }
        EXPECT_EQ(resolved, expectedResolves);
        Site().ClearFaults();
    }
}

TEST_F(InputOrderTest, FurtherPagesChosenDuringALoadAreLoadedOneAtATimeInTheOrderChosen)
{
    PlayerWindow& window = OpenListedWindow(ManyPages);
    for (int page = 2; page <= 4; ++page) {
        Site().SetFault(SongListPath(ManyPages, page), demo_site::Fault::SlowFirstByte);
    }
    // The first choice, then two more while its page loads.
    WindowSystemInput input(window);
    ChooseFromMenu(input, window, 1, 2);  // 加载下一列表
    WhenAsked(SongListPath(ManyPages, 2), [&] {
        ChooseFromMenu(input, window, 1, 2);
        ChooseFromMenu(input, window, 1, 2);
    });
    std::vector<ListedSong> expected;
    for (int page = 1; page <= 4; ++page) {
        for (const auto& song : demo_site::DemoCatalogue().SongsOnPage(ManyPages, page)) {
            expected.push_back({song.name, song.id});
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return window.超级列表框EX1.RowCount() >= std::int32_t(expected.size()); }));
    QTest::qWait(100);
    EXPECT_THAT(PagesAskedOneAtATime(), ElementsAre(SongListPath(ManyPages, 2), SongListPath(ManyPages, 3),
                                                    SongListPath(ManyPages, 4)));
    EXPECT_EQ(ListedSongs(window), expected);
    EXPECT_EQ(PageCounter, 4);
    EXPECT_THAT(boxes_.Seen(), IsEmpty());
}

// The input waits while a further page loads: a category clicked after a
// choice of "加载下一列表" lists that category only once the chosen page of
// the category the choice was made in has come.
TEST_F(InputOrderTest, ACategoryClickedDuringAFurtherPageWaitsForTheChoicesBeforeIt)
{
    PlayerWindow& window = OpenListedWindow(ManyPages);
    Site().SetFault(SongListPath(ManyPages, 2), demo_site::Fault::SlowFirstByte);
    Site().SetFault(SongListPath(ManyPages, 3), demo_site::Fault::SlowFirstByte);
    WindowSystemInput input(window);
    ChooseFromMenu(input, window, 1, 2);  // page 2
    WhenAsked(SongListPath(ManyPages, 2), [&] {
        ChooseFromMenu(input, window, 1, 2);  // page 3, chosen while page 2 loads
        auto& categories = window.列表框EX1;
        input.Click(*categories.viewport(),
                    categories.visualItemRect(categories.item(CategoryIndex(OnePage) - 1)).center());
    });

    ASSERT_TRUE(WaitUntil([&] { return SiteReceived(SongListPath(OnePage)); }));
    ASSERT_TRUE(WaitForWorkers());
    EXPECT_THAT(PagesAskedOneAtATime(),
                ElementsAre(SongListPath(ManyPages, 2), SongListPath(ManyPages, 3), SongListPath(OnePage)));
    std::vector<ListedSong> expected;
    for (const auto& song : demo_site::DemoCatalogue().SongsOnPage(OnePage, 1)) {
        expected.push_back({song.name, song.id});
    }
    EXPECT_EQ(ListedSongs(window), expected);
    EXPECT_THAT(boxes_.Seen(), IsEmpty());
}

// A further page that the site answers long after the user's answers to the
// windows that the test opens meanwhile.
class WorkerWindowsDuringALoadTest : public InputOrderTest {
protected:
    static void SetUpTestSuite() { StartSite(std::chrono::seconds(10)); }

    void TearDown() override
    {
        InputOrderTest::TearDown();
        std::filesystem::current_path(startFolder_);
    }

    // The open window of type Window (a save dialog, a message box), if any.
    template <class Window>
    static Window* Open()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<Window*>(widget); window != nullptr && window->isVisible()) {
                return window;
            }
        }
        return nullptr;
    }

    const std::filesystem::path startFolder_ = std::filesystem::current_path();
};

// A save's dialog and its result box belong to the save's worker, which waits
// on them: they answer the user's keys and clicks while the window thread
// waits for a further page, and the page's own input waits. The window
// thread serves the test's timer meanwhile, not the test's own waits.
TEST_F(WorkerWindowsDuringALoadTest, ASavesDialogAndBoxAnswerWhileAFurtherPageLoads)
{
    PlayerWindow& window = OpenListedWindow(ManyPages);
    boxes_.Stop();
    const test_files::TestFolder folder;
    const std::string page2 = SongListPath(ManyPages, 2);
    Site().SetFault(page2, demo_site::Fault::SlowFirstByte);
    const std::int32_t song = SongOfRow(window, 1);
    const std::int32_t rows = window.超级列表框EX1.RowCount();
    WindowSystemInput input(window);
    ChooseFromMenu(input, window, 1, 1);  // 下载本首歌曲
    ASSERT_TRUE(WaitUntil([] { return Open<QFileDialog>() != nullptr; }));
    ChooseFromMenu(input, window, 1, 2);  // 加载下一列表

    // Once the page has been asked for: Enter in the save dialog, then a
    // click on the result box's first button.
    bool dialogAnswered = false;
    bool boxClicked = false;
    std::optional<bool> boxClosedBeforePage;
    std::optional<std::int32_t> rowsWhenClosed;
    platform::text::Text boxText;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!SiteReceived(page2)) {
            return;
        }
        if (!dialogAnswered) {
            dialogAnswered = true;
            QFileDialog& dialog = *Open<QFileDialog>();
            dialog.setDirectory(QString::fromStdString(folder.Path().string()));
            WindowSystemInput(dialog).Key(Qt::Key_Return);
        } else if (QMessageBox* box = Open<QMessageBox>(); box != nullptr && !boxClicked) {
            boxClicked = true;
            boxText = platform::ui::FromQString(box->text());
            QAbstractButton* ok = box->buttons().front();
            WindowSystemInput(*box).Click(*ok, ok->rect().center());
        } else if (boxClicked && Open<QMessageBox>() == nullptr) {
            boxClosedBeforePage = !Site().Answered(page2);
            rowsWhenClosed = window.超级列表框EX1.RowCount();
            user.stop();
        }
    });
    user.start(2);
    ASSERT_TRUE(WaitUntil([&] { return boxClosedBeforePage.has_value(); }));

    EXPECT_TRUE(*boxClosedBeforePage) << "the dialog or the box answered only once the page had come";
    EXPECT_EQ(rowsWhenClosed, rows);
    EXPECT_EQ(boxText, site_client::DownloadSucceededText);
    EXPECT_THAT(test_files::FolderEntries(folder.Path()), ElementsAre(FileNameOf(song)));
    EXPECT_TRUE(WaitForWorkers());
    EXPECT_EQ(window.超级列表框EX1.RowCount(), rows * 2) << "the page was not listed after";
    Site().ClearFaults();
}

}  // namespace
}  // namespace player::testing
