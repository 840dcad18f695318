#include "site_client/song_fetch.h"

#include "platform/net/http_read_file.h"

namespace site_client {
namespace {

bool IsSuccessStatus(long status)
{
    return status >= 200 && status <= 299;
}

}  // namespace

bool FetchSongToFile(const platform::text::Text& url, const platform::text::Text& fileName,
                     std::optional<platform::sys::FileIdentity> replacing, std::chrono::seconds stallTimeout)
{
    // The body goes to the temporary file as it arrives, so the disk works
    // while the network does; only a complete answer takes the file's name.
    platform::sys::WholeFileWriter file;
    const platform::net::BodyReceiver save{
        [&](long status, std::int64_t) { return IsSuccessStatus(status) && file.Open(fileName, replacing); },
        [&](std::span<const std::uint8_t> piece) { return file.Write(piece); }};
    const platform::net::StreamResult fetched = platform::net::HttpFetchStream(url, save, std::nullopt, stallTimeout);
    return fetched.complete && IsSuccessStatus(fetched.status) && fetched.length > 0 && file.Commit();
}

}  // namespace site_client
