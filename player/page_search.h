// Fetching a site page, cutting its block out and picking the entries out of
// the block: the common road of the category list and the song-list pages.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text/text.h"

namespace player {

// Text and title of the box shown when a page block yields no match (GBK).
inline const platform::text::Text NothingFoundMessage =
    "\xCB\xD1\xCB\xF7\xB2\xBB\xB5\xBD\xC4\xDA\xC8\xDD\xA3\xA1";  // 搜索不到内容！

// One match of a page search: group 2 as the name, byte for byte, and
// group 1 as a number.
struct PageEntry {
    platform::text::Text name;
    std::int32_t number = 0;

    bool operator==(const PageEntry&) const = default;
};

// The body of `address` as a text (its bytes up to the first NUL), cut
// between `blockStart` and `blockEnd`; empty when the fetch fails or either
// marker is missing.
platform::text::Text FetchPageBlock(const platform::text::Text& address,
                                    const platform::text::Text& blockStart,
                                    const platform::text::Text& blockEnd);

// Compiles `pattern` case-insensitive into PageRegex, searches `block`,
// replaces LastMatches with the new matches and reads every match's groups,
// all as one step: page searches run one at a time.
std::vector<PageEntry> SearchPage(const platform::text::Text& block, const platform::text::Text& pattern);

// Shows the nothing-found box (OK button alone) and returns when it is closed.
void ShowNothingFound();

}  // namespace player
