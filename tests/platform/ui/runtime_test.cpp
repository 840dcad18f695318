// The start and the end of a run. A run ends once per process (shutdown cannot
// be undone), so each run happens in a child process of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/net/http_read_file.h"
#include "platform/sys/fatal_error.h"
#include "platform/sys/threads.h"
#include "platform/text/code_page.h"
#include "platform/ui/kit.h"
#include "ui_test_support.h"

namespace {

using namespace platform::ui;
using platform::sys::RunningThreadCount;
using ui_test::Gbk;

// Exit statuses of the child runs.
constexpr int RunEndedWell = 0;
constexpr int WorkersOutlivedTheRun = 3;
constexpr int WorkerNotBusyAtClose = 4;
constexpr int ExitRoutineRan = 7;
constexpr int Hung = 99;

std::atomic<int> exitRoutineRuns{0};
std::atomic<bool> workersEndedFirst{false};
std::atomic<bool> exitRoutineOnMainThread{false};

void RecordExitRoutine()
{
    ++exitRoutineRuns;
    workersEndedFirst = RunningThreadCount() == 0;
    exitRoutineOnMainThread = OnWindowThread();
}

void EndsTheProcessWithExitRoutineRan() { std::_Exit(ExitRoutineRan); }

// Ends the child with Hung when the run does not end in time.
void StartWatchdog()
{
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(20));
        std::_Exit(Hung);
    }).detach();
}

// The start routine of a program: it runs `atStart` first, and its window
// runs `whileOpen` when created.
std::function<void()> atStart = [] {};
std::function<void(FormWindow&)> whileOpen;

int StartRoutine()
{
    atStart();
    LoadWindowTemplates();
    ResetFloatingPointUnit();
    RegisterExitCallback(RecordExitRoutine);
    RegisterExitCallback(RecordExitRoutine);  // listed once
    FormWindow window(Gbk("主窗口"), 50, 50, 301, 174);
    WindowEx frame(&window, 0, 0, 60, 60);
    window.BindEvent(FormWindow::CreatedEvent, [&] { whileOpen(window); });
    LoadStartWindow(window);
    RunMessageLoop();
    FinishWorkers();  // before the window and its controls go
    return 5;
}

// Runs a whole program in this (child) process and ends it: RunEndedWell
// when RunProgram gave `expectedResult` (the start routine's result unless a
// signal ended the run) and the exit routine ran once, on the main thread,
// after every worker had ended.
[[noreturn]] void RunProgramToItsEnd(std::function<void(FormWindow&)> onCreated, int expectedResult = 5)
{
    StartWatchdog();
    whileOpen = std::move(onCreated);
    const int result = RunProgram(StartRoutine);
    const bool ok = result == expectedResult && exitRoutineRuns == 1 && workersEndedFirst && exitRoutineOnMainThread;
    std::_Exit(ok ? RunEndedWell : WorkersOutlivedTheRun);
}

// Sends `signal` to this process, as a kill command from outside would.
void SendSignal(int signal)
{
    ::kill(::getpid(), signal);
}

// Sends `signal` from a thread of its own a little later.
void SendSignalSoon(int signal)
{
    std::thread([signal] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        SendSignal(signal);
    }).detach();
}

// Closes the window a little later, while the one worker started is still at
// work.
void CloseWhileTheWorkerIsBusy(FormWindow& window)
{
    QTimer::singleShot(100, &window, [&window] {
        if (RunningThreadCount() != 1)
            std::_Exit(WorkerNotBusyAtClose);
        window.close();
    });
}

// A server on 127.0.0.1 that takes connections and never answers.
class SilentServer {
public:
    SilentServer()
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(socket_, 8);
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(socket_); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/song.mp3"; }

private:
    int socket_ = -1;
    int port_ = 0;
};

class RuntimeTest : public testing::Test {
protected:
    RuntimeTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(RuntimeTest, StartUpMakesTheProgramsDirectoryCurrent)
{
    const std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::current_path("/");
    LoadWindowTemplates();
    EXPECT_EQ(std::filesystem::current_path(),
              std::filesystem::path(platform::text::GbkToUtf8(platform::sys::RunDirectory())));
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("WenQuanYi Micro Hei"));
    std::filesystem::current_path(start);
}

