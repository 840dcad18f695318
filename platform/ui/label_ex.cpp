#include "platform/ui/label_ex.h"

#include <QPainter>

#include "platform/ui/form_window.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/skin.h"
#include "platform/ui/window_thread.h"

namespace platform::ui {

LabelEx::LabelEx(QWidget* parent, int x, int y, int width, int height, const text::Text& caption)
    : QWidget(parent), caption_(caption)
{
    setObjectName(QStringLiteral("LabelEx"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    PlaceControl(*this, x, y, width, height);
}

text::Text LabelEx::Caption() const
{
    return CallOnWindowThread([this] { return caption_; }, text::Text{});
}

void LabelEx::Caption(const text::Text& caption)
{
    RunOnWindowThread([&] {
        caption_ = caption;
        update();
    });
}

ColorRef LabelEx::TextColor() const
{
    return CallOnWindowThread([this] { return textColor_; }, ColorRef{0});
}

void LabelEx::TextColor(ColorRef color)
{
    RunOnWindowThread([&] {
        textColor_ = color;
        update();
    });
}

void LabelEx::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setPen(FromColorRef(textColor_));
    const QString shown = ToQString(caption_);
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(shown, Qt::ElideRight, width()));
}

}  // namespace platform::ui
