#include "platform/sys/fpu.h"

#include <cfenv>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

namespace {

using platform::sys::ResetFloatingPointUnit;

double Divide(double numerator, double denominator)
{
    volatile double bottom = denominator;
    return numerator / bottom;
}

TEST(ResetFloatingPointUnit, MasksTrapsAndRoundsToNearest)
{
    // Run on a thread of its own: the state changed here stays there.
    std::thread([] {
        feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
        std::fesetround(FE_UPWARD);

        ResetFloatingPointUnit();

        EXPECT_EQ(fegetexcept(), 0);
        EXPECT_EQ(std::fegetround(), FE_TONEAREST);
        EXPECT_TRUE(std::isinf(Divide(1.0, 0.0)));  // would trap if unmasked
        EXPECT_TRUE(std::isnan(Divide(0.0, 0.0)));
        EXPECT_EQ(std::nearbyint(2.5), 2.0);  // ties to even
        EXPECT_EQ(std::nearbyint(-3.5), -4.0);
    }).join();
}

}  // namespace