// After start-up Qt's own texts, those of the save dialog among them, are in
// the system's language where Qt's translations hold it, in English elsewhere.
TEST_F(RuntimeTest, TheSaveDialogSpeaksTheSystemsLanguage)
{
    const QString english = QStringLiteral(
        "Save As\n&Save Cancel\nsong.mp3 already exists.|Do you want to replace it?\n&Yes &No\n"
        "%1/missing|Directory not found.|Please verify the correct directory name was given.\n");
    const QString chinese = QStringLiteral("另存为\n保存(&S) 取消\nsong.mp3 已存在。|您想要替换它吗？\n是(&Y) 否(&N)\n"
                                           "%1/missing|目录未找到。|请检查指定的目录名是否正确。\n");
    for (const auto& [language, expected] : {std::pair{"zh_CN.UTF-8", chinese}, std::pair{"C", english},
                                             std::pair{"xx_YY.UTF-8", english}}) {
        SCOPED_TRACE(language);
        QTemporaryDir folder;
        const ui_test::ChildRun run =
            ui_test::RunInLanguage(QStringLiteral(DIALOG_TEXTS_PROGRAM), {folder.path()}, language);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, expected.arg(folder.path()).toStdString());
    }
}

TEST_F(RuntimeTest, ClosingTheWindowEndsTheRunAndRunsTheExitRoutineOnce)
{
    EXPECT_EXIT(RunProgramToItsEnd([](FormWindow& window) {
                    if (!window.isVisible())
                        std::_Exit(WorkersOutlivedTheRun);  // created before it was shown
                    // A click on the frame's close button, top right in the title bar.
                    QTimer::singleShot(50, &window, [&window] {
                        const QPoint closeButton(window.width() - 6 - 11, WindowEx::TitleBarHeight / 2);
                        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, closeButton);
                    });
                }),
                testing::ExitedWithCode(RunEndedWell), "");
}

TEST_F(RuntimeTest, AWorkerBlockedInADownloadIsAbortedAtExit)
{
    EXPECT_EXIT(RunProgramToItsEnd([](FormWindow& window) {
                    static SilentServer server;
                    platform::sys::StartCountedThread(
                        [] {
                            const auto body = platform::net::HttpReadFile(server.Url());
                            if (!body.empty())
                                std::_Exit(WorkersOutlivedTheRun);
                        },
                        nullptr);
                    CloseWhileTheWorkerIsBusy(window);
                }),
                testing::ExitedWithCode(RunEndedWell), "");
}

TEST_F(RuntimeTest, WorkersWaitingOnBoxesAndDialogsAreReleasedAtExit)
{
    EXPECT_EXIT(RunProgramToItsEnd([](FormWindow& window) {
                    static CommonDlg dialog(&window, {});
                    const auto expect = [](bool answeredAsCancelled) {
                        if (!answeredAsCancelled)
                            std::_Exit(WorkersOutlivedTheRun);
                    };
                    platform::sys::StartCountedThread(
                        [=] { expect(InfoBox(Gbk("下载成功"), ButtonsOkCancel, "Tavik") == AnswerCancel); }, nullptr);
                    platform::sys::StartCountedThread(
                        [=] { expect(exui_xinxikuangEX_qitamingling("x", 1, "Tavik") == AnswerCancel); }, nullptr);
                    platform::sys::StartCountedThread([=] { expect(!OpenCommonDialog(dialog)); }, nullptr);
                    // Close once all three are open.
                    auto* poll = new QTimer(&window);
                    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll] {
                        int open = 0;
                        for (QWidget* top : QApplication::topLevelWidgets())
                            open += top->isVisible() && qobject_cast<QDialog*>(top) != nullptr;
                        if (open == 3) {
                            poll->stop();
                            window.close();
                        }
                    });
                    poll->start(10);
                }),
                testing::ExitedWithCode(RunEndedWell), "");
}

TEST_F(RuntimeTest, AWorkerFillingAListStopsAtExitAndLaterKitCallsAnswerAtOnce)
{
    EXPECT_EXIT(RunProgramToItsEnd([](FormWindow& window) {
                    // The window owns the list and destroys it when the run ends.
                    static SuperlistboxEx& list = *new SuperlistboxEx(&window, 2, 40, 290, 120);
                    static CommonDlg dialog(&window, {});
                    exui_charulie_SuperlistboxEx(list, 1, 280, Gbk("歌曲名称"));
                    platform::sys::StartCountedThread(
                        [] {
                            // Rows go in until the run ends; then every call
                            // gives its neutral result at once.
                            while (exui_jiaruxiangmu_SuperlistboxEx(list) != 0)
                                exui_zhibiaoti_SuperlistboxEx(list, list.RowCount(), 1, Gbk("歌"));
                            const auto start = std::chrono::steady_clock::now();
                            const bool neutral = InfoBox("x", ButtonsOk, "t") == AnswerCancel &&
                                                 !OpenCommonDialog(dialog) &&
                                                 list.RowCount() == 0 && exui_qubiaoti_SuperlistboxEx(list, 1, 1).empty();
                            if (!neutral || std::chrono::steady_clock::now() - start > std::chrono::seconds(2))
                                std::_Exit(WorkersOutlivedTheRun);
                        },
                        nullptr);
                    CloseWhileTheWorkerIsBusy(window);
                }),
                testing::ExitedWithCode(RunEndedWell), "");
}

