#include "platform/ui/button_ex.h"

#include "platform/ui/form_window.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_thread.h"

namespace platform::ui {

ButtonEx::ButtonEx(QWidget* parent, int x, int y, int width, int height, const text::Text& caption)
    : QPushButton(ToQString(caption), parent)
{
    setObjectName(QStringLiteral("ButtonEx"));
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    PlaceControl(*this, x, y, width, height);
    connect(this, &QPushButton::clicked, this, [this] { RaiseEvent(ClickEvent); });
}

text::Text ButtonEx::Caption() const
{
    return CallOnWindowThread([this] { return FromQString(text()); }, text::Text{});
}

void ButtonEx::Caption(const text::Text& caption)
{
    RunOnWindowThread([&] { setText(ToQString(caption)); });
}

}  // namespace platform::ui
