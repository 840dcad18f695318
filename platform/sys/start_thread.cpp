#include "platform/sys/start_thread.h"

#include <utility>

namespace platform::sys {

bool StartThread(ThreadEntry routine, std::optional<std::int32_t> parameter,
                 std::int32_t* threadHandle)
{
    const std::int32_t handle = StartCountedThread(routine, parameter.value_or(0), nullptr);
    if (threadHandle != nullptr)
        *threadHandle = handle;
    return handle != 0;
}

bool StartThread(std::function<void()> routine)
{
    return StartCountedThread(std::move(routine), nullptr) != 0;
}

}  // namespace platform::sys
