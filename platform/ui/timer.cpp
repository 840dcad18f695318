#include "platform/ui/timer.h"

#include <algorithm>

#include "platform/ui/window_thread.h"

namespace platform::ui {

Timer::Timer(QObject* parent) : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { RaiseEvent(TickEvent); });
}

std::int32_t Timer::Period() const
{
    return CallOnWindowThread([this] { return period_; }, 0);
}

void Timer::Period(std::int32_t milliseconds)
{
    RunOnWindowThread([&] {
        const std::int32_t period = std::max(milliseconds, 0);
        if (period == period_)
            return;
        timer_.stop();
        period_ = period;
        if (period_ > 0)
            timer_.start(period_);
    });
}

bool Timer::Running() const
{
    return CallOnWindowThread([this] { return timer_.isActive(); }, false);
}

}  // namespace platform::ui
