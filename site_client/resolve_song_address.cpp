#include "site_client/resolve_song_address.h"

#include <algorithm>
#include <chrono>

#include "platform/net/http_read_file.h"
#include "platform/text/text_ops.h"
#include "site_client/site_address.h"
#include "web/http_request.h"
#include "web/text_between.h"

namespace site_client {

using platform::text::Text;

Text ResolveSongAddress(const Text& songId)
{
    return ResolveSongAddress(songId, [&songId] { return songId; });
}

Text ResolveSongAddress(const Text& songId, const std::function<Text()>& postSongId,
                        const platform::net::HeldBodyLimits& limits)
{
    const auto start = std::chrono::steady_clock::now();
    const Text page =
        platform::text::ToText(platform::net::HttpFetch(SiteAddress() + SongPagePath + songId, limits).body);
    const Text token = web::TextBetween(page, TokenStartMarker, TokenEndMarker);

    // The post has what the page left of the deadline: it ends at once as a
    // failed read when nothing is left.
    platform::net::HeldBodyLimits rest = limits;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    rest.deadline = std::max(limits.deadline - spent, std::chrono::milliseconds(1));
    web::HttpRequestArgs request;
    request.url = SiteAddress() + ResolverPath;
    request.method = web::HttpMethod::Post;
    request.postText = "sid=" + postSongId() + "&str=" + token;
    return platform::text::ToText(web::HttpRequest(request, rest));
}

}  // namespace site_client
