// Message boxes: the runtime's InfoBox (a system-style box) and the kit's
// skinned box. Both can be shown from any thread: the window thread shows the
// box while the caller waits. Shown for the window thread, the box is modal;
// shown for another thread, it blocks no window (that thread has none), so the
// program's windows stay usable while it is open. After shutdown has begun
// they show nothing and answer as cancelled; shutdown closes an open box as
// cancelled.
#pragma once

#include <cstdint>

#include "platform/text/text.h"

namespace platform::ui {

// Button sets (the `buttons` or `style` argument).
constexpr std::int32_t ButtonsOk = 0;
constexpr std::int32_t ButtonsOkCancel = 1;
constexpr std::int32_t ButtonsAbortRetryIgnore = 2;
constexpr std::int32_t ButtonsYesNoCancel = 3;
constexpr std::int32_t ButtonsYesNo = 4;
constexpr std::int32_t ButtonsRetryCancel = 5;

// The answers: the button that closed the box. Escape and the close button
// answer Cancel where the box has one, OK on an OK-only box.
constexpr std::int32_t AnswerOk = 1;
constexpr std::int32_t AnswerCancel = 2;
constexpr std::int32_t AnswerAbort = 3;
constexpr std::int32_t AnswerRetry = 4;
constexpr std::int32_t AnswerIgnore = 5;
constexpr std::int32_t AnswerYes = 6;
constexpr std::int32_t AnswerNo = 7;

// A task-modal message box without owner window: `text` under `title` (GBK)
// with the button set given by the low 4 bits of `buttons` (other bits are
// accepted and not used); gives the answer.
std::int32_t InfoBox(const text::Text& text, std::int32_t buttons, const text::Text& title);

// The kit's skinned message box; style 0: "确定"; style 1: "确定" and "取消";
// other styles as the button sets above. Gives the answer.
std::int32_t exui_xinxikuangEX_qitamingling(const text::Text& text, std::int32_t style,
                                            const text::Text& title);

}  // namespace platform::ui
