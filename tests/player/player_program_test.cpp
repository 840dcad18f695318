// The whole player run against the demo site, in a child process (the
// program itself, or a test's child running its start routine): runs ended by
// closing the window at once or during a load, by a stop signal, and by an
// exit that the run did not make (Qt's when the display is lost).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QTemporaryDir>

#include "engine/deployment.h"
#include "engine/player_object.h"
#include "platform/sys/decompress.h"
#include "platform/ui/runtime.h"
#include "player/page_search.h"
#include "player/playback.h"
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

// Starts a copy of the player program in `directory`, pointed at the site,
// on the offscreen platform or on the X display `display`; gives the copy's
// path.
fs::path StartPlayerIn(const QTemporaryDir& directory, QProcess& player, const QString& display = {})
{
    const fs::path program = fs::path(directory.path().toStdString()) / "player";
    fs::copy_file(PLAYER_PROGRAM, program);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LYRAFEN_SITE", QString::fromStdString(PlayerProgramTest::Site().Address()));
    environment.insert("QT_QPA_PLATFORM", display.isEmpty() ? "offscreen" : "xcb");
    if (!display.isEmpty()) {
        environment.insert("DISPLAY", display);
        // The X keyboard library reads counted names that hold no NUL with
        // strndup, which the sanitizer's strict string checks take for an
        // overflow.
        if (environment.contains("ASAN_OPTIONS")) {
            environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":strict_string_checks=0");
        }
    }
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

// Runs the player in this process on a category page of `categories`
// entries and raises SIGTERM on the window thread once the category list
// shows its first items and before its last, waiting there until the run's
// end has begun. Exits with 0 when the run then ends with status
// 128 + SIGTERM, with less than EndingWork of processor time used after the
// signal and the list never complete; with 2 when the listing was not seen
// under way.
[[noreturn]] void RunAndSignalWhileListing(std::int32_t categories)
{
    std::optional<std::chrono::nanoseconds> usedAtSignal;
    std::int32_t mostListed = 0;
    QTimer signaller;
    QObject::connect(&signaller, &QTimer::timeout, [&] {
        PlayerWindow* window = CurrentPlayerWindow();
        const std::int32_t listed = window != nullptr ? window->列表框EX1.ItemCount() : 0;
        mostListed = std::max(mostListed, listed);
        if (usedAtSignal || listed == 0) {
            return;
        }
        if (listed == categories) {
            PlayerProgramTest::Site().Stop();
            std::_Exit(2);
        }
        usedAtSignal = ProcessorTime().value_or(std::chrono::nanoseconds{});
        std::raise(SIGTERM);
        lyrafen_test::WaitUntil(platform::sys::ShutdownBegun);
    });
    signaller.start(1);
    const int result = platform::ui::RunProgram(PlayerMain);
    const bool quick = usedAtSignal && ProcessorTime().value_or(*usedAtSignal) - *usedAtSignal < EndingWork;
    PlayerProgramTest::Site().Stop();
    std::exit(result == 128 + SIGTERM && quick && mostListed < categories ? 0 : 1);
}

TEST_F(PlayerProgramTest, ASigtermWhileAHugeCategoryPageIsListedEndsTheRunAtOnce)
{
    // As many categories as one page makes, listed a step at a time.
    ServePage("/music/cat", CategoryPageOf(MaxPageEntries));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAndSignalWhileListing(MaxPageEntries), ::testing::ExitedWithCode(0), "");
}

// When a run's window is closed, through the window system; it is polled on
// the window thread. The song list moments choose the first category once the
// categories are listed; AfterSongListPageCame closes a second after the site
// was asked for its page. Once the songs are listed, DuringFurtherPage
// chooses "加载下一列表" on the first song's row, DuringSongResolve
// double-clicks that row to play its song, and DuringSaveResolve chooses
// "下载本首歌曲" on it; each closes once the site has been asked for the page
// that the choice needs. AfterQueuedInput is DuringFurtherPage with a
// double-click on the third row and a right-click on the second queued before
// the close.
enum class CloseMoment {
    AtOnce,
    DuringCategoryLoad,
    DuringSongListLoad,
    AfterSongListPageCame,
    DuringFurtherPage,
    AfterQueuedInput,
    DuringSongResolve,
    DuringSaveResolve,
};

