#include "platform/ui/editbox_ex.h"

#include <algorithm>
#include <vector>

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

#include "platform/ui/form_window.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_thread.h"

namespace platform::ui {
namespace {

// Qt lays a paragraph out whole, at about a microsecond a character, however
// little of it is in view. A multi-line box therefore holds a line longer
// than this as paragraphs of this length, each after the first marked as
// continuing the line, so that only the pieces in view are laid out; the box
// wraps anywhere, so a line that fits in a piece looks the same either way.
constexpr qsizetype PieceLength = 4096;
constexpr int ContinuesLine = 1;  // the user state of such a paragraph

// `text` with a line break after each full piece of a long line; `pieces`
// receives the numbers of the paragraphs that continue a line.
QString SplitLongLines(const QString& text, std::vector<int>& pieces)
{
    QString split;
    split.reserve(text.size() + text.size() / PieceLength);
    int paragraph = 0;
    for (qsizetype lineStart = 0;;) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        for (qsizetype at = lineStart;;) {
            qsizetype cut = std::min(lineEnd, at + PieceLength);
            if (cut < lineEnd && text.at(cut).isLowSurrogate())
                --cut;  // a character is never cut in two
            split += QStringView(text).mid(at, cut - at);
            if (cut == lineEnd)
                break;
            split += QLatin1Char('\n');
            pieces.push_back(++paragraph);
            at = cut;
        }
        if (lineEnd == text.size())
            return split;
        split += QLatin1Char('\n');
        ++paragraph;
        lineStart = lineEnd + 1;
    }
}

}  // namespace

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
    // What the program wrote reads back byte for byte (line ends and bytes
    // that have no Unicode form included) until the user edits.
    return CallOnWindowThread(
        [this] {
            if (!document()->isModified())
                return written_;
            const QString shown = TextBetween(0, document()->characterCount() - 1);
            return shown == ToQString(written_).remove(QLatin1Char('\r')) ? written_ : FromQString(shown);
        },
        text::Text{});
}

void EditboxEx::Content(const text::Text& content)
{
    RunOnWindowThread([&] {
        written_ = content;
        const QString shown = ToQString(content).remove(QLatin1Char('\r'));
        std::vector<int> pieces;
        setPlainText(multiLine_ ? SplitLongLines(shown, pieces) : shown);
        for (const int paragraph : pieces)
            document()->findBlockByNumber(paragraph).setUserState(ContinuesLine);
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

QMimeData* EditboxEx::createMimeDataFromSelection() const
{
    const QTextCursor selection = textCursor();
    auto* data = new QMimeData;
    data->setText(TextBetween(selection.selectionStart(), selection.selectionEnd()));
    return data;
}

QString EditboxEx::TextBetween(int from, int to) const
{
    QString text;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        // The break before a paragraph lies just before its first position.
        if (block.position() > from && block.userState() != ContinuesLine)
            text += QLatin1Char('\n');
        const int start = std::max(from, block.position());
        const int end = std::min(to, block.position() + block.length() - 1);
        text += QStringView(block.text()).mid(start - block.position(), std::max(0, end - start));
    }
    // As the document gives its plain text.
    return text.replace(QChar::LineSeparator, QLatin1Char('\n')).replace(QChar::Nbsp, QLatin1Char(' '));
}

}  // namespace platform::ui
