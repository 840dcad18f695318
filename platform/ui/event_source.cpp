#include "platform/ui/event_source.h"

#include <utility>

namespace platform::ui {

void EventSource::BindEvent(int event, Handler0 handler)
{
    BindEvent(event, [handler = std::move(handler)](std::int32_t, std::int32_t) {
        if (handler)
            handler();
    });
}

void EventSource::BindEvent(int event, Handler1 handler)
{
    BindEvent(event, [handler = std::move(handler)](std::int32_t first, std::int32_t) {
        if (handler)
            handler(first);
    });
}

void EventSource::BindEvent(int event, Handler2 handler)
{
    handlers_[event] = std::move(handler);
}

void EventSource::RaiseEvent(int event, std::int32_t first, std::int32_t second)
{
    const auto found = handlers_.find(event);
    if (found == handlers_.end() || !found->second)
        return;
    // A copy, so a handler may rebind its own event while it runs.
    const Handler2 handler = found->second;
    handler(first, second);
}

}  // namespace platform::ui