// How the user closes the window: the window system's close request (which a
// window manager sends for its own keys or frame), or a click on the close
// button that the kit draws on the frameless window.
enum class CloseGesture { CloseRequest, DrawnCloseButton };

// Runs the player in this process and closes its window at `moment` with
// `gesture`. Exits with 0 when the run ended, with the exit routine run,
// before the site answered the slow page that was on its way (`slowPath`,
// when one is; for the resolve moments, the chosen song's page, made slow),
// with less than EndingWork of processor time used after the close, with no
// message box shown and no request for the input queued before the close.
// Exits with 2 when the run goes on 20 seconds after the close.
[[noreturn]] void RunAndClose(CloseMoment moment, CloseGesture gesture, std::string slowPath = {})
{
    std::optional<std::chrono::steady_clock::time_point> requested;
    std::optional<std::chrono::steady_clock::time_point> closed;
    std::chrono::nanoseconds usedAtClose{};
    bool categoryChosen = false;
    bool songRowChosen = false;
    std::string neverAsked;  // the page of the song whose row was double-clicked before the close
    const BoxCloser boxes;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        const auto now = std::chrono::steady_clock::now();
        if (closed && now - *closed > std::chrono::seconds(20)) {
            PlayerProgramTest::Site().Stop();
            std::_Exit(2);
        }
        PlayerWindow* window = CurrentPlayerWindow();
        if (window == nullptr || !window->isVisible()) {
            return;
        }
        const bool songList = moment != CloseMoment::AtOnce && moment != CloseMoment::DuringCategoryLoad;
        const bool furtherPage = moment == CloseMoment::DuringFurtherPage || moment == CloseMoment::AfterQueuedInput;
        const bool songRow = furtherPage || moment == CloseMoment::DuringSongResolve ||
                             moment == CloseMoment::DuringSaveResolve;
        if (songList && !categoryChosen) {
            if (window->列表框EX1.ItemCount() > 0) {
                categoryChosen = true;
                OnCategoryListSelect(*window, 1);
            }
            return;
        }
        lyrafen_test::WindowSystemInput input(*window);
        auto& songs = window->超级列表框EX1;
        if (songRow && !songRowChosen) {
            if (songs.RowCount() < 3) {
                return;
            }
            songRowChosen = true;
            const QPoint row = songs.CellRect(1, 1).center();
            if (furtherPage) {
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
        if (!requested && PlayerProgramTest::SiteReceived("/music/catsong/cat1")) {
            requested = now;
        }
        const bool close =
            moment == CloseMoment::AtOnce ||
            (moment == CloseMoment::DuringCategoryLoad && PlayerProgramTest::SiteReceived("/music/cat")) ||
            (moment == CloseMoment::DuringSongListLoad && requested) ||
            (moment == CloseMoment::AfterSongListPageCame && requested && now - *requested > std::chrono::seconds(1)) ||
            (furtherPage && PlayerProgramTest::SiteReceived("/music/catsong/cat1/2")) ||
            ((moment == CloseMoment::DuringSongResolve || moment == CloseMoment::DuringSaveResolve) &&
             PlayerProgramTest::SiteReceived(slowPath));
        if (!close || closed) {
            return;
        }
        if (moment == CloseMoment::AfterQueuedInput) {
            neverAsked = "/song/" + std::to_string(platform::ui::exui_qushuzhi_SuperlistboxEx(songs, 3, 1));
            input.DoubleClick(*songs.viewport(), songs.CellRect(3, 1).center());
            input.Click(*songs.viewport(), songs.CellRect(2, 1).center(), Qt::RightButton);
        }
        closed = now;
        usedAtClose = ProcessorTime().value_or(usedAtClose);
        if (gesture == CloseGesture::CloseRequest) {
            input.Close();
        } else {
            input.Click(window->窗口EX1, window->窗口EX1.CloseButtonRect().center());
        }
    });
    closer.start(1);
    const int result = platform::ui::RunProgram(PlayerMain);
    const bool freed = PageRegex == nullptr && LastMatches == nullptr && PlayerInstance == nullptr;
    const bool before = slowPath.empty() || !PlayerProgramTest::Site().Answered(slowPath);
    const bool dropped = neverAsked.empty() || !PlayerProgramTest::SiteReceived(neverAsked);
    // Little work after the close: a run that goes on searching a page works
    // for many seconds, and a busy machine adds only a little.
    const bool quick = !closed || ProcessorTime().value_or(usedAtClose) - usedAtClose < EndingWork;
    // This child ends here, not at the test program's end: its site stops
    // before the statics go.
    PlayerProgramTest::Site().Stop();
    std::exit(result == 0 && freed && before && dropped && quick && boxes.Seen().empty() &&
                      platform::sys::RunningThreadCount() == 0
                  ? 0
                  : 1);
}

