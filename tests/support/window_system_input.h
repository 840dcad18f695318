// Input that arrives as a user's does: queued by the window system and taken
// by the window thread, in order, when it serves its events. Input given to a
// widget directly (QTest's clicks) is handled at once and so passes whatever
// would hold a user's input back; this does not.
#pragma once

#include <QPoint>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace lyrafen_test {

class WindowSystemInput {
public:
    // Input to the top-level window that holds the widgets pointed at.
    explicit WindowSystemInput(QWidget& window) : window_(window) {}

    void Click(const QWidget& widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        Press(widget, at, button, NextGesture());
    }

    void DoubleClick(const QWidget& widget, QPoint at)
    {
        const unsigned long time = NextGesture();
        Press(widget, at, Qt::LeftButton, time);
        Press(widget, at, Qt::LeftButton, time + 50);
    }

    // A key pressed and released, to the window that has the focus: an open
    // menu takes it.
    void Key(Qt::Key key)
    {
        const unsigned long time = NextGesture();
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                Handle(), time, type, key, Qt::NoModifier);
    }

    // The window's close button.
    void Close() { QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(Handle()); }

private:
    QWindow* Handle() const { return window_.windowHandle(); }

    // Gestures lie a second apart, so no two clicks make a double click.
    unsigned long NextGesture() { return time_ += 1000; }

    void Press(const QWidget& widget, QPoint at, Qt::MouseButton button, unsigned long time)
    {
        const QPointF local = widget.mapTo(&window_, at);
        const QPointF global = window_.mapToGlobal(local.toPoint());
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            Handle(), time, local, global, button, button, QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            Handle(), time + 10, local, global, Qt::NoButton, button, QEvent::MouseButtonRelease);
    }

    QWidget& window_;
    inline static unsigned long time_ = 1000000;
};

}  // namespace lyrafen_test
