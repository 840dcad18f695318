// Modal dialogs and menus of the runtime (internal to the kit).
#pragma once

#include <QDialog>
#include <QMenu>
#include <QPoint>

namespace platform::ui {

// Registers the shutdown handling of the windows (once): calls waiting on the
// window thread are released and modal windows closed when shutdown begins.
void InstallWindowShutdown();

// Runs `dialog` modally on the window thread; gives its result, or
// QDialog::Rejected at once after shutdown has begun (shutdown also rejects a
// dialog that is open).
int ExecModal(QDialog& dialog);

// Pops `menu` up at `position` and waits; gives the chosen action or null.
QAction* ExecMenu(QMenu& menu, const QPoint& position);

// Rejects every open dialog and closes every open popup menu (posted to the
// window thread when called elsewhere).
void CloseModalWindows();

}  // namespace platform::ui
