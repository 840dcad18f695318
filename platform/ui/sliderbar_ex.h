// SliderbarEx: a horizontal slider over a range, with a second mark drawn
// beside the knob. Event 0 (ChangeEvent) is raised only when the user moves
// the knob (a click or drag with the left button, or the arrow, page, Home and
// End keys); the program's own writes never raise it.
#pragma once

#include <cstdint>

#include <QWidget>

#include "platform/ui/event_source.h"

namespace platform::ui {

class SliderbarEx : public QWidget, public EventSource {
public:
    static constexpr int ChangeEvent = 0;

    SliderbarEx(QWidget* parent, int x, int y, int width, int height);

    // The range; the positions are kept inside it. Starts as 0 to 100.
    void Range(std::int32_t minimum, std::int32_t maximum);
    std::int32_t Minimum() const;
    std::int32_t Maximum() const;

    // The knob's position; a written value is brought into the range.
    std::int32_t Position() const;
    void Position(std::int32_t value);
    // The second mark (for instance the part already played or buffered).
    std::int32_t SecondPosition() const;
    void SecondPosition(std::int32_t value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::int32_t Read(const std::int32_t& field) const;
    // Writes a position, brought into the range, on the window thread.
    void Store(std::int32_t& field, std::int32_t value);
    std::int32_t ValueAt(int x) const;
    int XOf(std::int32_t value) const;
    void MoveByUser(std::int64_t value);

    std::int32_t minimum_ = 0;
    std::int32_t maximum_ = 100;
    std::int32_t position_ = 0;
    std::int32_t secondPosition_ = 0;
    bool dragging_ = false;
};

}  // namespace platform::ui
