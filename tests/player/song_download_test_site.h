// The demo site that a player test program talks to, started once per
// program before anything reads the site address. Songs play on the null
// audio output.
#pragma once

#include <cstdlib>

#include "site/demo_site.h"

namespace player_test {

class TestSiteHolder {
public:
    TestSiteHolder()
    {
        ::setenv("LYRAFEN_SITE", site.Address().c_str(), 1);
        ::setenv("LYRAFEN_AUDIO_OUTPUT", "null", 1);
    }
    site::DemoSite site;
};

inline site::DemoSite& TestSite()
{
    static TestSiteHolder holder;
    return holder.site;
}

}  // namespace player_test
