// The demo site's pages as the Lyrafen web server writes them (GBK bytes).
#pragma once

#include "platform/text/text.h"
#include "demo_site/catalogue.h"

namespace demo_site {

// The opening and closing markers around the category block and the song
// block, byte for byte as the site writes them.
extern const Text CategoryBlockStart;  // 99 bytes, LF line ends
extern const Text CategoryBlockEnd;    // 115 bytes
extern const Text SongListBlockStart;  // 128 bytes, CR LF line ends, ends in CR
extern const Text SongListBlockEnd;    // 39 bytes
extern const Text TokenStartMarker;    // flashplay(" and a double quote

// "/music/cat": every category of the catalogue.
Text CategoryPage(const Catalogue& catalogue);
// "/music/catsong/cat<N>[/<page>]": one page of a category's songs; a page
// beyond the last holds the block without songs. The category must exist.
Text SongListPage(const Catalogue& catalogue, int category, int page);
// "/song/<id>": the song's page with its token.
Text SongPage(const Song& song);
// An HTML error page for the status.
Text ErrorPageFor(int status);

}  // namespace demo_site
