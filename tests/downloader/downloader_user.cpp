// The downloader program with a user at its window, for the tests that end
// its run while a song is being saved:
//   downloader_user FOLDER [close]
// Once the window is shown, the user looks the song up and, once the address
// is shown, saves the song as FOLDER/song (the program appends ".mp3"),
// answering the save dialog and any later box as ModalAnswerer does. With
// "close", the user closes the window once the song's bytes are on their way
// into FOLDER; otherwise what ends the run is up to the test. After the exit
// routines of the program have run, the program writes "exit routines ran"
// and the address then left in ResolvedAddress, in brackets, to its standard
// output.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "downloader/downloader_main.h"
#include "platform/ui/runtime.h"
#include "tests/downloader/downloader_test_support.h"

namespace {

void SayExitRoutinesRan()
{
    std::printf("exit routines ran, address left: [%s]\n", downloader::ResolvedAddress.Get().c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "close") != 0))
        return 2;
    const std::filesystem::path folder(argv[1]);
    const bool closeWhileSaving = argc == 3;
    QApplication application(argc, argv);
    downloader_test::ModalAnswerer answerer({(folder / "song").string()});
    enum class Step { LookUp, Save, Close, Done } step = Step::LookUp;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        downloader::DownloaderWindow* window = downloader::CurrentDownloaderWindow();
        if (window == nullptr || !window->isVisible())
            return;
        switch (step) {
        case Step::LookUp:
            // Runs after the program's own exit routine, which the start
            // routine has registered by now.
            platform::sys::RegisterExitCallback(SayExitRoutinesRan);
            QTest::mouseClick(&window->按钮EX1, Qt::LeftButton);
            step = Step::Save;
            break;
        case Step::Save:
            if (!window->编辑框EX2.Content().empty()) {
                QTest::mouseClick(&window->按钮EX5, Qt::LeftButton);
                step = closeWhileSaving ? Step::Close : Step::Done;
            }
            break;
        case Step::Close:
            if (downloader_test::SavingInto(::getpid(), folder)) {
                window->close();
                step = Step::Done;
            }
            break;
        case Step::Done:
            user.stop();
            break;
        }
    });
    user.start(5);
    return platform::ui::RunProgram(downloader::DownloaderMain);
}
