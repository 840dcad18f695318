#include "platform/sys/exit_routines.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using platform::sys::RegisterExitCallback;
using platform::sys::RunExitRoutines;

std::string trace;

void First() { trace += "1"; }
void Second() { trace += "2"; }
void Late() { trace += "L"; }
void RegistersLate()
{
    trace += "R";
    RegisterExitCallback(Late);
}

TEST(ExitRoutines, RunOnceEachInRegistrationOrder)
{
    trace.clear();
    RegisterExitCallback(First);
    RegisterExitCallback(Second);
    RegisterExitCallback(First);  // already listed
    RegisterExitCallback(nullptr);
    RunExitRoutines();
    EXPECT_EQ(trace, "12");

    RunExitRoutines();  // the list was emptied
    EXPECT_EQ(trace, "12");
}

TEST(ExitRoutines, RoutineAddedWhileRunningRunsAfterThem)
{
    trace.clear();
    RegisterExitCallback(RegistersLate);
    RegisterExitCallback(Second);
    RunExitRoutines();
    EXPECT_EQ(trace, "R2L");
}

}  // namespace
