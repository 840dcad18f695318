// The host, port and path of an address ("http://", "https://" in any letter
// case, or no scheme, which counts as http).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/text/text.h"

namespace web {

using platform::text::Text;

// The host in lower case. `rootDomainOnly` keeps only the last labels (the
// last two; with `labelCount` N given, the last N + 1). With `labelCount`
// given and `rootDomainOnly` false, the last N + 2 labels. `keepPort` keeps a
// ":" and the port behind the host.
Text UrlHost(const Text& url, bool rootDomainOnly = false, bool keepPort = false,
             std::optional<std::int32_t> labelCount = std::nullopt);
// The explicit port, else 443 when the address begins "https" and 80 otherwise.
std::int32_t UrlPort(const Text& url);

// True when the address begins with "https" in any letter case: such an
// address goes over a secure connection, to port 443 unless it names one.
bool IsSecureAddress(const Text& url);
// From the first "/" behind the host to the end, in the address's own letter
// case; "/" when there is none.
Text UrlPath(const Text& url);

}  // namespace web
