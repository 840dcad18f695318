#include <chrono>
#include <cstdint>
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

TEST_F(TimerTest, TheSameValueKeepsThePhaseAndANewValueRestarts)
{
    timer.Period(400);
    QTest::qWait(200);
    timer.Period(400);  // unchanged: the first tick stays at about 400, not 600
    ASSERT_TRUE(ui_test::WaitUntil([&] { return !ticks.empty(); }));
    EXPECT_LT(ticks.front(), 500);

    const qint64 restartedAt = clock.elapsed();
    timer.Period(150);  // another value: the next tick one period after the write
    const std::size_t count = ticks.size();
    ASSERT_TRUE(ui_test::WaitUntil([&] { return ticks.size() > count; }));
    EXPECT_GE(ticks.back() - restartedAt, 145);
    EXPECT_EQ(timer.Period(), 150);
    EXPECT_TRUE(timer.Running());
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
