// The goal lines that end a benchmark's report.
#pragma once

#include <cstdarg>
#include <cstdio>

namespace bench {

// One goal's line: what it asks (a printf format and its values), what was
// measured, and whether that meets it.
[[gnu::format(printf, 3, 4)]] inline void PrintGoal(bool met, double measured, const char* what, ...)
{
    std::va_list values;
    va_start(values, what);
    std::fputs("goal: ", stdout);
    std::vprintf(what, values);
    va_end(values);
    std::printf(": %.2f, %s\n", measured, met ? "met" : "NOT met");
}

}  // namespace bench
