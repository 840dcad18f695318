#include "web/worker_thread.h"

namespace web {

std::int32_t CreateWorkerThread(WorkerEntry entry, std::optional<std::int32_t> parameter, std::int32_t* threadId) {
    return platform::sys::StartCountedThread(entry, parameter.value_or(0), threadId);
}

std::int32_t CreateWorkerThread(PlainWorkerEntry entry, std::optional<std::int32_t> parameter,
                                std::int32_t* threadId) {
    // A routine without arguments has no use for the start parameter.
    static_cast<void>(parameter);
    return platform::sys::StartCountedThread([entry] { entry(); }, threadId);
}

}  // namespace web
