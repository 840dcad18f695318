// Texts at the edge between the programs (GBK) and Qt (Unicode).
#pragma once

#include <QString>

#include "platform/text/text.h"

namespace platform::ui {

QString ToQString(const text::Text& text);
text::Text FromQString(const QString& text);

}  // namespace platform::ui
