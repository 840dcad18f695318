// The address of the Lyrafen web site that both programs talk to.
#pragma once

#include "platform/text/text.h"

namespace site_client {

// "http://" + the build's site host, or the whole "http://host:port" prefix
// given in the environment variable LYRAFEN_SITE. Read once, at the first
// call; the same text for the rest of the run.
const platform::text::Text& SiteAddress();

}  // namespace site_client
