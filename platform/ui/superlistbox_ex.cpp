#include "platform/ui/superlistbox_ex.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/ui/form_window.h"
#include "platform/ui/item_data.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_thread.h"

namespace platform::ui {
namespace {

// A row of the report list with its own value (column 0).
class Row : public QTreeWidgetItem {
public:
    explicit Row(std::int32_t value) : rowValue(value) {}
    std::int32_t rowValue;
};

Row* RowAt(const QTreeWidget& list, std::int32_t row)
{
    if (row < 1 || row > list.topLevelItemCount())
        return nullptr;
    return static_cast<Row*>(list.topLevelItem(row - 1));
}

bool ColumnExists(const QTreeWidget& list, std::int32_t column)
{
    return column >= 1 && column <= list.columnCount();
}

void MoveCell(QTreeWidgetItem& item, int from, int to)
{
    for (const int role : {int(Qt::DisplayRole), ItemBytesRole, ItemValueRole, int(Qt::ToolTipRole)}) {
        item.setData(to, role, item.data(from, role));
        item.setData(from, role, QVariant());
    }
}

// Opens an empty column at 0-based `at` by moving the cells right of it.
void OpenColumn(QTreeWidget& list, int at)
{
    const int last = list.columnCount();
    list.setColumnCount(last + 1);
    std::vector<QTreeWidgetItem*> items{list.headerItem()};
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        items.push_back(list.topLevelItem(row));
    for (int column = last; column > at; --column) {
        for (QTreeWidgetItem* item : items)
            MoveCell(*item, column - 1, column);
        list.setColumnWidth(column, list.columnWidth(column - 1));
    }
}

}  // namespace

SuperlistboxEx::SuperlistboxEx(QWidget* parent, int x, int y, int width, int height)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("SuperlistboxEx"));
    setColumnCount(0);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // columns fill the list's width
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    PlaceControl(*this, x, y, width, height);
}

std::int32_t SuperlistboxEx::RowCount() const
{
    return CallOnWindowThread([this] { return static_cast<std::int32_t>(topLevelItemCount()); }, 0);
}

std::int32_t SuperlistboxEx::ColumnCount() const
{
    return CallOnWindowThread([this] { return static_cast<std::int32_t>(columnCount()); }, 0);
}

text::Text SuperlistboxEx::ColumnTitle(std::int32_t column) const
{
    return CallOnWindowThread(
        [&] {
            return ColumnExists(*this, column) ? TextOfVariant(headerItem()->data(column - 1, ItemBytesRole))
                                               : text::Text{};
        },
        text::Text{});
}

std::int32_t SuperlistboxEx::ColumnWidth(std::int32_t column) const
{
    return CallOnWindowThread(
        [&] { return ColumnExists(*this, column) ? columnWidth(column - 1) : 0; }, 0);
}

QRect SuperlistboxEx::CellRect(std::int32_t row, std::int32_t column) const
{
    return CallOnWindowThread(
        [&] {
            QTreeWidgetItem* item = RowAt(*this, row);
            if (item == nullptr || !ColumnExists(*this, column))
                return QRect();
            return visualRect(indexFromItem(item, column - 1));
        },
        QRect());
}

void SuperlistboxEx::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid())
        return;
    setCurrentIndex(index);
    RaiseEvent(ActivateEvent, index.row() + 1, index.column() + 1);
}

void SuperlistboxEx::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex index = currentIndex();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && index.isValid()) {
        RaiseEvent(ActivateEvent, index.row() + 1, index.column() + 1);
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void SuperlistboxEx::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos())
                                                                          : currentIndex();
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    RaiseEvent(ContextEvent, index.row() + 1, index.column() + 1);
}

std::int32_t exui_charulie_SuperlistboxEx(SuperlistboxEx& list, std::int32_t position,
                                          std::int32_t width, const text::Text& title)
{
    return CallOnWindowThread(
        [&] {
            const int at = std::clamp(position, 1, list.columnCount() + 1) - 1;
            OpenColumn(list, at);
            QTreeWidgetItem* header = list.headerItem();
            header->setData(at, Qt::DisplayRole, ToQString(title));
            header->setData(at, ItemBytesRole, BytesVariant(title));
            list.setColumnWidth(at, std::max(width, 0));
            return static_cast<std::int32_t>(at + 1);
        },
        0);
}

void exui_shanchuquanbu_SuperlistboxEx(SuperlistboxEx& list)
{
    RunOnWindowThread([&] { list.clear(); });
}

std::int32_t exui_jiaruxiangmu_SuperlistboxEx(SuperlistboxEx& list,
                                              std::optional<std::int32_t> rowValue,
                                              std::optional<std::int32_t> /*flag*/)
{
    return CallOnWindowThread(
        [&] {
            list.addTopLevelItem(new Row(rowValue.value_or(0)));
            return static_cast<std::int32_t>(list.topLevelItemCount());
        },
        0);
}

bool exui_zhibiaoti_SuperlistboxEx(SuperlistboxEx& list, std::int32_t row, std::int32_t column,
                                   const text::Text& text, std::optional<bool> /*noRedraw*/)
{
    return CallOnWindowThread(
        [&] {
            Row* item = RowAt(list, row);
            if (item == nullptr || !ColumnExists(list, column))
                return false;
            const QString shown = ToQString(text);
            item->setData(column - 1, Qt::DisplayRole, shown);
            item->setData(column - 1, Qt::ToolTipRole, shown);
            item->setData(column - 1, ItemBytesRole, BytesVariant(text));
            return true;
        },
        false);
}

void exui_zhishuzhi_SuperlistboxEx(SuperlistboxEx& list, std::int32_t row, std::int32_t value,
                                   std::int32_t column)
{
    RunOnWindowThread([&] {
        Row* item = RowAt(list, row);
        if (item == nullptr)
            return;
        if (column == 0)
            item->rowValue = value;
        else if (ColumnExists(list, column))
            item->setData(column - 1, ItemValueRole, value);
    });
}

std::int32_t exui_qushuzhi_SuperlistboxEx(SuperlistboxEx& list, std::int32_t row,
                                          std::int32_t column)
{
    return CallOnWindowThread(
        [&] {
            const Row* item = RowAt(list, row);
            if (item == nullptr)
                return 0;
            if (column == 0)
                return item->rowValue;
            return ColumnExists(list, column) ? ValueOfVariant(item->data(column - 1, ItemValueRole)) : 0;
        },
        0);
}

text::Text exui_qubiaoti_SuperlistboxEx(SuperlistboxEx& list, std::int32_t row, std::int32_t column)
{
    return CallOnWindowThread(
        [&] {
            const Row* item = RowAt(list, row);
            if (item == nullptr || !ColumnExists(list, column))
                return text::Text{};
            return TextOfVariant(item->data(column - 1, ItemBytesRole));
        },
        text::Text{});
}

}  // namespace platform::ui
