#include "site_client/resolve_song_address.h"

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

Text ResolveSongAddress(const Text& songId, const std::function<Text()>& postSongId)
{
    const Text page = platform::text::ToText(platform::net::HttpReadFile(SiteAddress() + SongPagePath + songId));
    const Text token = web::TextBetween(page, TokenStartMarker, TokenEndMarker);

    web::HttpRequestArgs request;
    request.url = SiteAddress() + ResolverPath;
    request.method = web::HttpMethod::Post;
    request.postText = "sid=" + postSongId() + "&str=" + token;
    return platform::text::ToText(web::HttpRequest(request));
}

}  // namespace site_client
