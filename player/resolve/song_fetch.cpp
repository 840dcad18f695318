#include "player/resolve/song_fetch.h"

#include "platform/net/http_read_file.h"
#include "platform/sys/safe_file.h"

namespace player {
namespace {

bool IsSuccessStatus(long status)
{
    return status >= 200 && status <= 299;
}

}  // namespace

bool FetchSongToFile(const platform::text::Text& url, const platform::text::Text& fileName)
{
    const platform::net::FetchResult fetched = platform::net::HttpFetch(url);
    if (!fetched.complete || !IsSuccessStatus(fetched.status) || fetched.body.empty()) {
        return false;
    }
    return platform::sys::WriteFileWhole(fileName, fetched.body);
}

}  // namespace player
