// The start of the short-lived worker threads that window events set off.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/sys/threads.h"

namespace web {

using WorkerEntry = platform::sys::ThreadEntry;  // runs with the start parameter

// Starts a new, independent thread that runs `entry` at once, with
// `parameter` (0 when left out) as its start parameter. Returns the thread's
// handle, non-zero, or 0 when no thread could be started. `threadId`, when
// given, receives the thread's identifier.
std::int32_t CreateWorkerThread(WorkerEntry entry, std::optional<std::int32_t> parameter = std::nullopt,
                                std::int32_t* threadId = nullptr);

}  // namespace web
