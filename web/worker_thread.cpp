#include "web/worker_thread.h"

namespace web {

std::int32_t CreateWorkerThread(WorkerEntry entry, std::optional<std::int32_t> parameter, std::int32_t* threadId) {
    return platform::sys::StartCountedThread(entry, parameter.value_or(0), threadId);
}

}  // namespace web
