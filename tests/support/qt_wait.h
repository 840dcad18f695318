// Waiting on the window thread and finding the dialog to answer, for tests
// that drive the programs' windows.
#pragma once

#include <chrono>
#include <functional>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTest>

#include "platform/sys/threads.h"

namespace lyrafen_test {

// Serves the window thread's events until `condition` holds; false when it
// did not within `limit`. Use as ASSERT_TRUE(WaitUntil(...)).
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    return QTest::qWaitFor(condition, static_cast<int>(limit.count()));
}

// Waits until every worker thread has ended.
inline bool WaitForWorkers(std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    return WaitUntil([] { return platform::sys::RunningThreadCount() == 0; }, limit);
}

// The box or dialog a user would answer next: the modal one, else an open
// dialog (one shown for a worker is not modal and leaves the window usable).
inline QWidget* OpenDialog()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && qobject_cast<QDialog*>(window) != nullptr) {
            return window;
        }
    }
    return nullptr;
}

// The save dialog's question before it replaces the file `fileName`, in the
// language of Qt's translation.
inline QString ReplaceQuestion(const QString& fileName)
{
    return QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(fileName);
}

}  // namespace lyrafen_test
