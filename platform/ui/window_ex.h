// WindowEx: the skinned frame of a form window. Placed anywhere in the form,
// it turns the window frameless, covers the whole window beneath the other
// controls and draws the background and a title bar with the window's title,
// a minimise and a close button; dragging the title bar moves the window.
#pragma once

#include <QPoint>
#include <QWidget>

namespace platform::ui {

class WindowEx : public QWidget {
public:
    // The title bar's height; the forms place their controls below it.
    static constexpr int TitleBarHeight = 34;

    // x, y, width and height are the form's; the frame always spans the window.
    WindowEx(QWidget* parent, int x, int y, int width, int height);

    // True when a left-button press at `at` (in the coordinates of the
    // top-level `window`) reaches the close button that a WindowEx draws
    // there, which closes the window.
    static bool PressClosesWindow(const QWidget& window, QPoint at);

    // Where the close button is drawn, in the frame's (the window's)
    // coordinates.
    QRect CloseButtonRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect MinimizeButtonRect() const;

    QPoint dragOffset_;
    bool dragging_ = false;
};

}  // namespace platform::ui
