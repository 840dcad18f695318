// ListboxEx: a list of items, each a text and a 32-bit value, counted from 1.
// Event 0 (SelectEvent) reports the item the user chose (a click on an item,
// or Enter on the current one) with its index.
#pragma once

#include <cstdint>
#include <optional>

#include <QListWidget>

#include "platform/text/text.h"
#include "platform/ui/event_source.h"

namespace platform::ui {

class ListboxEx : public QListWidget, public EventSource {
public:
    static constexpr int SelectEvent = 0;

    ListboxEx(QWidget* parent, int x, int y, int width, int height);

    std::int32_t ItemCount() const;
    // The item's text as it was added; empty for an index out of range.
    text::Text ItemText(std::int32_t index) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Appends an item (GBK text, value 0 when left out); gives its index. The icon
// index is accepted and not drawn.
std::int32_t exui_jiaruxiangmu_ListboxEx(ListboxEx& list, const text::Text& text,
                                         std::optional<std::int32_t> icon = std::nullopt,
                                         std::optional<std::int32_t> value = std::nullopt);

// The item's value; 0 for an index below 1 or above the item count.
std::int32_t exui_qushuzhi_ListboxEx(ListboxEx& list, std::int32_t index);

}  // namespace platform::ui
