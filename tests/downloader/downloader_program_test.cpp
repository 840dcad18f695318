// The downloader's whole run in this process: start-up shows the window,
// closing it ends the run, and a look-up still under way when the window
// closes is waited for before the exit routine frees the address.
#include "downloader/downloader_main.h"

#include "platform/ui/runtime.h"
#include "tests/downloader/downloader_test_support.h"

namespace downloader_test {
namespace {

TEST(DownloaderProgramTest, RunsUntilTheWindowClosesAndFreesTheAddressAfterTheLastWorker)
{
    TestSite().SetFault("/song/3473926", demo_site::Fault::SlowFirstByte);
    downloader::ResolvedAddress.Set("left over");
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
    EXPECT_EQ(downloader::ResolvedAddress.Get(), "");
}

}  // namespace
}  // namespace downloader_test
