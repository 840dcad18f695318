#include "platform/ui/qt_text.h"

#include "platform/text/code_page.h"

namespace platform::ui {

QString ToQString(const text::Text& text)
{
    return QString::fromStdString(text::GbkToUtf8(text));
}

text::Text FromQString(const QString& text)
{
    return text::Utf8ToGbk(text.toStdString());
}

}  // namespace platform::ui
