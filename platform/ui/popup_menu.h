// Menus of a window, popped up with PopupMenu.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QPoint>
#include <QWidget>

#include "platform/text/text.h"

namespace platform::ui {

class Menu {
public:
    explicit Menu(const text::Text& text = {});

    // Appends an entry (GBK text; "-" makes a separator) whose handler runs on
    // the window thread when the user chooses it. Gives the entry's 1-based
    // number.
    int AddItem(const text::Text& text, std::function<void()> onSelect = {});

    text::Text Caption() const;
    int ItemCount() const;
    text::Text ItemText(int item) const;
    // Runs entry `item`'s handler on the window thread and returns when it has
    // run; nothing for a separator or a number out of range.
    void Select(int item) const;

private:
    struct Item {
        text::Text text;
        std::function<void()> onSelect;
    };
    text::Text text_;
    std::vector<Item> items_;
};

// Pops `menu` up over `window` with its top-left corner at `position` (screen
// coordinates) or, when left out, 3 pixels right of and below the mouse
// cursor. Returns when the menu has closed. The chosen entry's handler runs on
// the window thread the moment the entry is chosen, once the menu has gone
// and before any input that came after the choice, so it acts on what was
// current when the menu popped up. Callable from any thread; does nothing
// once shutdown has begun.
void PopupMenu(QWidget& window, const Menu& menu, std::optional<QPoint> position = std::nullopt);

}  // namespace platform::ui
