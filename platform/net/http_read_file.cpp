#include "platform/net/http_read_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <new>
#include <optional>
#include <span>

#include <curl/curl.h>
#include <sys/mman.h>

#include "platform/net/internet.h"

namespace platform::net {
namespace {

const Text ReadFileAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
const Text ReadFileHeaders = "Accept: */*\r\n\r\n";

struct HttpAddress {
    bool secure = false;
    Text host;
    int port = 0;
    Text path;  // with its query
};

using UrlPtr = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

std::optional<Text> UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK) {
        return std::nullopt;
    }
    Text copy(text);
    curl_free(text);
    return copy;
}

std::optional<HttpAddress> ParseHttpAddress(const Text& address) {
    const UrlPtr url(curl_url(), &curl_url_cleanup);
    if (!url || address.empty() || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), CURLU_ALLOW_SPACE) != CURLUE_OK) {
        return std::nullopt;
    }
    const auto scheme = UrlPart(url.get(), CURLUPART_SCHEME);
    auto host = UrlPart(url.get(), CURLUPART_HOST);
    const auto port = UrlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    const auto path = UrlPart(url.get(), CURLUPART_PATH);
    const auto query = UrlPart(url.get(), CURLUPART_QUERY);
    if (!scheme || (*scheme != "http" && *scheme != "https") || !host || !port || !path) {
        return std::nullopt;
    }
    if (host->starts_with("[") && host->ends_with("]")) {
        *host = host->substr(1, host->size() - 2);
    }
    HttpAddress parts{*scheme == "https", *host, std::stoi(*port), *path};
    if (query) {
        parts.path += "?" + *query;
    }
    return parts;
}

// Closes the session, and with it everything opened under it.
struct SessionCloser {
    InternetHandle session;
    ~SessionCloser() {
        if (session != 0) {
            InternetCloseHandle(session);
        }
    }
};

std::int64_t QueryNumber(InternetHandle request, std::uint32_t infoLevel) {
    std::array<char, 32> answer{};
    std::uint32_t length = 0;
    std::int64_t value = -1;
    if (HttpQueryInfo(request, infoLevel, answer, length)) {
        std::from_chars(answer.data(), answer.data() + length, value);
    }
    return value;
}

// A large body fills far fewer pages when the system may back its room
// with huge pages.
void PreferHugePages(const ByteBuffer& body) {
    constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(body.data());
    const std::uintptr_t first = (start + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = (start + body.capacity()) & ~(hugePage - 1);
    if (last > first) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

// Hands the body to the receiver to its end, each piece as the transfer
// received it. True when it ended without a failure and without being stopped.
bool ReadBody(InternetHandle request, const BodyReceiver& receiver, std::uint64_t& length) {
    return InternetReadFileStreamed(request, [&](std::span<const std::uint8_t> piece) {
        length += piece.size();
        return receiver.onPiece(piece);
    });
}

}  // namespace

StreamResult HttpFetchStream(const Text& url, const BodyReceiver& receiver,
                             std::optional<std::chrono::milliseconds> deadline, std::chrono::seconds stallTimeout) {
    StreamResult result;
    const auto address = ParseHttpAddress(url);
    if (!address) {
        return result;
    }
    const SessionCloser closer{InternetOpen(ReadFileAgent, INTERNET_OPEN_TYPE_PRECONFIG, std::nullopt, std::nullopt)};
    const InternetHandle connection = closer.session == 0 ? 0 : InternetConnect(closer.session, address->host, address->port);
    const std::uint32_t flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP |
                                INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS |
                                (address->secure ? INTERNET_FLAG_SECURE : 0);
    const InternetHandle request =
        connection == 0 ? 0 : HttpOpenRequest(connection, "GET", address->path, "HTTP/1.0", flags, deadline, stallTimeout);
    if (request == 0) {
        return result;
    }
    HttpSendRequest(request, ReadFileHeaders, {});
    result.status = std::max<long>(0, static_cast<long>(QueryNumber(request, HTTP_QUERY_STATUS_CODE)));
    const std::int64_t contentLength = QueryNumber(request, HTTP_QUERY_CONTENT_LENGTH);
    if (!receiver.onHeaders(result.status, contentLength)) {
        return result;
    }
    const bool ended = ReadBody(request, receiver, result.length);
    result.complete = ended && (contentLength < 0 || result.length == static_cast<std::uint64_t>(contentLength));
    return result;
}

FetchResult HttpFetch(const Text& url, const HeldBodyLimits& limits) {
    FetchResult result;
    const BodyReceiver keep{
        [&](long, std::int64_t contentLength) {
            if (contentLength > 0) {
                // Only a claim of the server: when the room cannot be had, the
                // body grows as it arrives instead.
                try {
                    result.body.reserve(std::min<std::uint64_t>(contentLength, limits.maxBytes));
                    PreferHugePages(result.body);
                } catch (const std::bad_alloc&) {
                }
            }
            return true;
        },
        [&](std::span<const std::uint8_t> piece) {
            // A body beyond the limit ends the fetch like a failed read, with
            // its first maxBytes bytes; one larger than memory, with the
            // bytes kept so far.
            const std::size_t room = limits.maxBytes - result.body.size();
            try {
                result.body.insert(result.body.end(), piece.begin(), piece.begin() + std::min(room, piece.size()));
                return piece.size() <= room;
            } catch (const std::bad_alloc&) {
                return false;
            }
        }};
    const StreamResult streamed = HttpFetchStream(url, keep, limits.deadline);
    result.complete = streamed.complete;
    result.status = streamed.status;
    return result;
}

ByteBuffer HttpReadFile(const Text& url) {
    return HttpFetch(url).body;
}

}  // namespace platform::net
