#include "platform/ui/popup_menu.h"

#include <QCursor>
#include <QMenu>

#include "platform/ui/modal.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/skin.h"
#include "platform/ui/window_thread.h"

namespace platform::ui {
namespace {

const text::Text SeparatorText = "-";
const QPoint CursorOffset{3, 3};

}  // namespace

Menu::Menu(const text::Text& text) : text_(text) {}

int Menu::AddItem(const text::Text& text, std::function<void()> onSelect)
{
    items_.push_back({text, std::move(onSelect)});
    return static_cast<int>(items_.size());
}

text::Text Menu::Caption() const
{
    return text_;
}

int Menu::ItemCount() const
{
    return static_cast<int>(items_.size());
}

text::Text Menu::ItemText(int item) const
{
    return item < 1 || item > ItemCount() ? text::Text{} : items_[static_cast<std::size_t>(item - 1)].text;
}

void Menu::Select(int item) const
{
    if (item < 1 || item > ItemCount())
        return;
    const std::function<void()>& handler = items_[static_cast<std::size_t>(item - 1)].onSelect;
    if (handler)
        RunOnWindowThread(handler);
}

void PopupMenu(QWidget& window, const Menu& menu, std::optional<QPoint> position)
{
    RunOnWindowThread([&] {
        QMenu popup(&window);
        popup.setStyleSheet(KitStyleSheet());
        for (int item = 1; item <= menu.ItemCount(); ++item) {
            const text::Text entry = menu.ItemText(item);
            if (entry == SeparatorText)
                popup.addSeparator();
            else
                // The menu's loop goes on with the input that waited behind
                // the choice before it returns, so the entry acts here.
                QObject::connect(popup.addAction(ToQString(entry)), &QAction::triggered, &popup,
                                 [&menu, item] { menu.Select(item); });
        }
        ExecMenu(popup, position.value_or(QCursor::pos() + CursorOffset));
    });
}

}  // namespace platform::ui
