#include "site_client/site_address.h"

#include <cstdlib>

namespace site_client {
namespace {

platform::text::Text ReadSiteAddress()
{
    if (const char* site = std::getenv("LYRAFEN_SITE"); site != nullptr && *site != '\0') {
        return site;
    }
    return platform::text::Text("http://") + LYRAFEN_SITE_HOST;
}

}  // namespace

const platform::text::Text& SiteAddress()
{
    static const platform::text::Text address = ReadSiteAddress();
    return address;
}

}  // namespace site_client
