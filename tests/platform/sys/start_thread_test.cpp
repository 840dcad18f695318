#include "platform/sys/start_thread.h"

#include <atomic>
#include <cstdint>

#include <gtest/gtest.h>

#include "platform/sys/threads.h"

namespace {

using platform::sys::JoinCountedThreads;
using platform::sys::StartThread;

std::atomic<std::int32_t> received{-1};

void Record(std::int32_t parameter) { received = parameter; }

TEST(StartThread, RunsTheRoutineWithItsParameterOrZero)
{
    struct Case {
        std::optional<std::int32_t> parameter;
        std::int32_t expected;
    };
    for (const Case& c : {Case{std::nullopt, 0}, Case{7, 7}, Case{-3, -3}}) {
        received = -1;
        ASSERT_TRUE(StartThread(Record, c.parameter));
        JoinCountedThreads();  // the start is counted, so the exit can wait for it
        EXPECT_EQ(received, c.expected);
    }
}

TEST(StartThread, GivesTheHandleWhenAskedAndFalseWhenNoThreadStarts)
{
    std::int32_t handle = 0;
    ASSERT_TRUE(StartThread(Record, 1, &handle));
    EXPECT_NE(handle, 0);
    JoinCountedThreads();

    platform::sys::SetThreadStartFailsForTesting(true);
    handle = 5;
    EXPECT_FALSE(StartThread(Record, 1, &handle));
    EXPECT_EQ(handle, 0);
    platform::sys::SetThreadStartFailsForTesting(false);
}

}  // namespace