TEST_F(PlayerProgramTest, ClosingTheWindowEndsTheRunWithoutWaitingForLoads)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Site().SetFault("/music/catsong/cat1", demo_site::Fault::SlowFirstByte);
    EXPECT_EXIT(RunAndClose(CloseMoment::AtOnce, CloseGesture::CloseRequest, "/music/catsong/cat1"), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunAndClose(CloseMoment::DuringSongListLoad, CloseGesture::CloseRequest, "/music/catsong/cat1"), ::testing::ExitedWithCode(0), "");
    Site().SetFault("/music/cat", demo_site::Fault::SlowFirstByte);
    EXPECT_EXIT(RunAndClose(CloseMoment::DuringCategoryLoad, CloseGesture::CloseRequest, "/music/cat"), ::testing::ExitedWithCode(0), "");
}

// The user's input waits while a further page loads or a song resolves; the
// user's close does not, by the window system's request or by the close
// button drawn on the window, and the input that waited before it is dropped.
TEST_F(PlayerProgramTest, ClosingTheWindowWhileAFurtherPageLoadsOrASongResolvesEndsTheRunWithoutWaitingForIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string page2 = "/music/catsong/cat1/2";
    Site().SetFault(page2, demo_site::Fault::SlowFirstByte);
    for (const CloseGesture gesture : {CloseGesture::CloseRequest, CloseGesture::DrawnCloseButton}) {
        SCOPED_TRACE(gesture == CloseGesture::CloseRequest ? "close request" : "drawn close button");
        EXPECT_EXIT(RunAndClose(CloseMoment::DuringFurtherPage, gesture, page2), ::testing::ExitedWithCode(0), "");
        EXPECT_EXIT(RunAndClose(CloseMoment::AfterQueuedInput, gesture, page2), ::testing::ExitedWithCode(0), "");
        EXPECT_EXIT(RunAndClose(CloseMoment::DuringSongResolve, gesture), ::testing::ExitedWithCode(0), "");
        EXPECT_EXIT(RunAndClose(CloseMoment::DuringSaveResolve, gesture), ::testing::ExitedWithCode(0), "");
    }
    // A further page that yields no song, which would end with its box.
    ServePage(page2, "<html>no songs</html>");
    EXPECT_EXIT(RunAndClose(CloseMoment::DuringFurtherPage, CloseGesture::DrawnCloseButton, page2),
                ::testing::ExitedWithCode(0), "");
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
    EXPECT_EXIT(RunAndClose(CloseMoment::AfterSongListPageCame, CloseGesture::CloseRequest), ::testing::ExitedWithCode(0), "");
}

// When a run ends by an exit() on its window thread that it did not make, as
// Qt's when the connection to the display breaks.
enum class ExitMoment { WhilePlaying, WhileSaving };

// The folder that the saving run's song goes to.
fs::path ExitSaveFolder()
{
    return fs::path(::testing::TempDir()) / "exit-during-save";
}

