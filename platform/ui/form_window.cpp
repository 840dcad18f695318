#include "platform/ui/form_window.h"

#include <QCloseEvent>

#include "platform/ui/qt_text.h"
#include "platform/ui/runtime_state.h"
#include "platform/ui/skin.h"
#include "platform/ui/window_thread.h"

namespace platform::ui {

FormWindow::FormWindow(const text::Text& title, int x, int y, int width, int height)
{
    setWindowTitle(ToQString(title));
    setGeometry(x, y, width, height);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(KitStyleSheet());
    QPalette colours = palette();
    colours.setColor(QPalette::Window, skin::Background);
    colours.setColor(QPalette::WindowText, skin::Text);
    setPalette(colours);
    setAutoFillBackground(true);
}

FormWindow::~FormWindow() = default;

text::Text FormWindow::Title() const
{
    return CallOnWindowThread([this] { return FromQString(windowTitle()); }, text::Text{});
}

void FormWindow::RaiseCreated()
{
    RaiseEvent(CreatedEvent);
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        FormWindowClosing(*this);
}

void PlaceControl(QWidget& control, int x, int y, int width, int height)
{
    control.setGeometry(x, y, width, height);
    control.show();
}

}  // namespace platform::ui
