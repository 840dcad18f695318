// The page and file fetch of the programs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "platform/net/held_body_limits.h"
#include "platform/text/text.h"

namespace platform::net {

using platform::text::ByteBuffer;
using platform::text::Text;

// How a fetch ended.
struct FetchResult {
    ByteBuffer body;        // the bytes read, also when the transfer broke off
    bool complete = false;  // reached its end without error, all of Content-Length when given
    long status = 0;        // the final HTTP status; 0 when there was none
};

// One GET of an http or https address ("HTTP/1.0", redirects followed, the
// process's cookies, the proxy of the environment); the body as read, the
// part before a failure when reading broke off. Any other address gives the
// empty buffer without traffic. The status is not looked at. Blocks its
// thread; may be called from several threads at once. Held within the
// default HeldBodyLimits: a longer body gives its first MaxHeldBodyBytes
// bytes, a fetch not done within HeldBodyDeadline the bytes read by then.
ByteBuffer HttpReadFile(const Text& url);

// The same request, also telling how the transfer ended; a fetch cut off by
// `limits` is not complete.
FetchResult HttpFetch(const Text& url, const HeldBodyLimits& limits = {});

// Takes a streamed body as it arrives.
struct BodyReceiver {
    // Called once the final response's headers are in, before any piece, with
    // the status (0 when there was none) and the announced Content-Length
    // (-1 when none); false leaves the body unread.
    std::function<bool(long status, std::int64_t contentLength)> onHeaders;
    // Called with each piece of the body in order, never with an empty one;
    // false ends the fetch there.
    std::function<bool(std::span<const std::uint8_t> piece)> onPiece;
};

// How a streamed fetch ended.
struct StreamResult {
    bool complete = false;     // as FetchResult::complete; false when a receiver stopped it
    long status = 0;           // the final HTTP status; 0 when there was none
    std::uint64_t length = 0;  // the body bytes handed to the receiver
};

// The same request, handing the body to `receiver` piece by piece as it
// arrives instead of holding it. Without a `deadline` it runs as long as the
// body keeps coming, failing when nothing arrives for `stallTimeout`; with
// one, a transfer not complete by then ends as a failed read.
StreamResult HttpFetchStream(const Text& url, const BodyReceiver& receiver,
                             std::optional<std::chrono::milliseconds> deadline = std::nullopt,
                             std::chrono::seconds stallTimeout = StallTimeout);

}  // namespace platform::net
