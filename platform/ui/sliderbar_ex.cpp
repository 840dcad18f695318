#include "platform/ui/sliderbar_ex.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/form_window.h"
#include "platform/ui/skin.h"
#include "platform/ui/window_thread.h"

namespace platform::ui {
namespace {

constexpr int KnobRadius = 5;
constexpr int PageSteps = 10;  // a page key moves a tenth of the range

}  // namespace

SliderbarEx::SliderbarEx(QWidget* parent, int x, int y, int width, int height) : QWidget(parent)
{
    setObjectName(QStringLiteral("SliderbarEx"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    PlaceControl(*this, x, y, width, height);
}

void SliderbarEx::Range(std::int32_t minimum, std::int32_t maximum)
{
    RunOnWindowThread([&] {
        minimum_ = std::min(minimum, maximum);
        maximum_ = std::max(minimum, maximum);
        position_ = std::clamp(position_, minimum_, maximum_);
        secondPosition_ = std::clamp(secondPosition_, minimum_, maximum_);
        update();
    });
}

std::int32_t SliderbarEx::Minimum() const
{
    return Read(minimum_);
}

std::int32_t SliderbarEx::Maximum() const
{
    return Read(maximum_);
}

std::int32_t SliderbarEx::Position() const
{
    return Read(position_);
}

void SliderbarEx::Position(std::int32_t value)
{
    Store(position_, value);
}

std::int32_t SliderbarEx::SecondPosition() const
{
    return Read(secondPosition_);
}

void SliderbarEx::SecondPosition(std::int32_t value)
{
    Store(secondPosition_, value);
}

std::int32_t SliderbarEx::Read(const std::int32_t& field) const
{
    return CallOnWindowThread([&] { return field; }, 0);
}

void SliderbarEx::Store(std::int32_t& field, std::int32_t value)
{
    RunOnWindowThread([&] {
        field = std::clamp(value, minimum_, maximum_);
        update();
    });
}

// The track runs between the knob's centre at either end.
std::int32_t SliderbarEx::ValueAt(int x) const
{
    const int track = std::max(width() - 2 * KnobRadius, 1);
    const double ratio = std::clamp(double(x - KnobRadius) / track, 0.0, 1.0);
    return minimum_ + static_cast<std::int32_t>(std::lround(ratio * (double(maximum_) - minimum_)));
}

int SliderbarEx::XOf(std::int32_t value) const
{
    const double span = double(maximum_) - minimum_;
    const double ratio = span <= 0 ? 0.0 : (double(value) - minimum_) / span;
    return KnobRadius + static_cast<int>(std::lround(ratio * std::max(width() - 2 * KnobRadius, 0)));
}

void SliderbarEx::MoveByUser(std::int64_t value)
{
    const auto inRange = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, minimum_, maximum_));
    if (inRange == position_)
        return;
    position_ = inRange;
    update();
    RaiseEvent(ChangeEvent);
}

void SliderbarEx::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal centreY = height() / 2.0;
    const qreal groove = std::max(2.0, std::min(4.0, height() / 3.0));
    const QRectF track(KnobRadius, centreY - groove / 2, std::max(width() - 2 * KnobRadius, 0), groove);
    painter.setPen(Qt::NoPen);
    painter.setBrush(skin::Border);
    painter.drawRoundedRect(track, groove / 2, groove / 2);

    // The second mark: the track filled up to it, dimmer than the knob's part.
    const qreal second = XOf(secondPosition_);
    painter.setBrush(skin::AccentDim);
    painter.drawRoundedRect(QRectF(track.left(), track.top(), second - track.left(), groove), groove / 2,
                            groove / 2);
    painter.setPen(QPen(skin::Accent, 1.5));
    painter.drawLine(QPointF(second, centreY - groove), QPointF(second, centreY + groove));

    const qreal knobX = XOf(position_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(skin::Accent);
    painter.drawRoundedRect(QRectF(track.left(), track.top(), knobX - track.left(), groove), groove / 2,
                            groove / 2);
    const qreal radius = std::min<qreal>(KnobRadius, height() / 2.0);
    painter.setBrush(hasFocus() || dragging_ ? skin::Text : skin::Accent);
    painter.drawEllipse(QPointF(knobX, centreY), radius, radius);
}

void SliderbarEx::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    MoveByUser(ValueAt(event->position().toPoint().x()));
    event->accept();
}

void SliderbarEx::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        MoveByUser(ValueAt(event->position().toPoint().x()));
}

void SliderbarEx::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        update();
    }
}

void SliderbarEx::keyPressEvent(QKeyEvent* event)
{
    const std::int64_t page = std::max<std::int64_t>((std::int64_t{maximum_} - minimum_) / PageSteps, 1);
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: MoveByUser(std::int64_t{position_} - 1); break;
    case Qt::Key_Right:
    case Qt::Key_Up: MoveByUser(std::int64_t{position_} + 1); break;
    case Qt::Key_PageDown: MoveByUser(std::int64_t{position_} - page); break;
    case Qt::Key_PageUp: MoveByUser(std::int64_t{position_} + page); break;
    case Qt::Key_Home: MoveByUser(minimum_); break;
    case Qt::Key_End: MoveByUser(maximum_); break;
    default: QWidget::keyPressEvent(event); return;
    }
}

}  // namespace platform::ui
