// Dialogs, boxes and menus of the runtime (internal to the kit).
#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QMenu>
#include <QPoint>

namespace platform::ui {

// Registers the shutdown handling of the windows (once): calls waiting on the
// window thread are released and modal windows closed when shutdown begins.
void InstallWindowShutdown();

// Makes a dialog, on the window thread.
using DialogMaker = std::function<std::unique_ptr<QDialog>()>;
// Reads a closed dialog and its result code, on the window thread.
using DialogReader = std::function<void(QDialog& dialog, int result)>;

// Shows the dialog that `make` makes and waits until it is closed; then
// `read` reads it, while the caller still waits, and the dialog is destroyed.
// On the window thread the dialog is application-modal and runs an event loop
// of its own. From any other thread it is shown on the window thread without
// modality and without an event loop of its own, brought to the front, so
// every other window keeps taking input while the caller waits, and the
// dialogs of several callers can be open at once.
// False, with nothing read, when shutdown has begun (nothing is shown), when
// it begins before the dialog is closed (shutdown rejects every open dialog),
// or when the dialog is destroyed unanswered (with its owner window).
bool AwaitDialog(const DialogMaker& make, const DialogReader& read);

// Pops `menu` up at `position` and waits until it has closed.
void ExecMenu(QMenu& menu, const QPoint& position);

// Rejects every open dialog and closes every open popup menu (posted to the
// window thread when called elsewhere).
void CloseModalWindows();

}  // namespace platform::ui
