#include "platform/ui/input_hold.h"

#include <memory>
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

bool ClosesAFormWindow(const QueuedEvent& event)
{
    if (event.type != Queue::Close)
        return false;
    const QWindow* window = static_cast<const Queue::CloseEvent&>(event).window.data();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (dynamic_cast<FormWindow*>(widget) != nullptr && widget->windowHandle() == window)
            return window != nullptr;
    }
    return false;
}

// Sees every event that the window thread takes from the queue while a hold
// lives, and keeps a copy of the input in place of handing it on.
class InputKeeper final : public QWindowSystemEventHandler {
public:
    bool sendEvent(QueuedEvent* event) override
    {
        if ((event->type & Queue::UserInputEvent) != 0 && !ClosesAFormWindow(*event)) {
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
