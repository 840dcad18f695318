#include "platform/ui/modal.h"

#include <QApplication>

#include "platform/sys/threads.h"
#include "platform/ui/window_thread.h"

namespace platform::ui {

int ExecModal(QDialog& dialog)
{
    InstallWindowShutdown();
    if (platform::sys::ShutdownBegun())
        return QDialog::Rejected;
    return dialog.exec();
}

QAction* ExecMenu(QMenu& menu, const QPoint& position)
{
    InstallWindowShutdown();
    if (platform::sys::ShutdownBegun())
        return nullptr;
    return menu.exec(position);
}

void CloseModalWindows()
{
    if (!OnWindowThread()) {
        QMetaObject::invokeMethod(qApp, &CloseModalWindows, Qt::QueuedConnection);
        return;
    }
    // Newest first, so a box opened over a dialog goes before the dialog.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!(*it)->isVisible())
            continue;
        if (auto* dialog = qobject_cast<QDialog*>(*it))
            dialog->reject();
        else if (auto* menu = qobject_cast<QMenu*>(*it))
            menu->close();
    }
}

}  // namespace platform::ui
