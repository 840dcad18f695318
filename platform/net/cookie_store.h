// The process's cookie store: every request that keeps automatic cookie
// handling takes the stored cookies into its transfer before it starts and
// gives back what the transfer changed after it ends. libcurl applies its own
// domain, path and expiry rules to the cookies inside a transfer.
#pragma once

#include <string>
#include <vector>

namespace platform::net {

// Cookies as libcurl lists them: one Netscape cookie-file line each.
using CookieLines = std::vector<std::string>;

// A copy of the stored cookies.
CookieLines StoredCookies();

// Records what one transfer did: it started with `before` and ended with
// `after`. Cookies it added or changed are stored, cookies it dropped
// (deleted or expired) are removed; cookies that other transfers changed
// meanwhile and this one did not touch stay as they are.
void StoreCookieChanges(const CookieLines& before, const CookieLines& after);

}  // namespace platform::net
