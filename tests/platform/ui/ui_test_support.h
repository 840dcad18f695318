// Shared pieces of the kit's tests: waiting for a condition while the window
// thread serves events, and finding the modal window a call has opened.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/text/code_page.h"
#include "platform/text/text.h"
#include "platform/ui/modal.h"
#include "tests/support/qt_wait.h"

namespace ui_test {

using lyrafen_test::WaitUntil;

// What a child program wrote to its standard output, and its exit code (-1
// when it crashed or did not end in time).
struct ChildRun {
    std::string output;
    int exitCode = -1;
};

// Runs `program` with `arguments` on the offscreen platform in the system
// language `language` (LANG, without the variables that override it), with a
// settings folder of its own that goes with the run (Qt keeps the save
// dialog's column widths there).
inline ChildRun RunInLanguage(const QString& program, const QStringList& arguments, const char* language)
{
    const QTemporaryDir settings;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LANG"), QString::fromLatin1(language));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    child.setProcessEnvironment(environment);
    child.start(program, arguments);
    if (!child.waitForFinished(20000)) {
        child.kill();
        child.waitForFinished();
        return {child.readAllStandardOutput().toStdString(), -1};
    }
    const bool normal = child.exitStatus() == QProcess::NormalExit;
    return {child.readAllStandardOutput().toStdString(), normal ? child.exitCode() : -1};
}

// Shows a window and waits until it is on the (offscreen) screen.
inline void Show(QWidget& window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        ADD_FAILURE() << "window not exposed";
}

// The visible top-level window of type T, or null.
template <typename T>
T* OpenWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(window); found != nullptr && found->isVisible())
            return found;
    }
    return nullptr;
}

// Acts on the window of type T as soon as it is open. The window thread shows
// boxes, dialogs and menus in event loops of their own, so the test reaches
// them from a timer of that thread.
template <typename T>
void WhenOpen(std::function<void(T*)> act)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        T* found = OpenWindow<T>();
        if (found == nullptr)
            return;
        poll->stop();
        poll->deleteLater();
        act(found);
    });
    poll->start(5);
}

// Types `text` into `widget` one character at a time.
inline void Type(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Runs `work` on a thread of its own while the window thread serves events;
// returns when it has finished.
inline void OnWorker(const std::function<void()>& work)
{
    bool finished = false;
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(qApp, [&] { finished = true; }, Qt::QueuedConnection);
    });
    WaitUntil([&] { return finished; });
    worker.join();
}

// A call running on a thread of its own from construction, while the test
// serves the window thread's events (WaitUntil). The end waits for it, first
// closing any box or dialog left open for it.
class WorkerCall {
public:
    explicit WorkerCall(std::function<void()> call)
        : thread_([this, call = std::move(call)] {
              call();
              done_ = true;
          })
    {
    }
    WorkerCall(const WorkerCall&) = delete;
    WorkerCall& operator=(const WorkerCall&) = delete;

    ~WorkerCall()
    {
        if (!WaitDone(std::chrono::seconds(1)))
            platform::ui::CloseModalWindows();
        WaitDone();
        thread_.join();
    }

    bool Done() const { return done_; }
    bool WaitDone(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        return WaitUntil([this] { return Done(); }, limit);
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// GBK bytes of a UTF-8 literal.
inline platform::text::Text Gbk(const char* utf8)
{
    return platform::text::Utf8ToGbk(utf8);
}

}  // namespace ui_test
