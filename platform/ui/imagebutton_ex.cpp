#include "platform/ui/imagebutton_ex.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "platform/ui/form_window.h"
#include "platform/ui/skin.h"
#include "platform/ui/window_thread.h"

namespace platform::ui {
namespace {

void PaintPlay(QPainter& painter, const QRectF& box)
{
    QPainterPath triangle;
    triangle.moveTo(box.left() + box.width() * 0.36, box.top() + box.height() * 0.28);
    triangle.lineTo(box.left() + box.width() * 0.74, box.center().y());
    triangle.lineTo(box.left() + box.width() * 0.36, box.bottom() - box.height() * 0.28);
    triangle.closeSubpath();
    painter.drawPath(triangle);
}

void PaintPause(QPainter& painter, const QRectF& box)
{
    const qreal barWidth = box.width() * 0.13;
    const qreal top = box.top() + box.height() * 0.3;
    const qreal barHeight = box.height() * 0.4;
    painter.drawRect(QRectF(box.center().x() - barWidth * 1.5, top, barWidth, barHeight));
    painter.drawRect(QRectF(box.center().x() + barWidth * 0.5, top, barWidth, barHeight));
}

void PaintSpeaker(QPainter& painter, const QRectF& box, bool muted)
{
    const qreal w = box.width();
    const qreal h = box.height();
    QPainterPath speaker;
    speaker.moveTo(box.left() + w * 0.08, box.top() + h * 0.36);
    speaker.lineTo(box.left() + w * 0.28, box.top() + h * 0.36);
    speaker.lineTo(box.left() + w * 0.52, box.top() + h * 0.12);
    speaker.lineTo(box.left() + w * 0.52, box.bottom() - h * 0.12);
    speaker.lineTo(box.left() + w * 0.28, box.bottom() - h * 0.36);
    speaker.lineTo(box.left() + w * 0.08, box.bottom() - h * 0.36);
    speaker.closeSubpath();
    painter.drawPath(speaker);

    const QColor ink = painter.brush().color();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(muted ? skin::Alert : ink, std::max(1.0, w / 14.0), Qt::SolidLine, Qt::RoundCap));
    if (muted) {
        painter.drawLine(QPointF(box.left() + w * 0.64, box.top() + h * 0.34),
                         QPointF(box.left() + w * 0.92, box.bottom() - h * 0.34));
        painter.drawLine(QPointF(box.left() + w * 0.92, box.top() + h * 0.34),
                         QPointF(box.left() + w * 0.64, box.bottom() - h * 0.34));
        return;
    }
    for (const qreal reach : {0.22, 0.38}) {
        const QRectF arc(box.left() + w * 0.52 - w * reach, box.center().y() - h * reach, 2 * w * reach,
                         2 * h * reach);
        painter.drawArc(arc, -45 * 16, 90 * 16);
    }
}

}  // namespace

ImagebuttonEx::ImagebuttonEx(QWidget* parent, int x, int y, int width, int height, ButtonGlyph glyph)
    : QWidget(parent), glyph_(glyph)
{
    setObjectName(QStringLiteral("ImagebuttonEx"));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    PlaceControl(*this, x, y, width, height);
}

std::int32_t ImagebuttonEx::Checked() const
{
    return CallOnWindowThread([this] { return checked_; }, 0);
}

void ImagebuttonEx::Checked(std::int32_t value)
{
    RunOnWindowThread([&] {
        checked_ = value;
        update();
    });
}

void ImagebuttonEx::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor ink = hovered_ || hasFocus() ? skin::Accent : skin::Text;
    if (glyph_ == ButtonGlyph::PlayPause) {
        painter.setPen(QPen(hovered_ ? skin::Accent : skin::Border, 1.5));
        painter.setBrush(skin::Panel);
        painter.drawEllipse(box.adjusted(1, 1, -1, -1));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        if (checked_ == 0)
            PaintPlay(painter, box);
        else
            PaintPause(painter, box);
        return;
    }
    painter.setPen(ink);
    painter.setBrush(ink);
    PaintSpeaker(painter, box, checked_ != 0);
}

void ImagebuttonEx::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    RaiseEvent(PressEvent, at.x(), at.y());
}

void ImagebuttonEx::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        RaiseEvent(PressEvent, width() / 2, height() / 2);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ImagebuttonEx::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void ImagebuttonEx::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

}  // namespace platform::ui
