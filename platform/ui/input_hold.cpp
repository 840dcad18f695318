#include "platform/ui/input_hold.h"

#include <memory>
#include <optional>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QWindow>
// Qt's window-system event queue: holding input there, before Qt has turned
// it into events, keeps everything Qt works out from the input as it arrives
// (the window under the cursor, double clicks, focus, modality) as it would
// have been, and lets a close request through. Qt's own exclusion of user
// input from an event loop holds close requests too.
#include <qpa/qwindowsysteminterface_p.h>

#include "platform/sys/threads.h"
#include "platform/ui/form_window.h"
#include "platform/ui/window_ex.h"

namespace platform::ui {
namespace {

using Queue = QWindowSystemInterfacePrivate;
using QueuedEvent = QWindowSystemInterfacePrivate::WindowSystemEvent;

template <class Event>
std::unique_ptr<QueuedEvent> CopyAs(const QueuedEvent& event)
{
    return std::make_unique<Event>(static_cast<const Event&>(event));
}

// A copy of a queued input event; null for the kinds that only other systems
// make, which go through unheld.
std::unique_ptr<QueuedEvent> CopyOf(const QueuedEvent& event)
{
    switch (event.type) {
    case Queue::Close:
        return CopyAs<Queue::CloseEvent>(event);
    case Queue::Enter:
        return CopyAs<Queue::EnterEvent>(event);
    case Queue::Leave:
        return CopyAs<Queue::LeaveEvent>(event);
    case Queue::Mouse:
        return CopyAs<Queue::MouseEvent>(event);
    case Queue::Wheel:
        return CopyAs<Queue::WheelEvent>(event);
    case Queue::Key:
        return CopyAs<Queue::KeyEvent>(event);
    case Queue::Touch:
        return CopyAs<Queue::TouchEvent>(event);
    case Queue::Tablet:
        return CopyAs<Queue::TabletEvent>(event);
    case Queue::TabletEnterProximity:
        return CopyAs<Queue::TabletEnterProximityEvent>(event);
    case Queue::TabletLeaveProximity:
        return CopyAs<Queue::TabletLeaveProximityEvent>(event);
#ifndef QT_NO_CONTEXTMENU
    case Queue::ContextMenu:
        return CopyAs<Queue::ContextMenuEvent>(event);
#endif
#ifndef QT_NO_GESTURES
    case Queue::Gesture:
        return CopyAs<Queue::GestureEvent>(event);
#endif
    default:
        return nullptr;
    }
}

// The window that an input event of a kind that may be held is for (null
// when the window system named none); nothing for the kinds that only other
// systems make, which go through unheld.
std::optional<const QWindow*> TargetOf(const QueuedEvent& event)
{
    switch (event.type) {
    case Queue::Close:
        return static_cast<const Queue::CloseEvent&>(event).window.data();
    case Queue::Enter:
        return static_cast<const Queue::EnterEvent&>(event).enter.data();
    case Queue::Leave:
        return static_cast<const Queue::LeaveEvent&>(event).leave.data();
#ifndef QT_NO_CONTEXTMENU
    case Queue::ContextMenu:
        return static_cast<const Queue::ContextMenuEvent&>(event).window.data();
#endif
    case Queue::Mouse:
    case Queue::Wheel:
    case Queue::Key:
    case Queue::Touch:
    case Queue::Tablet:
    case Queue::TabletEnterProximity:
    case Queue::TabletLeaveProximity:
#ifndef QT_NO_GESTURES
    case Queue::Gesture:
#endif
        return static_cast<const Queue::UserEvent&>(event).window.data();
    default:
        return std::nullopt;
    }
}

// The form window whose window-system window is `window` or holds it.
const FormWindow* FormWindowOf(const QWindow* window)
{
    if (window == nullptr)
        return nullptr;
    while (window->parent() != nullptr)
        window = window->parent();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const auto* form = dynamic_cast<const FormWindow*>(widget);
        if (form != nullptr && form->windowHandle() == window)
            return form;
    }
    return nullptr;
}

// True for the user's close of a form window: the window system's close
// request, and a press on the close button that the kit draws on the
// frameless window.
bool ClosesFormWindow(const QueuedEvent& event, const FormWindow& form)
{
    if (event.type == Queue::Close)
        return true;
    if (event.type != Queue::Mouse)
        return false;
    const auto& mouse = static_cast<const Queue::MouseEvent&>(event);
    return mouse.buttonType == QEvent::MouseButtonPress && mouse.button == Qt::LeftButton &&
           mouse.window.data() == form.windowHandle() &&
           WindowEx::PressClosesWindow(form, mouse.localPos.toPoint());
}

// True for the input that waits during a hold: the input for a form window
// (or for no window named), but for the user's close of a form window. Input
// for any other window, a box or dialog shown for another thread that waits
// on its answer, is served at once.
bool Waits(const QueuedEvent& event)
{
    const std::optional<const QWindow*> target = TargetOf(event);
    if (!target)
        return false;
    if (*target == nullptr)
        return true;
    const FormWindow* form = FormWindowOf(*target);
    return form != nullptr && !ClosesFormWindow(event, *form);
}

// Sees every event that the window thread takes from the queue while a hold
// lives, and keeps a copy of the input that waits in place of handing it on.
class InputKeeper final : public QWindowSystemEventHandler {
public:
    bool sendEvent(QueuedEvent* event) override
    {
        if ((event->type & Queue::UserInputEvent) != 0 && Waits(*event)) {
            if (auto copy = CopyOf(*event)) {
                held_.push_back(std::move(copy));
                return false;
            }
        }
        return QWindowSystemEventHandler::sendEvent(event);
    }

    void Begin()
    {
        if (depth_++ == 0)
            Queue::installWindowSystemEventHandler(this);
    }

    // Puts what was held back at the head of the queue, in its order, once
    // the last hold ends.
    void End()
    {
        if (--depth_ > 0)
            return;
        Queue::removeWindowSystemEventhandler(this);
        std::vector<std::unique_ptr<QueuedEvent>> held;
        held.swap(held_);
        if (held.empty() || platform::sys::ShutdownBegun())
            return;
        for (auto event = held.rbegin(); event != held.rend(); ++event)
            Queue::windowSystemEventQueue.prepend(event->release());
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(qApp->thread()))
            dispatcher->wakeUp();
    }

private:
    int depth_ = 0;
    std::vector<std::unique_ptr<QueuedEvent>> held_;
};

InputKeeper& Keeper()
{
    static InputKeeper keeper;
    return keeper;
}

}  // namespace

UserInputHold::UserInputHold()
{
    Keeper().Begin();
}

UserInputHold::~UserInputHold()
{
    Keeper().End();
}

}  // namespace platform::ui
