// The kit's look: a compact dark skin (internal to the kit).
#pragma once

#include <cstdint>

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace platform::ui {

namespace skin {
inline const QColor Background{0x1d, 0x20, 0x26};
inline const QColor Panel{0x26, 0x2a, 0x32};
inline const QColor Border{0x3a, 0x40, 0x4a};
inline const QColor TitleBar{0x16, 0x18, 0x1d};
inline const QColor Text{0xdc, 0xdc, 0xdc};
inline const QColor DimText{0x8a, 0x92, 0x9e};
inline const QColor Accent{0x2e, 0xc4, 0x8f};
inline const QColor AccentDim{0x1f, 0x6e, 0x55};
inline const QColor Alert{0xe0, 0x55, 0x55};
inline const QColor Button{0x2f, 0x34, 0x3d};
inline const QColor DisabledText{0xa0, 0xa6, 0xb0};
inline const QColor SelectedText{0xff, 0xff, 0xff};
}  // namespace skin

// The style sheet of the kit's controls, set on every form window and kit box.
const QString& KitStyleSheet();

// The skin for windows made of Qt's own widgets (the file dialog and the
// boxes it opens): the kit's style sheet with rules for those widgets, and a
// palette with every role of every state in the kit's colours, given to the
// window and every widget in it (a widget under a style sheet takes no
// palette from its parent). Each text colour stands out from its background
// by a contrast ratio of at least 4.5.
const QString& DialogStyleSheet();
void ApplyKitPalette(QWidget& window);

// A COLORREF (0x00BBGGRR) as a colour.
QColor FromColorRef(std::uint32_t color);

// Draws the title bar `bar` with an emblem and `title`, a cross in
// `closeButton` and, when given, a dash in `minimizeButton`. The painter's
// state is left as it was found.
void PaintTitleBar(QPainter& painter, const QRectF& bar, const QString& title,
                   const QRectF& closeButton, const QRectF* minimizeButton);

}  // namespace platform::ui
