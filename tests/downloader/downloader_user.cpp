// The downloader program with a user at its window, for the tests that end
// its run from outside:
//   downloader_user FOLDER
// Once the window is shown, the user looks the song up and, once the address
// is shown, saves the song as FOLDER/song (the program appends ".mp3"),
// answering the save dialog and any later box as ModalAnswerer does. What
// ends the run is up to the test. When the exit routines run, the program
// writes "exit routines ran" to its standard output.
#include <cstdio>
#include <filesystem>

#include "downloader/downloader_main.h"
#include "platform/ui/runtime.h"
#include "tests/downloader/downloader_test_support.h"

namespace {

void SayExitRoutinesRan()
{
    std::puts("exit routines ran");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    QApplication application(argc, argv);
    downloader_test::ModalAnswerer answerer({(std::filesystem::path(argv[1]) / "song").string()});
    bool lookedUp = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        downloader::DownloaderWindow* window = downloader::CurrentDownloaderWindow();
        if (window == nullptr || !window->isVisible())
            return;
        if (!lookedUp) {
            lookedUp = true;
            QTest::mouseClick(&window->按钮EX1, Qt::LeftButton);
        } else if (!window->编辑框EX2.Content().empty()) {
            user.stop();
            QTest::mouseClick(&window->按钮EX5, Qt::LeftButton);
        }
    });
    user.start(5);
    platform::sys::RegisterExitCallback(SayExitRoutinesRan);
    return platform::ui::RunProgram(downloader::DownloaderMain);
}
