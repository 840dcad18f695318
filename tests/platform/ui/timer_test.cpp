#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/ui/timer.h"
#include "platform/ui/window_thread.h"
#include "ui_test_support.h"

namespace {

using platform::ui::Timer;

// A timer whose ticks are stamped with the time since the fixture started.
class TimerTest : public testing::Test {
protected:
    TimerTest()
    {
        clock.start();
        timer.BindEvent(Timer::TickEvent, [this] { ticks.push_back(clock.elapsed()); });
    }

    QObject owner;
    Timer timer{&owner};
    QElapsedTimer clock;
    std::vector<qint64> ticks;
};

TEST_F(TimerTest, NegativeStoresZeroAndZeroStops)
{
    EXPECT_EQ(timer.Period(), 0);
    for (std::int32_t written : {-1, -1000, INT32_MIN}) {
        timer.Period(written);
        EXPECT_EQ(timer.Period(), 0);
        EXPECT_FALSE(timer.Running());
    }
    timer.Period(20);
    ASSERT_TRUE(ui_test::WaitUntil([&] { return !ticks.empty(); }));
    timer.Period(-5);
    EXPECT_EQ(timer.Period(), 0);
    EXPECT_FALSE(timer.Running());
    const std::size_t count = ticks.size();
    QTest::qWait(60);
    EXPECT_EQ(ticks.size(), count);
}

// Starts the timer at 400 ms and writes `rewritten` to it 400 ms later, while
// no event is served; a precise one-shot yardstick ends 700 ms after the
// start. Due timers fire in the order of their deadlines, however late the
// window thread gets to them: a timer that kept its phase is due at 400 and
// ticks before the yardstick; one started afresh at 450 is due at 850 or
// later and ticks after it. Gives the ticks and the yardstick's end in the
// order in which they came (true for a tick), up to the first tick after the
// yardstick, and the time from the second write to the first tick.
struct Rewritten {
    std::vector<bool> order;
    qint64 firstTickAfterWrite = -1;
};

Rewritten RewriteThePeriodOfARunningTimer(Timer& timer, QElapsedTimer& clock, std::int32_t rewritten)
{
    Rewritten seen;
    qint64 writtenAt = 0;
    timer.BindEvent(Timer::TickEvent, [&] {
        if (seen.firstTickAfterWrite < 0)
            seen.firstTickAfterWrite = clock.elapsed() - writtenAt;
        seen.order.push_back(true);
    });
    QTimer yardstick;
    yardstick.setTimerType(Qt::PreciseTimer);
    yardstick.setSingleShot(true);
    QObject::connect(&yardstick, &QTimer::timeout, [&] { seen.order.push_back(false); });

    timer.Period(400);
    yardstick.start(700);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    writtenAt = clock.elapsed();
    timer.Period(rewritten);
    EXPECT_TRUE(ui_test::WaitUntil([&] {
        return std::find(seen.order.begin(), seen.order.end(), false) != seen.order.end() && seen.order.back();
    }));
    timer.Period(0);
    timer.BindEvent(Timer::TickEvent, [] {});
    return seen;
}

TEST_F(TimerTest, TheSameValueKeepsThePhaseAndANewValueRestarts)
{
    const Rewritten same = RewriteThePeriodOfARunningTimer(timer, clock, 400);
    ASSERT_FALSE(same.order.empty());
    EXPECT_TRUE(same.order.front()) << "the first tick came after the yardstick: the phase was lost";

    const Rewritten other = RewriteThePeriodOfARunningTimer(timer, clock, 450);
    ASSERT_FALSE(other.order.empty());
    EXPECT_FALSE(other.order.front()) << "the first tick came before the yardstick: no fresh start";
    EXPECT_GE(other.firstTickAfterWrite, 445);
}

TEST_F(TimerTest, WrittenFromAWorkerTicksOnTheWindowThread)
{
    bool onWindowThread = false;
    timer.BindEvent(Timer::TickEvent, [&] { onWindowThread = platform::ui::OnWindowThread(); });
    ui_test::OnWorker([&] { timer.Period(10); });
    ASSERT_TRUE(ui_test::WaitUntil([&] { return onWindowThread; }));
    EXPECT_EQ(timer.Period(), 10);
}

}  // namespace
