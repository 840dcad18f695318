// Work done as a test program's last step.
#pragma once

#include <functional>
#include <utility>

#include <gtest/gtest.h>

namespace lyrafen_test {

// Runs `work` once every test of the program has run (all repetitions), before
// main returns and the program's statics are torn down. Servers that the tests
// share stop there: a thread of theirs still serving a late request while the
// libraries' own statics are destroyed would read freed memory.
inline void AtTestProgramEnd(std::function<void()> work)
{
    class Ending final : public testing::EmptyTestEventListener {
    public:
        explicit Ending(std::function<void()> work) : work_(std::move(work)) {}
        void OnTestProgramEnd(const testing::UnitTest&) override { work_(); }

    private:
        std::function<void()> work_;
    };
    testing::UnitTest::GetInstance()->listeners().Append(new Ending(std::move(work)));
}

}  // namespace lyrafen_test
