#include "player/page_search.h"

#include <mutex>
#include <string_view>

#include "platform/net/http_read_file.h"
#include "platform/sys/threads.h"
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

// The first `count` characters of a GBK text. A byte of 0x80 or above starts
// a double-byte character, or a four-byte one where a digit follows it
// (GB18030), so no character is cut in half.
Text FirstCharacters(const Text& text, std::size_t count)
{
    std::size_t end = 0;
    for (std::size_t characters = 0; characters < count && end < text.size(); ++characters) {
        if (static_cast<unsigned char>(text[end]) < 0x80) {
            end += 1;
        } else if (end + 1 < text.size() && text[end + 1] >= '0' && text[end + 1] <= '9') {
            end += 4;
        } else {
            end += 2;
        }
    }
    return text.substr(0, end);
}

// The part of `block` that a search reads: its first MaxSearchedBlockBytes,
// up to and with the last `matchEnd` in them.
Text SearchedPart(const Text& block, const Text& matchEnd)
{
    const std::string_view bounded = std::string_view(block).substr(0, MaxSearchedBlockBytes);
    const std::size_t last = bounded.rfind(matchEnd);
    return last == std::string_view::npos ? Text() : Text(bounded.substr(0, last + matchEnd.size()));
}

}  // namespace

Text FetchPageBlock(const Text& address, const Text& blockStart, const Text& blockEnd)
{
    const platform::text::ByteBuffer body = platform::net::HttpReadFile(address);
    // A run that is ending does not go through a page that may be large.
    if (platform::sys::ShutdownBegun()) {
        return {};
    }
    const Text page = platform::text::ToText(body);
    return platform::sys::ShutdownBegun() ? Text() : web::TextBetween(page, blockStart, blockEnd);
}

std::vector<PageEntry> SearchPage(const Text& block, const Text& pattern, const Text& matchEnd)
{
    const Text searched = SearchedPart(block, matchEnd);
    std::lock_guard lock(pageSearchMutex);
    PageRegex->Create(pattern, false);
    LastMatches = std::make_unique<platform::regex::MatchList>(PageRegex->SearchAll(searched, MaxPageEntries));
    std::vector<PageEntry> entries;
    entries.reserve(static_cast<std::size_t>(LastMatches->Count()));
    for (const auto& match : *LastMatches) {
        entries.push_back({FirstCharacters(match.GetSubmatchText(searched, 2), MaxListedNameChars),
                           platform::text::ToInt(match.GetSubmatchText(searched, 1))});
    }
    return entries;
}

void ShowNothingFound()
{
    platform::ui::InfoBox(NothingFoundMessage, 0, NothingFoundMessage);
}

}  // namespace player
