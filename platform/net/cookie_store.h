// The process's cookie store: every request that keeps automatic cookie
// handling takes the stored cookies of its host into its transfer before it
// is sent (each request of the transfer, those after a redirect too) and
// gives back what the transfer changed after it ends. libcurl applies its own
// domain, path and expiry rules to the cookies inside a transfer.
//
// The store is bounded: it holds at most MaxCookiesPerHost cookies of one
// domain and MaxCookies in all, and drops the least recently set first. A
// cookie that a response sets again counts as newly set.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform::net {

// The most cookies kept for one domain (a cookie's own domain, as the site
// set it or as the host that set it).
inline constexpr std::size_t MaxCookiesPerHost = 180;
// The most cookies kept in all.
inline constexpr std::size_t MaxCookies = 3000;

// Cookies as libcurl lists them: one Netscape cookie-file line each.
using CookieLines = std::vector<std::string>;

// A copy of the stored cookies, the least recently set first.
CookieLines StoredCookies();

// The stored cookies that a request to `host` may carry: those of the host
// itself and of each domain above it, the least recently set first. Costs
// time in proportion to what it gives, whatever the store holds.
CookieLines StoredCookiesFor(std::string_view host);

// The domains whose stored cookies a transfer holds already.
using DomainsTaken = std::set<std::string>;

// StoredCookiesFor for a later request of a transfer that holds the cookies
// of the domains in `taken`: only those of the other domains, which are
// added to `taken`. What the transfer holds stays as it has changed it.
CookieLines StoredCookiesFor(std::string_view host, DomainsTaken& taken);

// Records what one transfer did: it started with `before` and ended with
// `after`. Cookies it added or changed are stored as set now, and so are
// unchanged ones of `after` whose name is in `namesSet` (the names that its
// responses set); cookies it dropped (deleted or expired) are removed;
// cookies that other transfers changed meanwhile and this one did not touch
// stay as they are.
void StoreCookieChanges(const CookieLines& before, const CookieLines& after,
                        const std::vector<std::string>& namesSet = {});

}  // namespace platform::net
