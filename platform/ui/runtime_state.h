// What the form windows tell the runtime (internal to the kit).
#pragma once

namespace platform::ui {

class FormWindow;

// Called when `window` is about to close: when no other form window stays
// open while the message loop runs, shutdown begins and the loop ends.
void FormWindowClosing(const FormWindow& window);

}  // namespace platform::ui