// A stop signal ends the run as closing the window does, wherever it finds
// the program: transfers in flight are aborted, boxes and dialogs closed,
// workers joined, the exit routine run; the run's result tells the signal.
TEST_F(RuntimeTest, AStopSignalEndsTheRunInOrderWhereverItArrives)
{
    const struct {
        const char* moment;
        int signal;
        std::function<void()> atStart;
        std::function<void(FormWindow&)> onCreated;
    } cases[] = {
        {"before the runtime's set-up", SIGHUP,
         [] {
             SendSignal(SIGHUP);
             while (!platform::sys::ShutdownBegun())
                 std::this_thread::yield();
         },
         [](FormWindow&) {}},
        {"while the window is created, before the message loop", SIGTERM, [] {},
         [](FormWindow&) { SendSignal(SIGTERM); }},
        {"while the window thread waits for a transfer", SIGINT, [] {},
         [](FormWindow& window) {
             static SilentServer server;
             QTimer::singleShot(0, &window, [] {
                 SendSignalSoon(SIGINT);
                 if (!platform::net::HttpReadFile(server.Url()).empty())
                     std::_Exit(WorkersOutlivedTheRun);
             });
         }},
        {"while the window thread shows a box", SIGTERM, [] {},
         [](FormWindow& window) {
             QTimer::singleShot(0, &window, [] {
                 ui_test::WhenOpen<QDialog>([](QDialog*) { SendSignal(SIGTERM); });
                 InfoBox("x", ButtonsOk, "t");
             });
         }},
        {"while a worker's dialog is open", SIGTERM, [] {},
         [](FormWindow& window) {
             static CommonDlg dialog(&window, {});
             platform::sys::StartCountedThread(
                 [] {
                     if (OpenCommonDialog(dialog))
                         std::_Exit(WorkersOutlivedTheRun);
                 },
                 nullptr);
             ui_test::WhenOpen<QDialog>([](QDialog*) { SendSignal(SIGTERM); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        EXPECT_EXIT(
            {
                atStart = c.atStart;
                RunProgramToItsEnd(c.onCreated, 128 + c.signal);
            },
            testing::ExitedWithCode(RunEndedWell), "");
    }
}

// A program started with a stop signal ignored (as nohup starts it with
// SIGHUP) runs on when that signal comes, and ends as its window closes.
TEST_F(RuntimeTest, AStopSignalIgnoredAtTheStartStaysIgnored)
{
    for (const int signal : {SIGHUP, SIGTERM, SIGINT}) {
        SCOPED_TRACE(::strsignal(signal));
        EXPECT_EXIT(
            {
                std::signal(signal, SIG_IGN);
                RunProgramToItsEnd([signal](FormWindow& window) {
                    std::raise(signal);  // handled, if at all, before raise returns
                    QTimer::singleShot(0, &window, [&window] { window.close(); });
                });
            },
            testing::ExitedWithCode(RunEndedWell), "");
    }
}

TEST_F(RuntimeTest, ASecondStopSignalEndsTheProcessAtOnce)
{
    EXPECT_EXIT(
        {
            StartWatchdog();
            // An end that would never finish by itself.
            RegisterExitCallback([] {
                SendSignal(SIGINT);
                for (;;)
                    std::this_thread::sleep_for(std::chrono::seconds(1));
            });
            RunProgram([] {
                LoadWindowTemplates();
                SendSignal(SIGTERM);
                return 0;
            });
        },
        testing::ExitedWithCode(128 + SIGINT), "");
}

TEST_F(RuntimeTest, TheFatalErrorBoxEndsTheProcessWithoutExitRoutines)
{
    EXPECT_EXIT(
        {
            StartWatchdog();
            LoadWindowTemplates();
            RegisterExitCallback(EndsTheProcessWithExitRoutineRan);
            ui_test::WhenOpen<QMessageBox>([](QMessageBox* box) {
                if (box->text() == QStringLiteral("找不到 APlayerCaller.dll"))
                    box->accept();
            });
            std::thread([] { platform::sys::ShowFatalError(Gbk("找不到 APlayerCaller.dll")); }).detach();
            QEventLoop().exec();
        },
        testing::ExitedWithCode(1), "");
}

}  // namespace
