#include "platform/ui/runtime.h"

#include <filesystem>
#include <system_error>

#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include "platform/sys/fatal_error.h"
#include "platform/sys/outside_exit.h"
#include "platform/sys/stop_signals.h"
#include "platform/sys/threads.h"
#include "platform/text/code_page.h"
#include "platform/ui/modal.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/runtime_state.h"
#include "platform/ui/skin.h"
#include "platform/ui/window_thread.h"

namespace platform::ui {
namespace {

QEventLoop* messageLoop = nullptr;  // the loop of RunMessageLoop while it runs

void EnsureApplication()
{
    if (QApplication::instance() != nullptr)
        return;
    // Lives for the rest of the process, reachable through qApp.
    static int argumentCount = 1;
    static char programName[] = "lyrafen";
    static char* arguments[] = {programName, nullptr};
    new QApplication(argumentCount, arguments);
}

// Qt's own texts (the file dialog's, the standard buttons') in the language
// of the system, where Qt's translations hold it; in English elsewhere.
void InstallQtTranslation()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    auto* translation = new QTranslator(qApp);
    if (translation->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translation);
    else
        delete translation;
}

void PresentFatalError(const text::Text& message)
{
    if (QApplication::instance() == nullptr)
        return;
    // From a worker after shutdown has begun nothing is shown; the process
    // ends all the same.
    RunOnWindowThread([&] {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Lyrafen"), ToQString(message),
                        QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    });
}

// The form windows shown, but for `except`.
QList<FormWindow*> OpenFormWindows(const QWidget* except = nullptr)
{
    QList<FormWindow*> open;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != except && window->isVisible()) {
            if (auto* form = dynamic_cast<FormWindow*>(window))
                open.append(form);
        }
    }
    return open;
}

bool FormWindowOpen(const QWidget* except = nullptr)
{
    return !OpenFormWindows(except).isEmpty();
}

// A stop signal ends the run as the user's closing of the windows does.
// Queued, so that a window thread busy in a handler (its transfer aborted
// by the shutdown already begun) or in a dialog's loop gets to it next.
void CloseFormWindowsLater()
{
    QMetaObject::invokeMethod(
        qApp,
        [] {
            for (FormWindow* window : OpenFormWindows())
                window->close();
        },
        Qt::QueuedConnection);
}

}  // namespace

void FormWindowClosing(const FormWindow& window)
{
    if (messageLoop == nullptr || FormWindowOpen(&window))
        return;
    platform::sys::BeginShutdown();
    messageLoop->quit();
}

void LoadWindowTemplates()
{
    std::error_code ignored;
    std::filesystem::current_path(text::GbkToUtf8(platform::sys::RunDirectory()), ignored);
    EnsureApplication();
    InstallQtTranslation();
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    platform::sys::SetFatalErrorPresenter(&PresentFatalError);
    InstallWindowShutdown();
    platform::sys::OnStopSignal(&CloseFormWindowsLater);
}

void LoadStartWindow(FormWindow& window)
{
    RunOnWindowThread([&] {
        window.show();
        window.RaiseCreated();
    });
}

void RunMessageLoop()
{
    if (platform::sys::ShutdownBegun() || !FormWindowOpen())
        return;
    QEventLoop loop;
    messageLoop = &loop;
    loop.exec();
    messageLoop = nullptr;
}

std::intptr_t WindowHandle(const QWidget& window)
{
    return CallOnWindowThread([&] { return static_cast<std::intptr_t>(window.winId()); },
                              std::intptr_t{0});
}

void FinishWorkers()
{
    platform::sys::BeginShutdown();
    platform::sys::JoinCountedThreads();
}

void EndRun()
{
    FinishWorkers();
    platform::sys::RunExitRoutines();
}

int RunProgram(int (*startRoutine)())
{
    platform::sys::InstallStopSignals();
    platform::sys::EndRunAtOutsideExit();
    const int result = startRoutine();
    EndRun();
    platform::sys::ExitIsTheRunsOwn();
    const int stopSignal = platform::sys::StopSignalReceived();
    return stopSignal != 0 ? 128 + stopSignal : result;
}

}  // namespace platform::ui
