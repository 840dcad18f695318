#include "platform/ui/editbox_ex.h"

#include <QKeyEvent>

#include "platform/ui/form_window.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_thread.h"

namespace platform::ui {

EditboxEx::EditboxEx(QWidget* parent, int x, int y, int width, int height,
                     const text::Text& content, bool multiLine)
    : QPlainTextEdit(parent), multiLine_(multiLine)
{
    setObjectName(QStringLiteral("EditboxEx"));
    setTabChangesFocus(true);
    if (multiLine_) {
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAnywhere);
    } else {
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    PlaceControl(*this, x, y, width, height);
    Content(content);
}

text::Text EditboxEx::Content() const
{
    return CallOnWindowThread(
        [this] {
            // What the program wrote reads back byte for byte (line ends and
            // bytes that have no Unicode form included) until the user edits.
            const QString shown = toPlainText();
            return shown == ToQString(written_).replace(QLatin1Char('\r'), QString()) ? written_
                                                                                       : FromQString(shown);
        },
        text::Text{});
}

void EditboxEx::Content(const text::Text& content)
{
    RunOnWindowThread([&] {
        written_ = content;
        setPlainText(ToQString(content).replace(QLatin1Char('\r'), QString()));
    });
}

void EditboxEx::keyPressEvent(QKeyEvent* event)
{
    if (!multiLine_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

}  // namespace platform::ui
