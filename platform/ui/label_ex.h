// LabelEx: one line of text in a colour given as a COLORREF (0x00BBGGRR).
#pragma once

#include <cstdint>

#include <QWidget>

#include "platform/text/text.h"

namespace platform::ui {

using ColorRef = std::uint32_t;

class LabelEx : public QWidget {
public:
    // The kit's default text colour: light grey.
    static constexpr ColorRef DefaultTextColor = 0x00DCDCDC;

    LabelEx(QWidget* parent, int x, int y, int width, int height, const text::Text& caption = {});

    text::Text Caption() const;
    void Caption(const text::Text& caption);

    ColorRef TextColor() const;
    void TextColor(ColorRef color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    text::Text caption_;
    ColorRef textColor_ = DefaultTextColor;
};

}  // namespace platform::ui
