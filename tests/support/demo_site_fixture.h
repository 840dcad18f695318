// The demo site that a program's test talks to.
#pragma once

#include <cstdlib>

#include "demo_site/demo_site.h"
#include "tests/support/test_program_end.h"

namespace lyrafen_test {

// The site of the test program, started at the first call, with the options
// of that call, before anything reads the site address (the programs read
// LYRAFEN_SITE once). Songs play on the null audio output. It stops serving
// at the program's end.
inline demo_site::DemoSite& TestSite(const demo_site::SiteOptions& options = {})
{
    static demo_site::DemoSite& demo = [&]() -> demo_site::DemoSite& {
        static demo_site::DemoSite started(options);
        AtTestProgramEnd([] { started.Stop(); });
        ::setenv("LYRAFEN_SITE", started.Address().c_str(), 1);
        ::setenv("LYRAFEN_AUDIO_OUTPUT", "null", 1);
        return started;
    }();
    return demo;
}

}  // namespace lyrafen_test
