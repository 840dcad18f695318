// Window services addressed by native window handle.
#pragma once

#include <cstdint>

namespace platform::ui {

// Places the child window whose native handle is `window` at (x, y) in its
// parent with the given size; `repaint` asks for it to be painted at once.
// Gives false when no widget has that handle (0 included).
bool MoveWindow(std::intptr_t window, int x, int y, int width, int height, bool repaint);

}  // namespace platform::ui
