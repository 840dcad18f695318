// The multithread library's start-thread command, on the counted thread start.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/sys/threads.h"

namespace platform::sys {

// Starts a thread that runs `routine` at once with `parameter` (0 when left
// out). `threadHandle`, when given, receives the thread's handle value;
// otherwise the handle is not kept. Gives whether the thread was created.
bool StartThread(ThreadEntry routine, std::optional<std::int32_t> parameter = std::nullopt,
                 std::int32_t* threadHandle = nullptr);

// The same for a routine that carries what it works on, such as its own
// copies of texts that the window thread may replace meanwhile; the handle is
// not kept.
bool StartThread(std::function<void()> routine);

}  // namespace platform::sys
