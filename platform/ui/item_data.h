// Texts and values kept in list items (internal to the kit). The text a
// program gave is kept byte for byte beside the text shown.
#pragma once

#include <cstdint>

#include <QByteArray>
#include <QVariant>

#include "platform/text/text.h"

namespace platform::ui {

constexpr int ItemBytesRole = Qt::UserRole;
constexpr int ItemValueRole = Qt::UserRole + 1;

inline QVariant BytesVariant(const text::Text& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

inline text::Text TextOfVariant(const QVariant& bytes)
{
    const QByteArray data = bytes.toByteArray();
    return text::Text(data.constData(), static_cast<std::size_t>(data.size()));
}

inline std::int32_t ValueOfVariant(const QVariant& value)
{
    return value.isValid() ? value.toInt() : 0;
}

}  // namespace platform::ui
