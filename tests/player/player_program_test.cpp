// The whole player run: the program as a child process against the demo
// site, runs ended by closing the window at once or during a load, and a run
// ended by a stop signal.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "engine/deployment.h"
#include "platform/sys/decompress.h"
#include "platform/ui/runtime.h"
#include "player/player_main.h"
#include "player/song_list.h"
#include "player_test_support.h"
#include "tests/support/window_system_input.h"

namespace player::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The most processor time a run may use from a close or stop signal to its
// end: what is left of a bounded page search, the window's end and the
// process's exit take a few hundred milliseconds, also on a busy machine; a
// run that goes on listing or searching takes many seconds. A sanitizer
// build runs slower and looks for leaks as the process ends.
#if defined(__SANITIZE_ADDRESS__)
constexpr auto EndingWork = std::chrono::seconds(12);
#else
constexpr auto EndingWork = std::chrono::seconds(3);
#endif

class PlayerProgramTest : public PlayerSiteTest {
public:
    using PlayerSiteTest::SiteReceived;

protected:
    // Slow pages answer 40 seconds after their request: a run that waits for
    // one ends after the site has answered it, one that does not ends long
    // before, however busy the machine.
    static void SetUpTestSuite() { StartSite(std::chrono::seconds(40)); }
};

// Starts a copy of the player program in `directory`, pointed at the site;
// gives the copy's path.
fs::path StartPlayerIn(const QTemporaryDir& directory, QProcess& player)
{
    const fs::path program = fs::path(directory.path().toStdString()) / "player";
    fs::copy_file(PLAYER_PROGRAM, program);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LYRAFEN_SITE", QString::fromStdString(PlayerProgramTest::Site().Address()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    player.setProcessEnvironment(environment);
    player.setWorkingDirectory(QDir::tempPath());
    player.start(QString::fromStdString(program.string()), {});
    return program;
}

TEST_F(PlayerProgramTest, ProgramWritesTheCallerLibraryBesideItselfAndCreatesTheEngine)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    QProcess player;
    const fs::path program = StartPlayerIn(directory, player);
    const fs::path library = program.parent_path() / engine::CallerLibraryName;
    ASSERT_TRUE(player.waitForStarted());

    // The window asks for the categories once it exists, and loads the caller
    // library when it creates the engine inside it.
    EXPECT_TRUE(WaitForRequest("/music/cat"));
    const std::string maps = "/proc/" + std::to_string(player.processId()) + "/maps";
    EXPECT_TRUE(WaitUntil([&] { return ReadWhole(maps).find(library.string()) != std::string::npos; }));
    const auto unpacked = platform::sys::DecompressData(engine::PackedCallerLibrary);
    EXPECT_TRUE(ReadWhole(library) == std::string(unpacked.begin(), unpacked.end()))
        << "the written caller library differs from the packed copy";
    EXPECT_EQ(player.state(), QProcess::Running);

    player.kill();
    player.waitForFinished();
}

TEST_F(PlayerProgramTest, ASigtermDuringTheCategoryLoadEndsTheRunInOrder)
{
    Site().SetFault("/music/cat", demo_site::Fault::SlowFirstByte);
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    QProcess player;
    StartPlayerIn(directory, player);
    ASSERT_TRUE(player.waitForStarted());
    ASSERT_TRUE(WaitForRequest("/music/cat"));

    // The end does not wait for the page: the run is over before the site
    // answers. The bound, beyond the page's delay, only stops a run that hangs.
    player.terminate();  // SIGTERM
    const bool ended = player.waitForFinished(60000);
    EXPECT_FALSE(Site().Answered("/music/cat")) << "the run waited for the page";
    EXPECT_TRUE(ended && player.exitStatus() == QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 128 + SIGTERM);
    if (!ended) {
        player.kill();
        player.waitForFinished();
    }
}

