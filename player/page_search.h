// Fetching a site page, cutting its block out and picking the entries out of
// the block: the common road of the category list and the song-list pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/text/text.h"

namespace player {

// Text and title of the box shown when a page block yields no match (GBK).
inline const platform::text::Text NothingFoundMessage =
    "\xCB\xD1\xCB\xF7\xB2\xBB\xB5\xBD\xC4\xDA\xC8\xDD\xA3\xA1";  // 搜索不到内容！

// What one page can make, whatever the site sends: the search reads at most
// the first MaxSearchedBlockBytes of the block and ends after MaxPageEntries
// matches, and a name is listed cut to its first MaxListedNameChars
// characters. The site's own pages stay far below all three.
inline constexpr int MaxPageEntries = 10000;
inline constexpr std::size_t MaxSearchedBlockBytes = std::size_t{4} << 20;
inline constexpr std::size_t MaxListedNameChars = 256;

// One match of a page search: group 2 as the name, byte for byte (cut to
// MaxListedNameChars characters), and group 1 as a number.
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

// Compiles `pattern` case-insensitive into PageRegex, searches `block`
// within the bounds above, replaces LastMatches with the new matches and
// reads every match's groups, all as one step: page searches run one at a
// time. Every match of `pattern` ends with `matchEnd`, so the search leaves
// out what follows the last `matchEnd` of the block: nothing there can match,
// and the pattern's shortest run would otherwise scan it to the end from
// every link before it.
std::vector<PageEntry> SearchPage(const platform::text::Text& block, const platform::text::Text& pattern,
                                  const platform::text::Text& matchEnd);

// Shows the nothing-found box (OK button alone) and returns when it is closed.
void ShowNothingFound();

}  // namespace player
