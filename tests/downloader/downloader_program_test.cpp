// The downloader's whole run: start-up shows the window, closing it ends the
// run, and a look-up still under way when the window closes is waited for.
// Closing the window or a stop signal while a song is being saved ends the
// run in order: the exit routine frees the address that was looked up.
#include <signal.h>

#include <string.h>

#include <QProcess>

#include "downloader/downloader_main.h"
#include "platform/ui/runtime.h"
#include "tests/downloader/downloader_test_support.h"
#include "tests/support/loopback_server.h"

namespace downloader_test {
namespace {

TEST(DownloaderProgramTest, RunsUntilTheWindowClosesAndWaitsForALookUpUnderWay)
{
    TestSite().SetFault("/song/3473926", demo_site::Fault::SlowFirstByte);
    struct Seen {
        bool shown = false;
        Text title;
        Text songNumber;
    } seen;
    // Acts as the user once the message loop runs: looks the song up and
    // closes the window while the song page is still on its way.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        downloader::DownloaderWindow* window = downloader::CurrentDownloaderWindow();
        if (window == nullptr || !window->isVisible()) {
            return;
        }
        user.stop();
        seen = {true, window->Title(), window->编辑框EX1.Content()};
        QTest::mouseClick(&window->按钮EX1, Qt::LeftButton);
        if (WaitUntil([] { return SiteReceived("/song/3473926"); })) {
            window->close();
        }
    });
    user.start(5);

    EXPECT_EQ(platform::ui::RunProgram(downloader::DownloaderMain), 0);

    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, "lyrafen" + Gbk("下载"));
    EXPECT_EQ(seen.songNumber, "3473926");
    EXPECT_EQ(platform::sys::RunningThreadCount(), 0);
    EXPECT_EQ(downloader::CurrentDownloaderWindow(), nullptr);
    TestSite().ClearFaults();
}

TEST(DownloaderProgramTest, ClosingOrAStopSignalWhileSavingEndsTheRunInOrderAndLeavesNoTemporaryFile)
{
    // The song arrives slowly: its first bytes, then nothing until the test ends.
    loopback::Server songServer([](const loopback::RecordedRequest&) {
        return loopback::Reply{"HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: 1000000\r\n\r\n" +
                                   std::string(4096, '\xFF'),
                               true};
    });
    TestSite().SetPage("/time.php", "http://127.0.0.1:" + std::to_string(songServer.Port()) + "/song.mp3");
    // 0: the user closes the window.
    for (const int signal : {0, SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal == 0 ? "window closed" : ::strsignal(signal));
        const fs::path folder = fs::temp_directory_path() / ("downloader_signal_test_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        QStringList arguments{QString::fromStdString(folder.string())};
        if (signal == 0) {
            arguments << "close";
        }
        program.start(DOWNLOADER_USER_PROGRAM, arguments);
        ASSERT_TRUE(program.waitForStarted());
        // The signal comes once the song is on its way to the disk; with
        // "close", the user program closes the window itself at that point.
        if (signal != 0) {
            EXPECT_TRUE(WaitUntil([&] { return SavingInto(static_cast<pid_t>(program.processId()), folder); }));
            ::kill(static_cast<pid_t>(program.processId()), signal);
        }
        // The song never arrives whole, so only a run that breaks off its
        // transfer ends at all.
        const bool ended = program.state() == QProcess::NotRunning || program.waitForFinished(20000);
        EXPECT_TRUE(ended && program.exitStatus() == QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), signal == 0 ? 0 : 128 + signal);
        // The song had been looked up and was being saved from its address.
        EXPECT_TRUE(program.readAllStandardOutput().contains("exit routines ran, address left: []\n"));
        EXPECT_TRUE(fs::is_empty(folder)) << "no temporary file, no song";
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        fs::remove_all(folder);
    }
    TestSite().SetPage("/time.php", "");
}

}  // namespace
}  // namespace downloader_test