TEST_F(PlayerProgramTest, ASigtermWhileAHugeCategoryPageIsListedEndsTheRunAtOnce)
{
    // A million categories: listing each as an item would hold the window
    // thread for minutes, and the signal's close waits for the window thread.
    ServePage("/music/cat", CategoryPageOf(1000000));
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    QProcess player;
    StartPlayerIn(directory, player);
    ASSERT_TRUE(player.waitForStarted());
    ASSERT_TRUE(WaitForRequest("/music/cat"));
    // Meanwhile the player reads, searches or lists the page (or has listed it).
    QTest::qWait(3000);
    ASSERT_EQ(player.state(), QProcess::Running);

    // The work the player does from the signal to its end, read every
    // millisecond while it runs: a run that goes on listing or searching works
    // for many seconds, and a busy machine adds only a little. The
    // bound of the wait only stops a run that hangs.
    const std::string pid = std::to_string(player.processId());
    const auto before = ProcessorTime(pid);
    ASSERT_TRUE(before.has_value());
    auto used = *before;
    const auto signalled = std::chrono::steady_clock::now();
    player.terminate();  // SIGTERM
    bool ended = false;
    while (!(ended = player.waitForFinished(1)) && std::chrono::steady_clock::now() - signalled < std::chrono::seconds(20)) {
        used = ProcessorTime(pid).value_or(used);
    }
    EXPECT_LT(used - *before, EndingWork);
    EXPECT_TRUE(ended && player.exitStatus() == QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 128 + SIGTERM);
    if (!ended) {
        player.kill();
        player.waitForFinished();
    }
}

// When a run's window is closed, with its close button, through the window
// system; it is polled on the window thread. The song list moments choose the
// first category once the categories are listed; AfterSongListPageCame closes
// a second after the site was asked for its page. Once the songs are listed,
// DuringFurtherPage chooses "加载下一列表" on the first song's row,
// DuringSongResolve double-clicks that row to play its song, and
// DuringSaveResolve chooses "下载本首歌曲" on it; each closes once the site
// has been asked for the page that the choice needs.
enum class CloseMoment {
    AtOnce,
    DuringCategoryLoad,
    DuringSongListLoad,
    AfterSongListPageCame,
    DuringFurtherPage,
    DuringSongResolve,
    DuringSaveResolve,
};

