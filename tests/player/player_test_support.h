// What the player's window tests share: one demo site per test program, the
// player's globals set up afresh for each window, waiting on the window
// thread, and closing the message boxes that the player shows.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gmock/gmock.h>

#include "engine/deployment.h"
#include "platform/sys/threads.h"
#include "platform/ui/kit.h"
#include "platform/text/code_page.h"
#include "platform/ui/qt_text.h"
#include "player/globals.h"
#include "player/player_window.h"
#include "demo_site/demo_site.h"
#include "demo_site/pages.h"
#include "tests/support/demo_site_fixture.h"
#include "tests/support/qt_wait.h"

namespace player::testing {

// The time the calling thread has waited for a processor so far, from the
// kernel's schedstat; zero where the kernel does not tell. Taken from a
// stretch of time, it leaves what the thread itself spent, working or waiting
// on something else, without what other programs keeping the machine busy
// added.
inline std::chrono::nanoseconds RunQueueWait()
{
    std::ifstream stats("/proc/thread-self/schedstat");
    long long onCpu = 0;
    long long waited = 0;
    return stats >> onCpu >> waited ? std::chrono::nanoseconds(waited) : std::chrono::nanoseconds(0);
}

// The processor time that process `pid` ("self": this one) has used so far,
// all its threads together, also those that have ended, from the kernel's
// stat; nothing once the process is gone. Taken from a stretch of time, it is
// the work the process did meanwhile: a machine kept busy by other programs
// adds only a little to it, unlike to the time the process takes.
inline std::optional<std::chrono::nanoseconds> ProcessorTime(const std::string& pid = "self")
{
    std::ifstream file("/proc/" + pid + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) {
        return std::nullopt;
    }
    // The fields after the name, from the third: utime and stime are the
    // 14th and 15th, in clock ticks.
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    for (int number = 3; number < 14 && fields >> field; ++number) {
    }
    long long user = 0;
    long long system = 0;
    if (!(fields >> user >> system)) {
        return std::nullopt;
    }
    return std::chrono::nanoseconds((user + system) * (1000000000LL / ::sysconf(_SC_CLK_TCK)));
}

using lyrafen_test::WaitForWorkers;
using lyrafen_test::WaitUntil;

// A category page whose block lists `count` categories, numbered from 1 and
// named "c" and their number.
inline std::string CategoryPageOf(int count)
{
    std::string page = "<html>\n" + demo_site::CategoryBlockStart;
    for (int number = 1; number <= count; ++number) {
        const std::string text = std::to_string(number);
        page += "\tcatList[" + text + "] = new Array(\"cat\",\"" + text + "\", \"c" + text +
                "\",\"/music/catsong/cat" + text + "\");\n";
    }
    return page + demo_site::CategoryBlockEnd + "</html>\n";
}

// A message box as the user saw it.
struct SeenBox {
    platform::text::Text text;
    platform::text::Text title;
    std::vector<platform::text::Text> buttons;
};

// While it lives, clicks the first button of every message box that appears
// and notes what the box showed.
class BoxCloser {
public:
    BoxCloser()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { CloseOpenBoxes(); });
        timer_.start(2);
    }

    const std::vector<SeenBox>& Seen() const { return seen_; }

    // Leaves the boxes that appear from now on to the test.
    void Stop() { timer_.stop(); }

private:
    void CloseOpenBoxes()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible() || box->buttons().isEmpty()) {
                continue;
            }
            SeenBox seen{platform::ui::FromQString(box->text()), platform::ui::FromQString(box->windowTitle()), {}};
            for (const QAbstractButton* button : box->buttons()) {
                seen.buttons.push_back(platform::ui::FromQString(button->text()));
            }
            seen_.push_back(seen);
            QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
        }
    }

    QTimer timer_;
    std::vector<SeenBox> seen_;
};

// One row of the song list as the user sees it.
struct ListedSong {
    platform::text::Text name;
    std::int32_t number = 0;
    std::int32_t rowValue = 0;
    bool operator==(const ListedSong&) const = default;
};

