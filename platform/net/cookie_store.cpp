#include "platform/net/cookie_store.h"

#include <map>
#include <mutex>
#include <string_view>

namespace platform::net {
namespace {

// Fields of a cookie-file line: domain, subdomains, path, secure, expiry,
// name, value. A cookie is identified by its domain, path and name.
std::string CookieKey(std::string_view line) {
    constexpr std::string_view httpOnlyPrefix = "#HttpOnly_";
    if (line.starts_with(httpOnlyPrefix)) {
        line.remove_prefix(httpOnlyPrefix.size());
    }
    std::string key;
    std::size_t field = 0;
    for (const char c : line) {
        if (c == '\t') {
            ++field;
            if (field == 1 || field == 3 || field == 6) {
                key += '\t';
            }
        } else if (field == 0 || field == 2 || field == 5) {
            key += c;
        }
    }
    return key;
}

using CookieMap = std::map<std::string, std::string>;  // key -> line

CookieMap ByKey(const CookieLines& lines) {
    CookieMap map;
    for (const auto& line : lines) {
        map.insert_or_assign(CookieKey(line), line);
    }
    return map;
}

struct Store {
    std::mutex mutex;
    CookieMap cookies;
};

Store& TheStore() {
    // Never destroyed: handles and transfers may outlive the program's static objects.
    static auto* const store = new Store;
    return *store;
}

}  // namespace

CookieLines StoredCookies() {
    auto& store = TheStore();
    const std::lock_guard lock(store.mutex);
    CookieLines lines;
    lines.reserve(store.cookies.size());
    for (const auto& [key, line] : store.cookies) {
        lines.push_back(line);
    }
    return lines;
}

void StoreCookieChanges(const CookieLines& before, const CookieLines& after) {
    const CookieMap started = ByKey(before);
    const CookieMap ended = ByKey(after);
    auto& store = TheStore();
    const std::lock_guard lock(store.mutex);
    for (const auto& [key, line] : ended) {
        const auto old = started.find(key);
        if (old == started.end() || old->second != line) {
            store.cookies.insert_or_assign(key, line);
        }
    }
    for (const auto& [key, line] : started) {
        const auto stored = store.cookies.find(key);
        if (!ended.contains(key) && stored != store.cookies.end() && stored->second == line) {
            store.cookies.erase(stored);
        }
    }
}

}  // namespace platform::net
