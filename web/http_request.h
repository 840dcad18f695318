// The HTTP request routine: one exchange with the settled defaults of the
// programs (verb, user agent, proxy, flags, default header lines), handing
// back the body, the raw response headers and the cookies the response sets.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/net/held_body_limits.h"
#include "platform/text/text.h"

namespace web {

using platform::text::ByteBuffer;
using platform::text::Text;

// Any value other than these counts as Get.
enum class HttpMethod : std::int32_t { Get = 0, Post = 1, Head = 2 };

inline const Text DefaultUserAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
inline constexpr std::uint32_t ReadChunkSize = 1024;
inline constexpr std::uint32_t ResponseHeaderBufferSize = 5000;  // with the terminating NUL

// The arguments of HttpRequest, in their order. Every field after `url` may
// be left at its default; the out fields a caller does not want are simply
// not read.
struct HttpRequestArgs {
    Text url{};                             // in: "http://", "https://" or no scheme (http)
    HttpMethod method = HttpMethod::Get;  // in
    Text postText{};                        // in: body of Post and Head when postBytes is empty
    // in/out. Absent: automatic cookie handling, no Cookie line, no merge.
    // Given (also empty): no automatic cookies; receives itself merged with
    // the response's cookies. Non-empty: also sent as a Cookie line.
    std::optional<Text> cookies{};
    Text returnedCookies{};                 // out: "name=value" items joined by "; "
    Text headers{};                         // in/out: extra lines; receives the whole block
    Text returnedHeaders{};                 // out: raw response headers; 5000 spaces on failure
    bool noRedirect = false;              // in
    ByteBuffer postBytes{};                 // in/out: body of Post and Head; filled from postText
    Text proxy{};                           // in: empty for a direct connection
};

// Performs the exchange and returns the response body (empty when the
// request could not be opened or nothing was read). Writes the out fields of
// `args`; writes nothing when the request could not be opened. Held within
// `limits`: a body that goes on beyond limits.maxBytes gives its first
// limits.maxBytes bytes, an exchange not done within limits.deadline the part
// of the body read by then; both end the read loop as a failed read does, and
// everything else follows as after one.
ByteBuffer HttpRequest(HttpRequestArgs& args, const platform::net::HeldBodyLimits& limits = {});

// The text after the first ":", trimmed of spaces; empty without a ":".
Text HeaderLineValue(const Text& text);

}  // namespace web