inline void PrintTo(const ListedSong& song, std::ostream* out)
{
    // A long name shows its beginning and its length.
    const std::size_t shown = 600;
    *out << '{' << platform::text::GbkToUtf8(song.name.substr(0, shown));
    if (song.name.size() > shown) {
        *out << "... (" << song.name.size() << " bytes)";
    }
    *out << ", " << song.number << ", " << song.rowValue << '}';
}

inline std::vector<ListedSong> ListedSongs(PlayerWindow& window)
{
    namespace ui = platform::ui;
    auto& list = window.超级列表框EX1;
    std::vector<ListedSong> songs;
    for (std::int32_t row = 1; row <= list.RowCount(); ++row) {
        songs.push_back({ui::exui_qubiaoti_SuperlistboxEx(list, row, 1), ui::exui_qushuzhi_SuperlistboxEx(list, row, 1),
                         ui::exui_qushuzhi_SuperlistboxEx(list, row, 0)});
    }
    return songs;
}

// One demo site for the whole test program; the player's SiteAddress points
// at it. The caller library lies beside the test program, so windows can
// create the engine.
class PlayerSiteTest : public ::testing::Test {
public:
    static demo_site::DemoSite& Site() { return lyrafen_test::TestSite(); }

protected:
    // Starts the site, once per process, since SiteAddress is read once; a
    // slow page answers after `slowFirstByteDelay`.
    static void StartSite(std::chrono::milliseconds slowFirstByteDelay)
    {
        demo_site::SiteOptions options;
        options.slowFirstByteDelay = slowFirstByteDelay;
        lyrafen_test::TestSite(options);
        engine::DeployCallerLibrary();
    }

    static void SetUpTestSuite() { StartSite(std::chrono::milliseconds(400)); }

    void SetUp() override
    {
        Site().ClearFaults();
        Site().ClearRequests();
    }

    void TearDown() override
    {
        CloseWindow();
        for (const auto& path : servedPages_) {
            Site().SetPage(path, {});
        }
    }

    // Serves `body` at `path` in place of the site's page until the test ends.
    void ServePage(const std::string& path, std::string body)
    {
        Site().SetPage(path, std::move(body));
        servedPages_.push_back(path);
    }

    // A new main window on fresh globals, shown, with its created event run.
    PlayerWindow& OpenWindow()
    {
        CloseWindow();
        PageCounter = 0;
        SelectedCategoryIndex = 0;
        SongRowCount = 0;
        SavedVolume = 0;
        InitPlayerGlobals();
        window_ = std::make_unique<PlayerWindow>();
        platform::ui::LoadStartWindow(*window_);
        return *window_;
    }

    // Opens the window and waits for its category load to end.
    PlayerWindow& OpenLoadedWindow()
    {
        PlayerWindow& window = OpenWindow();
        EXPECT_TRUE(WaitForWorkers());
        return window;
    }

    // Waits for the workers, then frees the globals and the window.
    void CloseWindow()
    {
        if (!window_) {
            return;
        }
        EXPECT_TRUE(WaitForWorkers());
        FreePlayerGlobals();
        window_.reset();
    }

    // True once the site has received a request for `path`.
    static bool SiteReceived(const std::string& path)
    {
        return Site().Received(path);
    }

    // Waits, handling the window thread's events, until the site has
    // received a request for `path`.
    static bool WaitForRequest(const std::string& path)
    {
        return WaitUntil([&] { return SiteReceived(path); });
    }

    // The paths of the requests the site received, in order.
    static std::vector<std::string> RequestedPaths()
    {
        std::vector<std::string> paths;
        for (const auto& request : Site().Requests()) {
            paths.push_back(request.path);
        }
        return paths;
    }

    // Every message box of the test is closed and noted here, so none is left
    // waiting for a click.
    BoxCloser boxes_;
    std::unique_ptr<PlayerWindow> window_;

private:
    std::vector<std::string> servedPages_;
};

}  // namespace player::testing