// Runs the player in this process and calls exit(1) on the window thread at
// `moment`: once the first song of the first category plays, or once the site
// has been asked for the song being saved into ExitSaveFolder() (its answer
// is slow). Exits with 2 when the moment does not come within 20 seconds.
[[noreturn]] void RunAndExit(ExitMoment moment)
{
    const auto started = std::chrono::steady_clock::now();
    bool categoryChosen = false;
    bool songChosen = false;
    bool dialogAnswered = false;
    std::string songPath;
    QTimer exiter;
    QObject::connect(&exiter, &QTimer::timeout, [&] {
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(20)) {
            PlayerProgramTest::Site().Stop();
            std::_Exit(2);
        }
        PlayerWindow* window = CurrentPlayerWindow();
        if (window == nullptr || !window->isVisible()) {
            return;
        }
        auto& songs = window->超级列表框EX1;
        if (!categoryChosen) {
            if (window->列表框EX1.ItemCount() > 0) {
                categoryChosen = true;
                OnCategoryListSelect(*window, 1);
            }
            return;
        }
        lyrafen_test::WindowSystemInput input(*window);
        if (!songChosen) {
            if (songs.RowCount() == 0) {
                return;
            }
            songChosen = true;
            const std::int32_t song = platform::ui::exui_qushuzhi_SuperlistboxEx(songs, 1, 1);
            songPath = "/mp3/" + std::to_string(song) + ".mp3";
            const QPoint row = songs.CellRect(1, 1).center();
            if (moment == ExitMoment::WhilePlaying) {
                input.DoubleClick(*songs.viewport(), row);
            } else {
                PlayerProgramTest::Site().SetFault(songPath, demo_site::Fault::SlowFirstByte);
                input.Click(*songs.viewport(), row, Qt::RightButton);
                for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Return}) {
                    input.Key(key);
                }
            }
            return;
        }
        if (moment == ExitMoment::WhilePlaying) {
            if (PlayerInstance != nullptr && PlayerInstance->GetState() == EnginePlayingState) {
                std::exit(1);
            }
            return;
        }
        if (QWidget* dialog = lyrafen_test::OpenDialog(); dialog != nullptr && !dialogAnswered) {
            dialogAnswered = true;
            qobject_cast<QFileDialog*>(dialog)->setDirectory(QString::fromStdString(ExitSaveFolder().string()));
            lyrafen_test::WindowSystemInput(*dialog).Key(Qt::Key_Return);
        }
        if (PlayerProgramTest::SiteReceived(songPath)) {
            std::exit(1);
        }
    });
    exiter.start(1);
    platform::ui::RunProgram(PlayerMain);
    std::_Exit(3);
}

// The run ends with the status that exit() was given, not by a signal, and a
// song being saved leaves nothing in its folder.
TEST_F(PlayerProgramTest, AnExitOnTheWindowThreadEndsTheRunWithItsStatus)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A sanitizer that catches a crash reports it and exits with 1 too.
    const auto noReport = ::testing::Not(::testing::HasSubstr("Sanitizer"));
    EXPECT_EXIT(RunAndExit(ExitMoment::WhilePlaying), ::testing::ExitedWithCode(1), noReport);
    fs::remove_all(ExitSaveFolder());
    fs::create_directories(ExitSaveFolder());
    EXPECT_EXIT(RunAndExit(ExitMoment::WhileSaving), ::testing::ExitedWithCode(1), noReport);
    EXPECT_TRUE(fs::is_empty(ExitSaveFolder()));
    fs::remove_all(ExitSaveFolder());
}

// The display server goes away under a running player: Qt ends the process
// with exit(1).
TEST_F(PlayerProgramTest, ALostDisplayEndsTheRunWithStatusOne)
{
    QProcess display;
    display.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                           QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!display.waitForStarted()) {
        GTEST_SKIP() << "no Xvfb to run the player on a display of its own";
    }
    ASSERT_TRUE(display.waitForReadyRead(20000));
    const QString number = QString::fromLatin1(display.readLine()).trimmed();
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    QProcess player;
    StartPlayerIn(directory, player, ":" + number);
    ASSERT_TRUE(player.waitForStarted());
    ASSERT_TRUE(WaitForRequest("/music/cat"));

    display.terminate();
    display.waitForFinished();
    const bool ended = player.waitForFinished(20000);
    EXPECT_TRUE(ended && player.exitStatus() == QProcess::NormalExit) << "the player crashed";
    EXPECT_EQ(player.exitCode(), 1);
    // A sanitizer that catches a crash reports it and exits with 1 too.
    EXPECT_THAT(player.readAllStandardError().toStdString(), ::testing::Not(::testing::HasSubstr("Sanitizer")));
    if (!ended) {
        player.kill();
        player.waitForFinished();
    }
}

}  // namespace
}  // namespace player::testing
