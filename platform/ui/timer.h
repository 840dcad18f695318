// Timer: the runtime's timer control. Its periodic event 0 (TickEvent) runs on
// the window thread.
#pragma once

#include <cstdint>

#include <QObject>
#include <QTimer>

#include "platform/ui/event_source.h"

namespace platform::ui {

class Timer : public QObject, public EventSource {
public:
    static constexpr int TickEvent = 0;

    explicit Timer(QObject* parent);

    // The period in milliseconds; 0 means stopped.
    std::int32_t Period() const;
    // A negative value stores 0. The value the timer already has changes
    // nothing (a running timer keeps its phase). Another value stops the timer
    // and, when positive, starts it afresh: the first tick comes one period
    // after the write.
    void Period(std::int32_t milliseconds);

    bool Running() const;

private:
    QTimer timer_;
    std::int32_t period_ = 0;
};

}  // namespace platform::ui
