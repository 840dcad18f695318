// Turning a song number into the address of its MP3 file: the song's page on
// the site carries a token, and the site's resolver answers a form post of
// the song number and that token with the address.
#pragma once

#include <functional>

#include "platform/net/held_body_limits.h"
#include "platform/text/text.h"

namespace site_client {

// The song page's address is SiteAddress() + SongPagePath + song number.
inline const platform::text::Text SongPagePath = "/song/";
// The resolver's address is SiteAddress() + ResolverPath.
inline const platform::text::Text ResolverPath = "/time.php";
// The token on the song page lies between these two markers.
inline const platform::text::Text TokenStartMarker = "flashplay(\"";
inline const platform::text::Text TokenEndMarker = "\"";

// The address of song `songId`: a GET of its page, then a POST of
// "sid=" + songId + "&str=" + token to the resolver, whose body (up to its
// first NUL) is the result, unchecked. Nothing is encoded. Failures flow on as
// values: no page or no token still posts an empty token; no answer gives the
// empty text. Blocks the calling thread; keeps no state. The page and the
// post together take at most one held-body deadline, so a slow site holds
// the caller no longer than a single page fetch may.
platform::text::Text ResolveSongAddress(const platform::text::Text& songId);

// The same, with the song number of the post taken from `postSongId` once
// the page has arrived (the page address uses `songId`), within `limits`:
// their deadline covers the page and the post together.
platform::text::Text ResolveSongAddress(const platform::text::Text& songId,
                                        const std::function<platform::text::Text()>& postSongId,
                                        const platform::net::HeldBodyLimits& limits = {});

}  // namespace site_client
