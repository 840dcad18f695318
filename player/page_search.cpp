#include "player/page_search.h"

#include <mutex>

#include "platform/net/http_read_file.h"
#include "platform/text/text_ops.h"
#include "platform/ui/message_box.h"
#include "player/globals.h"
#include "web/text_between.h"

namespace player {

using platform::text::Text;

namespace {

// Keeps compile, search, replacement of LastMatches and the reading of its
// matches one step.
std::mutex pageSearchMutex;

}  // namespace

Text FetchPageBlock(const Text& address, const Text& blockStart, const Text& blockEnd)
{
    const Text page = platform::text::ToText(platform::net::HttpReadFile(address));
    return web::TextBetween(page, blockStart, blockEnd);
}

std::vector<PageEntry> SearchPage(const Text& block, const Text& pattern)
{
    std::lock_guard lock(pageSearchMutex);
    PageRegex->Create(pattern, false);
    LastMatches = std::make_unique<platform::regex::MatchList>(PageRegex->SearchAll(block));
    std::vector<PageEntry> entries;
    entries.reserve(static_cast<std::size_t>(LastMatches->Count()));
    for (const auto& match : *LastMatches) {
        entries.push_back({match.GetSubmatchText(block, 2), platform::text::ToInt(match.GetSubmatchText(block, 1))});
    }
    return entries;
}

void ShowNothingFound()
{
    platform::ui::InfoBox(NothingFoundMessage, 0, NothingFoundMessage);
}

}  // namespace player
