// ImagebuttonEx: a picture button with a toggle state. Its pictures are drawn
// by the kit from the button's glyph; the picture shown follows Checked, which
// changes only when the program writes it. Event 4 (PressEvent) is raised when
// the user presses the button with the left mouse button (arguments: the x and
// y of the press) or with Space.
#pragma once

#include <cstdint>

#include <QWidget>

#include "platform/ui/event_source.h"

namespace platform::ui {

enum class ButtonGlyph {
    PlayPause,  // Checked 0: a play triangle; otherwise pause bars
    Sound,      // Checked 0: a speaker with sound waves; otherwise a muted speaker
};

class ImagebuttonEx : public QWidget, public EventSource {
public:
    static constexpr int PressEvent = 4;

    ImagebuttonEx(QWidget* parent, int x, int y, int width, int height, ButtonGlyph glyph);

    std::int32_t Checked() const;
    void Checked(std::int32_t value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ButtonGlyph glyph_;
    std::int32_t checked_ = 0;
    bool hovered_ = false;
};

}  // namespace platform::ui
