// SuperlistboxEx: a report list of columns and rows, counted from 1. Each cell
// holds a text and a 32-bit value; column 0 addresses a value of the row itself.
// Event 0 (ActivateEvent): a row activated by a double-click or Enter; event 4
// (ContextEvent): a context click on a cell. Both carry row and column.
#pragma once

#include <cstdint>
#include <optional>

#include <QTreeWidget>

#include "platform/text/text.h"
#include "platform/ui/event_source.h"

namespace platform::ui {

class SuperlistboxEx : public QTreeWidget, public EventSource {
public:
    static constexpr int ActivateEvent = 0;
    static constexpr int ContextEvent = 4;

    SuperlistboxEx(QWidget* parent, int x, int y, int width, int height);

    std::int32_t RowCount() const;
    std::int32_t ColumnCount() const;
    // The column's title (GBK); empty for a column out of range.
    text::Text ColumnTitle(std::int32_t column) const;
    std::int32_t ColumnWidth(std::int32_t column) const;
    // The cell's rectangle in viewport coordinates (empty when out of range),
    // for pointing at a cell.
    QRect CellRect(std::int32_t row, std::int32_t column) const;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// Inserts a column at `position` (1-based; below 1 inserts first, beyond the
// last appends) with its width in pixels and its title; gives the column's
// position.
std::int32_t exui_charulie_SuperlistboxEx(SuperlistboxEx& list, std::int32_t position,
                                          std::int32_t width, const text::Text& title);

// Deletes every row; the columns stay.
void exui_shanchuquanbu_SuperlistboxEx(SuperlistboxEx& list);

// Appends a row of empty cells with its own value (0 when left out); gives its
// index, the new row count. The flag is accepted and not used.
std::int32_t exui_jiaruxiangmu_SuperlistboxEx(SuperlistboxEx& list,
                                              std::optional<std::int32_t> rowValue = std::nullopt,
                                              std::optional<std::int32_t> flag = std::nullopt);

// Sets the text of cell (row, column); false (nothing changed) when the cell
// does not exist. The cell is always redrawn; `noRedraw` is accepted and
// not used.
bool exui_zhibiaoti_SuperlistboxEx(SuperlistboxEx& list, std::int32_t row, std::int32_t column,
                                   const text::Text& text,
                                   std::optional<bool> noRedraw = std::nullopt);

// Sets the value of cell (row, column), column 0 being the row's own value;
// ignored for a row or column out of range.
void exui_zhishuzhi_SuperlistboxEx(SuperlistboxEx& list, std::int32_t row, std::int32_t value,
                                   std::int32_t column);

// The value set for (row, column); 0 for a row or column out of range and for
// a value never set.
std::int32_t exui_qushuzhi_SuperlistboxEx(SuperlistboxEx& list, std::int32_t row,
                                          std::int32_t column);

// A copy of the cell's text as it was set; empty for a cell out of range or
// without text.
text::Text exui_qubiaoti_SuperlistboxEx(SuperlistboxEx& list, std::int32_t row,
                                        std::int32_t column);

}  // namespace platform::ui
