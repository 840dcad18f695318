#include "platform/ui/window_ex.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/skin.h"

namespace platform::ui {

namespace {
constexpr int ButtonSize = 22;
constexpr int ButtonMargin = 6;
}  // namespace

WindowEx::WindowEx(QWidget* parent, int /*x*/, int /*y*/, int /*width*/, int /*height*/)
    : QWidget(parent)
{
    QWidget* window = parent->window();
    if (window->testAttribute(Qt::WA_WState_Created)) {
        // Qt makes the native window anew with the flag and hides it meanwhile.
        const bool shown = window->isVisible();
        window->setWindowFlag(Qt::FramelessWindowHint, true);
        if (shown)
            window->show();
    } else {
        // The native window is made frameless when it is made, at the first
        // show; setting the flag through Qt would re-parent the form first.
        window->overrideWindowFlags(window->windowFlags() | Qt::FramelessWindowHint);
    }
    setGeometry(window->rect());
    lower();
    window->installEventFilter(this);
    setMouseTracking(true);
}

bool WindowEx::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window() && (event->type() == QEvent::Resize || event->type() == QEvent::WindowTitleChange)) {
        setGeometry(window()->rect());
        lower();
        update();
    }
    return QWidget::eventFilter(watched, event);
}

bool WindowEx::PressClosesWindow(const QWidget& window, QPoint at)
{
    const auto* frame = dynamic_cast<const WindowEx*>(window.childAt(at));
    return frame != nullptr && frame->CloseButtonRect().contains(frame->mapFrom(&window, at));
}

QRect WindowEx::CloseButtonRect() const
{
    return QRect(width() - ButtonMargin - ButtonSize, (TitleBarHeight - ButtonSize) / 2, ButtonSize,
                 ButtonSize);
}

QRect WindowEx::MinimizeButtonRect() const
{
    return CloseButtonRect().translated(-ButtonSize - 2, 0);
}

void WindowEx::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), skin::Background);
    const QRectF closeButton = CloseButtonRect();
    const QRectF minimizeButton = MinimizeButtonRect();
    PaintTitleBar(painter, QRectF(0, 0, width(), TitleBarHeight), window()->windowTitle(),
                  closeButton, &minimizeButton);
    painter.setPen(skin::Border);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void WindowEx::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || event->position().y() >= TitleBarHeight) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    if (CloseButtonRect().contains(at)) {
        window()->close();
    } else if (MinimizeButtonRect().contains(at)) {
        window()->showMinimized();
    } else {
        dragging_ = true;
        dragOffset_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
    }
    event->accept();
}

void WindowEx::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_)
        window()->move(event->globalPosition().toPoint() - dragOffset_);
    QWidget::mouseMoveEvent(event);
}

void WindowEx::mouseReleaseEvent(QMouseEvent* event)
{
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

}  // namespace platform::ui
