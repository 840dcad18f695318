#include "platform/ui/skin.h"

#include <QPainter>
#include <QPalette>
#include <QPainterPath>
#include <QWidget>

namespace platform::ui {

const QString& KitStyleSheet()
{
    static const QString sheet = QStringLiteral(R"(
QWidget { color: #dcdcdc; font-size: 9pt; }
QListWidget, QTreeWidget, QPlainTextEdit {
    background: #262a32; border: 1px solid #3a404a; border-radius: 3px;
    selection-background-color: #1f6e55; selection-color: #ffffff; outline: 0;
}
QListWidget::item { padding: 3px 4px; }
QListWidget::item:hover, QTreeWidget::item:hover { background: #2f343d; }
QListWidget::item:selected, QTreeWidget::item:selected { background: #1f6e55; color: #ffffff; }
QTreeWidget::item { padding: 2px 0px; }
QHeaderView::section {
    background: #1d2026; color: #8a929e; border: none; border-bottom: 1px solid #3a404a;
    padding: 3px 6px;
}
QPlainTextEdit:focus { border: 1px solid #2ec48f; }
QPushButton {
    background: #2f343d; border: 1px solid #3a404a; border-radius: 3px; padding: 2px 8px;
}
QPushButton:hover { background: #363c47; border-color: #2ec48f; }
QPushButton:pressed { background: #1f6e55; }
QPushButton:focus { border-color: #2ec48f; }
QScrollBar:vertical { background: #1d2026; width: 8px; margin: 0; }
QScrollBar::handle:vertical { background: #3a404a; border-radius: 4px; min-height: 20px; }
QScrollBar::handle:vertical:hover { background: #2ec48f; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QScrollBar:horizontal { background: #1d2026; height: 8px; margin: 0; }
QScrollBar::handle:horizontal { background: #3a404a; border-radius: 4px; min-width: 20px; }
QMenu { background: #262a32; border: 1px solid #3a404a; padding: 3px; }
QMenu::item { padding: 4px 18px; }
QMenu::item:selected { background: #1f6e55; color: #ffffff; }
QMenu::separator { height: 1px; background: #3a404a; margin: 3px 6px; }
QDialog { background: #1d2026; }
)");
    return sheet;
}

namespace {

QPalette KitPalette()
{
    QPalette palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor& text = disabled ? skin::DisabledText : skin::Text;
        palette.setColor(group, QPalette::Window, skin::Background);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, skin::Panel);
        palette.setColor(group, QPalette::AlternateBase, QColor(0x2b, 0x30, 0x39));
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::PlaceholderText, skin::DisabledText);
        palette.setColor(group, QPalette::Button, skin::Button);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, skin::SelectedText);
        palette.setColor(group, QPalette::Highlight, disabled ? skin::Border : skin::AccentDim);
        palette.setColor(group, QPalette::HighlightedText, disabled ? skin::Text : skin::SelectedText);
        palette.setColor(group, QPalette::ToolTipBase, skin::Panel);
        palette.setColor(group, QPalette::ToolTipText, skin::Text);
        palette.setColor(group, QPalette::Link, skin::Accent);
        palette.setColor(group, QPalette::LinkVisited, skin::Accent);
        palette.setColor(group, QPalette::Light, QColor(0x4a, 0x51, 0x5d));
        palette.setColor(group, QPalette::Midlight, skin::Border);
        palette.setColor(group, QPalette::Mid, QColor(0x2a, 0x2e, 0x36));
        palette.setColor(group, QPalette::Dark, QColor(0x15, 0x17, 0x1b));
        palette.setColor(group, QPalette::Shadow, QColor(0x0b, 0x0c, 0x0e));
    }
    return palette;
}

}  // namespace

void ApplyKitPalette(QWidget& window)
{
    const QPalette palette = KitPalette();
    window.setPalette(palette);
    for (QWidget* part : window.findChildren<QWidget*>())
        part->setPalette(palette);
}

const QString& DialogStyleSheet()
{
    static const QString sheet = KitStyleSheet() + QStringLiteral(R"(
QWidget:disabled { color: #a0a6b0; }
QLineEdit, QComboBox, QAbstractItemView {
    selection-background-color: #1f6e55; selection-color: #ffffff;
}
QLineEdit { background: #262a32; }
QComboBox { background: #2f343d; }
QAbstractItemView { background: #262a32; alternate-background-color: #2b3039; outline: 0; }
QToolButton { background: #2f343d; border: 1px solid #3a404a; border-radius: 3px; padding: 2px; }
QToolButton:hover { border-color: #2ec48f; }
QToolButton:checked, QToolButton:pressed { background: #1f6e55; }
QPushButton:disabled { background: #262a32; }
)");
    return sheet;
}

QColor FromColorRef(std::uint32_t color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

namespace {

void PaintCross(QPainter& painter, const QRectF& box)
{
    const QRectF glyph = box.adjusted(box.width() * 0.32, box.height() * 0.32,
                                      -box.width() * 0.32, -box.height() * 0.32);
    painter.drawLine(glyph.topLeft(), glyph.bottomRight());
    painter.drawLine(glyph.topRight(), glyph.bottomLeft());
}

void PaintDash(QPainter& painter, const QRectF& box)
{
    const qreal y = box.center().y() + 0.5;
    painter.drawLine(QPointF(box.left() + box.width() * 0.32, y),
                     QPointF(box.right() - box.width() * 0.32, y));
}

}  // namespace

void PaintTitleBar(QPainter& painter, const QRectF& bar, const QString& title,
                   const QRectF& closeButton, const QRectF* minimizeButton)
{
    // The caller's pen, brush and font are its own again afterwards.
    painter.save();
    painter.fillRect(bar, skin::TitleBar);
    painter.setPen(QPen(skin::Accent, 2));
    painter.drawLine(QPointF(bar.left(), bar.bottom()), QPointF(bar.right(), bar.bottom()));

    // A small round mark before the title, the player's emblem.
    const qreal mark = bar.height() * 0.36;
    const QRectF markRect(bar.left() + 10, bar.center().y() - mark / 2, mark, mark);
    painter.setPen(Qt::NoPen);
    painter.setBrush(skin::Accent);
    painter.drawEllipse(markRect);
    painter.setBrush(skin::TitleBar);
    painter.drawEllipse(markRect.adjusted(mark * 0.3, mark * 0.3, -mark * 0.3, -mark * 0.3));

    painter.setPen(skin::Text);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    const QRectF textRect(markRect.right() + 8, bar.top(),
                          closeButton.left() - markRect.right() - 16, bar.height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(title, Qt::ElideRight,
                                                      static_cast<int>(textRect.width())));

    painter.setPen(QPen(skin::DimText, 1.6, Qt::SolidLine, Qt::RoundCap));
    PaintCross(painter, closeButton);
    if (minimizeButton != nullptr)
        PaintDash(painter, *minimizeButton);
    painter.restore();
}

}  // namespace platform::ui
