// The fatal error box ends the process at once: status 1, the message shown,
// no exit routines.
#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>

#include "platform/sys/fatal_error.h"

namespace platform::sys {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

void AnnounceExitRoutine()
{
    std::fputs("exit routine ran\n", stderr);
}

void PresentWithPrefix(const text::Text& message)
{
    std::fprintf(stderr, "box: %s\n", message.c_str());
}

TEST(FatalErrorDeathTest, WritesTheMessageToStandardErrorWithoutExitRoutines)
{
    EXPECT_EXIT(
        {
            std::atexit(AnnounceExitRoutine);
            ShowFatalError("Cannot load the library X.dll.");
        },
        ::testing::ExitedWithCode(1),
        AllOf(HasSubstr("Cannot load the library X.dll.\n"), Not(HasSubstr("exit routine ran"))));
}

TEST(FatalErrorDeathTest, InstalledPresenterShowsTheMessageBeforeTheEnd)
{
    EXPECT_EXIT(
        {
            std::atexit(AnnounceExitRoutine);
            SetFatalErrorPresenter(PresentWithPrefix);
            ShowFatalError("broken");
        },
        ::testing::ExitedWithCode(1), AllOf(HasSubstr("box: broken\n"), Not(HasSubstr("exit routine ran"))));
}

}  // namespace
}  // namespace platform::sys
