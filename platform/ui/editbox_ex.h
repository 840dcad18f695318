// EditboxEx: an edit box whose text is its Content (GBK). A content the
// program wrote reads back byte for byte until the user edits it.
#pragma once

#include <QPlainTextEdit>

#include "platform/text/text.h"

namespace platform::ui {

class EditboxEx : public QPlainTextEdit {
public:
    // A single-line box takes no line breaks from the keyboard (Enter is
    // ignored) and does not wrap; a multi-line box wraps anywhere.
    EditboxEx(QWidget* parent, int x, int y, int width, int height,
              const text::Text& content = {}, bool multiLine = false);

    text::Text Content() const;
    void Content(const text::Text& content);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // What is copied or dragged: the selected text, its lines whole.
    QMimeData* createMimeDataFromSelection() const override;

private:
    // The text from document position `from` to `to`, the pieces of a long
    // line joined again.
    QString TextBetween(int from, int to) const;

    bool multiLine_;
    text::Text written_;  // the content last written by the program
};

}  // namespace platform::ui
