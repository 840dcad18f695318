#include "platform/ui/modal.h"

#include <QApplication>
#include <QPointer>

#include "platform/sys/threads.h"
#include "platform/ui/window_thread.h"

namespace platform::ui {
namespace {

// The window thread's own dialog: modal, in a nested event loop.
bool AwaitModalDialog(const DialogMaker& make, const DialogReader& read)
{
    InstallWindowShutdown();
    if (platform::sys::ShutdownBegun())
        return false;
    std::unique_ptr<QDialog> dialog = make();
    // An owner window destroyed meanwhile takes its dialog along.
    const QPointer<QDialog> alive(dialog.get());
    dialog->setWindowModality(Qt::ApplicationModal);
    const int result = dialog->exec();
    if (alive.isNull()) {
        static_cast<void>(dialog.release());
        return false;
    }
    if (platform::sys::ShutdownBegun())
        return false;
    read(*dialog, result);
    return true;
}

// A worker's dialog: shown without modality while the worker waits for the
// reply that its closing sends.
bool AwaitWorkersDialog(const DialogMaker& make, const DialogReader& read)
{
    return AwaitWindowReply([&](const WindowReply& reply) {
        if (platform::sys::ShutdownBegun())
            return;
        QDialog* dialog = make().release();
        dialog->setWindowModality(Qt::NonModal);
        // The connection keeps the reply; destroyed with the dialog, it
        // releases the worker if still unsent.
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, reply, &read](int result) {
            reply.Send([&] { read(*dialog, result); });
            dialog->deleteLater();
        });
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    });
}

}  // namespace

bool AwaitDialog(const DialogMaker& make, const DialogReader& read)
{
    return OnWindowThread() ? AwaitModalDialog(make, read) : AwaitWorkersDialog(make, read);
}

void ExecMenu(QMenu& menu, const QPoint& position)
{
    InstallWindowShutdown();
    if (!platform::sys::ShutdownBegun())
        menu.exec(position);
}

void CloseModalWindows()
{
    if (!OnWindowThread()) {
        QMetaObject::invokeMethod(qApp, &CloseModalWindows, Qt::QueuedConnection);
        return;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else if (auto* menu = qobject_cast<QMenu*>(window))
            menu->close();
    }
}

}  // namespace platform::ui
