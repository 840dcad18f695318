// ButtonEx: a push button with a caption. Its one event, 0 (ClickEvent), is
// raised when the user clicks it (or presses Space or Enter on it); no
// arguments.
#pragma once

#include <QPushButton>

#include "platform/text/text.h"
#include "platform/ui/event_source.h"

namespace platform::ui {

class ButtonEx : public QPushButton, public EventSource {
public:
    static constexpr int ClickEvent = 0;

    ButtonEx(QWidget* parent, int x, int y, int width, int height, const text::Text& caption);

    text::Text Caption() const;
    void Caption(const text::Text& caption);
};

}  // namespace platform::ui