// Runs the player in this process and closes its window at `moment`. Exits
// with 0 when the run ended, with the exit routine run, before the site
// answered the slow page that was on its way (`slowPath`, when one is; for the
// resolve moments, the chosen song's page, made slow), with less than
// EndingWork of processor time used after the close, and with no message box
// shown.
[[noreturn]] void RunAndClose(CloseMoment moment, std::string slowPath = {})
{
    std::optional<std::chrono::steady_clock::time_point> requested;
    std::optional<std::chrono::steady_clock::time_point> closed;
    std::chrono::nanoseconds usedAtClose{};
    bool categoryChosen = false;
    bool songRowChosen = false;
    const BoxCloser boxes;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        PlayerWindow* window = CurrentPlayerWindow();
        if (window == nullptr || !window->isVisible()) {
            return;
        }
        const bool songList = moment != CloseMoment::AtOnce && moment != CloseMoment::DuringCategoryLoad;
        const bool songRow = moment == CloseMoment::DuringFurtherPage || moment == CloseMoment::DuringSongResolve ||
                             moment == CloseMoment::DuringSaveResolve;
        if (songList && !categoryChosen) {
            if (window->列表框EX1.ItemCount() > 0) {
                categoryChosen = true;
                OnCategoryListSelect(*window, 1);
            }
            return;
        }
        lyrafen_test::WindowSystemInput input(*window);
        if (songRow && !songRowChosen) {
            auto& songs = window->超级列表框EX1;
            if (songs.RowCount() == 0) {
                return;
            }
            songRowChosen = true;
            const QPoint row = songs.CellRect(1, 1).center();
            if (moment == CloseMoment::DuringFurtherPage) {
                input.Click(*songs.viewport(), row, Qt::RightButton);
                for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}) {
                    input.Key(key);
                }
                return;
            }
            slowPath = "/song/" + std::to_string(platform::ui::exui_qushuzhi_SuperlistboxEx(songs, 1, 1));
            PlayerProgramTest::Site().SetFault(slowPath, demo_site::Fault::SlowFirstByte);
            if (moment == CloseMoment::DuringSongResolve) {
                input.DoubleClick(*songs.viewport(), row);
            } else {
                input.Click(*songs.viewport(), row, Qt::RightButton);
                for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Return}) {
                    input.Key(key);
                }
            }
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (!requested && PlayerProgramTest::SiteReceived("/music/catsong/cat1")) {
            requested = now;
        }
        const bool close =
            moment == CloseMoment::AtOnce ||
            (moment == CloseMoment::DuringCategoryLoad && PlayerProgramTest::SiteReceived("/music/cat")) ||
            (moment == CloseMoment::DuringSongListLoad && requested) ||
            (moment == CloseMoment::AfterSongListPageCame && requested && now - *requested > std::chrono::seconds(1)) ||
            (moment == CloseMoment::DuringFurtherPage && PlayerProgramTest::SiteReceived("/music/catsong/cat1/2")) ||
            ((moment == CloseMoment::DuringSongResolve || moment == CloseMoment::DuringSaveResolve) &&
             PlayerProgramTest::SiteReceived(slowPath));
        if (close && !closed) {
            closed = now;
            usedAtClose = ProcessorTime().value_or(usedAtClose);
            input.Close();
        }
    });
    closer.start(1);
    const int result = platform::ui::RunProgram(PlayerMain);
    const bool freed = PageRegex == nullptr && LastMatches == nullptr && PlayerInstance == nullptr;
    const bool before = slowPath.empty() || !PlayerProgramTest::Site().Answered(slowPath);
    // Little work after the close: a run that goes on searching a page works
    // for many seconds, and a busy machine adds only a little.
    const bool quick = !closed || ProcessorTime().value_or(usedAtClose) - usedAtClose < EndingWork;
    // This child ends here, not at the test program's end: its site stops
    // before the statics go.
    PlayerProgramTest::Site().Stop();
    std::exit(result == 0 && freed && before && quick && boxes.Seen().empty() &&
                      platform::sys::RunningThreadCount() == 0
                  ? 0
                  : 1);
}

TEST_F(PlayerProgramTest, ClosingTheWindowEndsTheRunWithoutWaitingForLoads)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Site().SetFault("/music/catsong/cat1", demo_site::Fault::SlowFirstByte);
    EXPECT_EXIT(RunAndClose(CloseMoment::AtOnce, "/music/catsong/cat1"), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunAndClose(CloseMoment::DuringSongListLoad, "/music/catsong/cat1"), ::testing::ExitedWithCode(0), "");
    Site().SetFault("/music/cat", demo_site::Fault::SlowFirstByte);
    EXPECT_EXIT(RunAndClose(CloseMoment::DuringCategoryLoad, "/music/cat"), ::testing::ExitedWithCode(0), "");
}

// The user's input waits while a further page loads or a song resolves; the
// close button does not.
TEST_F(PlayerProgramTest, ClosingTheWindowWhileAFurtherPageLoadsOrASongResolvesEndsTheRunWithoutWaitingForIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Site().SetFault("/music/catsong/cat1/2", demo_site::Fault::SlowFirstByte);
    EXPECT_EXIT(RunAndClose(CloseMoment::DuringFurtherPage, "/music/catsong/cat1/2"), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunAndClose(CloseMoment::DuringSongResolve), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunAndClose(CloseMoment::DuringSaveResolve), ::testing::ExitedWithCode(0), "");
}

TEST_F(PlayerProgramTest, ClosingTheWindowWhileAPageOfUnendedLinksIsSearchedEndsTheRunAtOnce)
{
    // Every link's name would run to the end of the block, searched anew
    // from each link: an unbounded search holds the run's end for many seconds.
    std::string links;
    while (links.size() < (std::size_t{11} << 20)) {
        links += "/song/1/\">x";
    }
    ServePage("/music/catsong/cat1", demo_site::SongListBlockStart + links + demo_site::SongListBlockEnd);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAndClose(CloseMoment::AfterSongListPageCame), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace player::testing
