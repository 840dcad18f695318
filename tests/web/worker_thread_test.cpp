#include "web/worker_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace web {
namespace {

// What the worker routines saw, shared with the test.
struct Record {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::int32_t> parameters;
    bool secondStarted = false;

    template <typename Predicate>
    bool WaitFor(Predicate predicate) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), predicate);
    }
};

Record record;

void Note(std::int32_t parameter) {
    std::lock_guard lock(record.mutex);
    record.parameters.push_back(parameter);
    record.changed.notify_all();
}

// The first worker waits until a second one on the same routine has started.
void WaitForSecondStart(std::int32_t parameter) {
    if (parameter == 1) {
        record.WaitFor([] { return record.secondStarted; });
        Note(parameter);
        return;
    }
    std::lock_guard lock(record.mutex);
    record.secondStarted = true;
    record.parameters.push_back(parameter);
    record.changed.notify_all();
}

class WorkerThreads : public ::testing::Test {
protected:
    void SetUp() override {
        std::lock_guard lock(record.mutex);
        record.parameters.clear();
        record.secondStarted = false;
    }
    void TearDown() override {
        platform::sys::SetThreadStartFailsForTesting(false);
        platform::sys::JoinCountedThreads();
    }
};

TEST_F(WorkerThreads, StartsWithTheGivenOrZeroParameter) {
    std::int32_t id = 0;
    std::int32_t handle = CreateWorkerThread(Note, 42, &id);
    EXPECT_NE(handle, 0);
    EXPECT_EQ(id, handle);
    EXPECT_NE(CreateWorkerThread(Note), 0);
    ASSERT_TRUE(record.WaitFor([] { return record.parameters.size() == 2; }));
    std::vector<std::int32_t> seen = record.parameters;
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 42}));
}

TEST_F(WorkerThreads, EveryCallStartsAnIndependentThread) {
    std::int32_t first = CreateWorkerThread(WaitForSecondStart, 1);
    std::int32_t second = CreateWorkerThread(WaitForSecondStart, 2);
    EXPECT_NE(first, 0);
    EXPECT_NE(second, 0);
    EXPECT_NE(first, second);
    ASSERT_TRUE(record.WaitFor([] { return record.parameters.size() == 2; }));
    EXPECT_EQ(record.parameters, (std::vector<std::int32_t>{2, 1}));
}

TEST_F(WorkerThreads, FailedCreationReturnsZeroAndChangesNothing) {
    platform::sys::SetThreadStartFailsForTesting(true);
    std::int32_t id = 5;
    EXPECT_EQ(CreateWorkerThread(Note, 3, &id), 0);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(platform::sys::RunningThreadCount(), 0);
    std::lock_guard lock(record.mutex);
    EXPECT_TRUE(record.parameters.empty());
}

}  // namespace
}  // namespace web
