// Event binding of the forms and controls: each event has its number, as the
// kit numbers them, and carries up to two 32-bit arguments.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace platform::ui {

class EventSource {
public:
    using Handler0 = std::function<void()>;
    using Handler1 = std::function<void(std::int32_t)>;
    using Handler2 = std::function<void(std::int32_t, std::int32_t)>;

    // Binds the handler of event `event`, replacing an earlier one. A handler
    // that takes fewer arguments than the event carries gets the first ones.
    void BindEvent(int event, Handler0 handler);
    void BindEvent(int event, Handler1 handler);
    void BindEvent(int event, Handler2 handler);

protected:
    EventSource() = default;
    ~EventSource() = default;
    // Runs the handler bound to `event`, if any, on the calling (window) thread.
    void RaiseEvent(int event, std::int32_t first = 0, std::int32_t second = 0);

private:
    std::map<int, Handler2> handlers_;
};

}  // namespace platform::ui
