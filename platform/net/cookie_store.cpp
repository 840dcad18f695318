#include "platform/net/cookie_store.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace platform::net {
namespace {

constexpr std::string_view HttpOnlyPrefix = "#HttpOnly_";

// The fields of a cookie-file line: domain, subdomains, path, secure, expiry,
// name, value.
constexpr std::size_t DomainField = 0;
constexpr std::size_t PathField = 2;
constexpr std::size_t NameField = 5;

std::string_view Field(std::string_view line, std::size_t index) {
    if (line.starts_with(HttpOnlyPrefix)) {
        line.remove_prefix(HttpOnlyPrefix.size());
    }
    for (std::size_t field = 0; field < index; ++field) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            return {};
        }
        line.remove_prefix(tab + 1);
    }
    return line.substr(0, line.find('\t'));
}

// A cookie is identified by its domain, path and name.
std::string CookieKey(std::string_view line) {
    std::string key(Field(line, DomainField));
    key.append("\t").append(Field(line, PathField)).append("\t").append(Field(line, NameField));
    return key;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The domain a cookie belongs to, as hosts are looked up: lower case, without
// the dot that marks a cookie for the domain's subdomains too.
std::string HostOf(std::string_view line) {
    std::string_view domain = Field(line, DomainField);
    if (domain.starts_with('.')) {
        domain.remove_prefix(1);
    }
    return Lower(domain);
}

using CookieMap = std::unordered_map<std::string, std::string>;  // key -> line

CookieMap ByKey(const CookieLines& lines) {
    CookieMap map;
    for (const auto& line : lines) {
        map.insert_or_assign(CookieKey(line), line);
    }
    return map;
}

struct Cookie {
    std::string line;
    std::string host;
    std::uint64_t setAt = 0;  // when it was last set, on the store's own clock
};

// The cookies by key, with two orders of setting: of all cookies, and of
// those of each host. Each operation costs time in proportion to the
// cookies it touches and the logarithm of the store's size.
class Store {
public:
    CookieLines All() const {
        CookieLines lines;
        lines.reserve(cookies_.size());
        for (const auto& [setAt, entry] : order_) {
            lines.push_back(entry->second.line);
        }
        return lines;
    }

    CookieLines For(std::string_view host, DomainsTaken& taken) {
        std::string domain = Lower(host);
        if (domain.starts_with('[') && domain.ends_with(']')) {
            domain = domain.substr(1, domain.size() - 2);
        }
        std::vector<std::pair<std::uint64_t, const std::string*>> found;
        for (std::string_view level = domain;;) {
            // A domain is taken once, held cookies or not: what the transfer
            // holds of it by a later request is its own.
            const auto held = taken.emplace(level).second ? byHost_.find(std::string(level)) : byHost_.end();
            if (held != byHost_.end()) {
                for (const auto& [setAt, entry] : held->second) {
                    found.emplace_back(setAt, &entry->second.line);
                }
            }
            const std::size_t dot = level.find('.');
            if (dot == std::string_view::npos) {
                break;
            }
            level.remove_prefix(dot + 1);
        }
        std::sort(found.begin(), found.end());
        CookieLines lines;
        lines.reserve(found.size());
        for (const auto& [setAt, line] : found) {
            lines.push_back(*line);
        }
        return lines;
    }

    const std::string* Find(const std::string& key) const {
        const auto found = cookies_.find(key);
        return found == cookies_.end() ? nullptr : &found->second.line;
    }

    // Stores the cookie as the most recently set, then drops the least
    // recently set of its host and of all beyond the bounds.
    void Set(const std::string& key, const std::string& line) {
        const auto [found, added] = cookies_.try_emplace(key);
        if (!added) {
            Unlink(found->second);
        }
        found->second = Cookie{line, HostOf(line), ++clock_};
        order_.emplace(found->second.setAt, &*found);
        auto& ofHost = byHost_[found->second.host];
        ofHost.emplace(found->second.setAt, &*found);
        while (ofHost.size() > MaxCookiesPerHost) {
            Remove(ofHost.begin()->second->first);
        }
        while (cookies_.size() > MaxCookies) {
            Remove(order_.begin()->second->first);
        }
    }

    void Remove(const std::string& key) {
        const auto found = cookies_.find(key);
        if (found != cookies_.end()) {
            Unlink(found->second);
            cookies_.erase(found);
        }
    }

private:
    void Unlink(const Cookie& cookie) {
        order_.erase(cookie.setAt);
        const auto ofHost = byHost_.find(cookie.host);
        ofHost->second.erase(cookie.setAt);
        if (ofHost->second.empty()) {
            byHost_.erase(ofHost);
        }
    }

    using Entry = std::pair<const std::string, Cookie>;

    // The orders refer to the entries of `cookies_`, which stay in place.
    std::unordered_map<std::string, Cookie> cookies_;
    std::map<std::uint64_t, Entry*> order_;  // setAt -> entry, over all cookies
    std::unordered_map<std::string, std::map<std::uint64_t, Entry*>> byHost_;
    std::uint64_t clock_ = 0;
};

struct Shared {
    std::mutex mutex;
    Store store;
};

Shared& TheStore() {
    // Never destroyed: handles and transfers may outlive the program's static objects.
    static auto* const shared = new Shared;
    return *shared;
}

}  // namespace

CookieLines StoredCookies() {
    auto& shared = TheStore();
    const std::lock_guard lock(shared.mutex);
    return shared.store.All();
}

CookieLines StoredCookiesFor(std::string_view host) {
    DomainsTaken taken;
    return StoredCookiesFor(host, taken);
}

CookieLines StoredCookiesFor(std::string_view host, DomainsTaken& taken) {
    auto& shared = TheStore();
    const std::lock_guard lock(shared.mutex);
    return shared.store.For(host, taken);
}

void StoreCookieChanges(const CookieLines& before, const CookieLines& after,
                        const std::vector<std::string>& namesSet) {
    const CookieMap started = ByKey(before);
    const std::unordered_set<std::string_view> setAgain(namesSet.begin(), namesSet.end());
    auto& shared = TheStore();
    const std::lock_guard lock(shared.mutex);
    auto& store = shared.store;
    std::unordered_set<std::string> ended;
    for (const auto& line : after) {
        ended.insert(CookieKey(line));
    }
    for (const auto& [key, line] : started) {
        const std::string* stored = store.Find(key);
        if (!ended.contains(key) && stored != nullptr && *stored == line) {
            store.Remove(key);
        }
    }
    for (const auto& line : after) {
        const std::string key = CookieKey(line);
        const auto old = started.find(key);
        const bool changed = old == started.end() || old->second != line;
        const std::string* stored = store.Find(key);
        if (changed || (stored != nullptr && *stored == line && setAgain.contains(Field(line, NameField)))) {
            store.Set(key, line);
        }
    }
}

}  // namespace platform::net
