#include <stdexcept>
#include <thread>

#include <QThread>
#include <gtest/gtest.h>

#include "platform/ui/window_thread.h"
#include "ui_test_support.h"

namespace {

using platform::ui::CallOnWindowThread;
using platform::ui::OnWindowThread;
using platform::ui::RunOnWindowThread;

TEST(RunOnWindowThread, RunsWorkersCallsOnTheWindowThreadWhileTheyWait)
{
    const QThread* windowThread = QThread::currentThread();
    const QThread* ranOn = nullptr;
    bool workerWasOnWindowThread = true;
    int result = 0;
    ui_test::OnWorker([&] {
        workerWasOnWindowThread = OnWindowThread();
        EXPECT_TRUE(RunOnWindowThread([&] { ranOn = QThread::currentThread(); }));
        result = CallOnWindowThread([] { return 42; }, -1);
    });
    EXPECT_FALSE(workerWasOnWindowThread);
    EXPECT_EQ(ranOn, windowThread);
    EXPECT_EQ(result, 42);
}

TEST(RunOnWindowThread, RunsAtOnceOnTheWindowThreadAndPassesFailuresBack)
{
    int runs = 0;
    EXPECT_TRUE(RunOnWindowThread([&] { ++runs; }));
    EXPECT_EQ(runs, 1) << "no queueing on the window thread itself";

    bool caught = false;
    ui_test::OnWorker([&] {
        try {
            RunOnWindowThread([] { throw std::runtime_error("broken"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
    });
    EXPECT_TRUE(caught);
}

}  // namespace
