#include "platform/ui/listbox_ex.h"

#include <QKeyEvent>

#include "platform/ui/form_window.h"
#include "platform/ui/item_data.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_thread.h"

namespace platform::ui {
namespace {

// The item at a 1-based index, or null.
QListWidgetItem* ItemAt(const QListWidget& list, std::int32_t index)
{
    return index < 1 || index > list.count() ? nullptr : list.item(index - 1);
}

}  // namespace

ListboxEx::ListboxEx(QWidget* parent, int x, int y, int width, int height) : QListWidget(parent)
{
    setObjectName(QStringLiteral("ListboxEx"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    // Items are measured and placed a batch at a time between other events,
    // so a list of many thousands never holds the window thread at once.
    setLayoutMode(QListView::Batched);
    PlaceControl(*this, x, y, width, height);
    connect(this, &QListWidget::clicked, this,
            [this](const QModelIndex& index) { RaiseEvent(SelectEvent, index.row() + 1); });
}

std::int32_t ListboxEx::ItemCount() const
{
    return CallOnWindowThread([this] { return static_cast<std::int32_t>(count()); }, 0);
}

text::Text ListboxEx::ItemText(std::int32_t index) const
{
    return CallOnWindowThread(
        [&] {
            const QListWidgetItem* found = ItemAt(*this, index);
            return found == nullptr ? text::Text{} : TextOfVariant(found->data(ItemBytesRole));
        },
        text::Text{});
}

void ListboxEx::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentRow() >= 0) {
        RaiseEvent(SelectEvent, currentRow() + 1);
        return;
    }
    QListWidget::keyPressEvent(event);
}

std::int32_t exui_jiaruxiangmu_ListboxEx(ListboxEx& list, const text::Text& text,
                                         std::optional<std::int32_t> /*icon*/,
                                         std::optional<std::int32_t> value)
{
    return CallOnWindowThread(
        [&] {
            // Filled before it joins the list: a change to an item in the list
            // makes the view redo its layout, at a cost that grows with the list.
            auto* item = new QListWidgetItem(ToQString(text));
            item->setData(ItemBytesRole, BytesVariant(text));
            item->setData(ItemValueRole, value.value_or(0));
            item->setToolTip(item->text());
            list.addItem(item);
            return static_cast<std::int32_t>(list.count());
        },
        0);
}

std::int32_t exui_qushuzhi_ListboxEx(ListboxEx& list, std::int32_t index)
{
    return CallOnWindowThread(
        [&] {
            const QListWidgetItem* item = ItemAt(list, index);
            return item == nullptr ? 0 : ValueOfVariant(item->data(ItemValueRole));
        },
        0);
}

}  // namespace platform::ui
