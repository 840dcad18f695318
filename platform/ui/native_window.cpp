#include "platform/ui/native_window.h"

#include <QWidget>

namespace platform::ui {

bool MoveWindow(std::intptr_t window, int x, int y, int width, int height, bool repaint)
{
    QWidget* widget = window != 0 ? QWidget::find(static_cast<WId>(window)) : nullptr;
    if (widget == nullptr) {
        return false;
    }
    widget->setGeometry(x, y, width, height);
    if (repaint) {
        widget->repaint();
    }
    return true;
}

}  // namespace platform::ui
