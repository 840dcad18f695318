// The runtime's fatal error box: shows a message and ends the program at once.
#pragma once

#include "platform/text/text.h"

namespace platform::sys {

// Shows `message` (GBK text) and ends the process at once with status 1,
// without exit routines, static destructors or stream flushing beyond the
// message. Until a presenter is installed the message goes to standard error.
[[noreturn]] void ShowFatalError(const text::Text& message);

// Shows a fatal message to the user (for instance in a modal box) and returns
// when the user has read it; ShowFatalError ends the process afterwards.
using FatalErrorPresenter = void (*)(const text::Text& message);

// Installs the presenter that ShowFatalError uses; nullptr restores the
// standard error output.
void SetFatalErrorPresenter(FatalErrorPresenter presenter);

}  // namespace platform::sys
