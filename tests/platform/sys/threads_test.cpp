#include "platform/sys/threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace platform::sys {
namespace {

// Threads started by the tests hold here until released.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::multiset<std::int32_t> arrived;

    void Arrive(std::int32_t parameter) {
        std::unique_lock lock(mutex);
        arrived.insert(parameter);
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    bool WaitForArrivals(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return arrived.size() >= count; });
    }
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

Gate* gate = nullptr;

void HoldAtGate(std::int32_t parameter) { gate->Arrive(parameter); }

class CountedThreads : public ::testing::Test {
protected:
    void SetUp() override { gate = &gate_; }
    void TearDown() override {
        gate_.Open();
        JoinCountedThreads();
        SetThreadStartFailsForTesting(false);
        gate = nullptr;
    }
    Gate gate_;
};

TEST_F(CountedThreads, CountsRunningThreadsUntilTheyEnd) {
    std::vector<std::int32_t> handles;
    std::vector<std::int32_t> ids;
    for (std::int32_t parameter : {7, 8, 9}) {
        std::int32_t id = 0;
        handles.push_back(StartCountedThread(HoldAtGate, parameter, &id));
        ids.push_back(id);
    }
    ASSERT_TRUE(gate_.WaitForArrivals(3));
    EXPECT_EQ(gate_.arrived, (std::multiset<std::int32_t>{7, 8, 9}));
    EXPECT_EQ(RunningThreadCount(), 3);
    for (std::size_t i = 0; i < handles.size(); ++i) {
        EXPECT_GT(handles[i], 0);
        EXPECT_EQ(ids[i], handles[i]);
        if (i > 0) {
            EXPECT_GT(handles[i], handles[i - 1]);
        }
    }

    gate_.Open();
    JoinCountedThreads();
    EXPECT_EQ(RunningThreadCount(), 0);
}

TEST_F(CountedThreads, FailedStartReturnsZeroAndChangesNothing) {
    SetThreadStartFailsForTesting(true);
    std::int32_t id = -1;
    EXPECT_EQ(StartCountedThread(HoldAtGate, 1, &id), 0);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(RunningThreadCount(), 0);
    JoinCountedThreads();  // nothing to wait for

    SetThreadStartFailsForTesting(false);
    EXPECT_NE(StartCountedThread(HoldAtGate, 2, nullptr), 0);
    ASSERT_TRUE(gate_.WaitForArrivals(1));
    EXPECT_EQ(gate_.arrived, std::multiset<std::int32_t>{2});
}

TEST_F(CountedThreads, JoinFromACountedThreadWaitsOnlyForTheOthers) {
    StartCountedThread(HoldAtGate, 1, nullptr);
    ASSERT_TRUE(gate_.WaitForArrivals(1));
    StartCountedThread(
        [this] {
            JoinCountedThreads();
            HoldAtGate(2);
        },
        nullptr);
    gate_.Open();
    EXPECT_TRUE(gate_.WaitForArrivals(2));
}

TEST(Shutdown, HandlersRunOnceInOrderAndLateOnesAtOnce) {
    std::vector<std::string> calls;
    AddShutdownHandler([&] { calls.push_back("abort transfers"); });
    AddShutdownHandler([&] {
        calls.push_back("close dialogs");
        AddShutdownHandler([&] { calls.push_back("added while shutting down"); });
    });
    EXPECT_FALSE(ShutdownBegun());
    EXPECT_TRUE(calls.empty());

    BeginShutdown();
    EXPECT_TRUE(ShutdownBegun());
    EXPECT_EQ(calls, (std::vector<std::string>{"abort transfers", "close dialogs", "added while shutting down"}));

    BeginShutdown();
    EXPECT_EQ(calls.size(), 3u);
    AddShutdownHandler([&] { calls.push_back("late"); });
    EXPECT_EQ(calls.back(), "late");
}

}  // namespace
}  // namespace platform::sys
