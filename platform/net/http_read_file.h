// The page and file fetch of the programs.
#pragma once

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
// thread; may be called from several threads at once.
ByteBuffer HttpReadFile(const Text& url);

// The same request, also telling how the transfer ended.
FetchResult HttpFetch(const Text& url);

}  // namespace platform::net
