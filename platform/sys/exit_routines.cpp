#include "platform/sys/exit_routines.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform::sys {
namespace {

std::mutex routinesLock;
std::vector<ExitRoutine> routines;

}  // namespace

void RegisterExitCallback(ExitRoutine routine)
{
    if (routine == nullptr)
        return;
    std::lock_guard lock(routinesLock);
    if (std::find(routines.begin(), routines.end(), routine) == routines.end())
        routines.push_back(routine);
}

void RunExitRoutines()
{
    for (;;) {
        ExitRoutine next = nullptr;
        {
            std::lock_guard lock(routinesLock);
            if (routines.empty())
                return;
            next = routines.front();
            routines.erase(routines.begin());
        }
        next();
    }
}

}  // namespace platform::sys
