#include "platform/net/cookie_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/net/http_read_file.h"
#include "platform/net/internet.h"
#include "platform/net/transfer.h"
#include "tests/support/loopback_server.h"

namespace platform::net {
namespace {

using loopback::RecordedRequest;
using loopback::Reply;
using loopback::Response;
using loopback::Server;

constexpr int NewPerAnswer = 49;  // with "keep", the most Set-Cookie lines libcurl takes from one answer

// A hostile site: "/flood/N" sets NewPerAnswer new cookies fN_0, fN_1, ...
// and sets "keep" again, unchanged; "/drop" deletes "keep"; "/held" sends
// the start of a body and holds the rest; anything else answers with the
// Cookie line it got.
Reply HostileSite(const RecordedRequest& request) {
    const auto flood = request.requestLine.find("/flood/");
    if (flood != std::string::npos) {
        const std::size_t start = flood + 7;
        const std::string batch = request.requestLine.substr(start, request.requestLine.find(' ', start) - start);
        std::vector<std::string> lines{"Set-Cookie: keep=1; Path=/"};
        for (int i = 0; i < NewPerAnswer; ++i) {
            lines.push_back("Set-Cookie: f" + batch + "_" + std::to_string(i) + "=v; Path=/");
        }
        return Reply{Response(200, "", lines)};
    }
    if (request.requestLine.find("/drop") != std::string::npos) {
        return Reply{Response(200, "", {"Set-Cookie: keep=; Max-Age=0; Path=/"})};
    }
    if (request.requestLine.find("/held") != std::string::npos) {
        return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nfirst", true};
    }
    return Reply{Response(200, request.Header("Cookie"))};
}

std::string AsString(const ByteBuffer& bytes) { return std::string(bytes.begin(), bytes.end()); }

// One GET of http://host/path through `proxy` (host:port), as the site at
// that host would be reached; the body.
std::string GetViaProxy(const std::string& proxy, const std::string& host, const std::string& path) {
    const InternetHandle session = InternetOpen(std::nullopt, INTERNET_OPEN_TYPE_PROXY, proxy, std::nullopt);
    const InternetHandle connection = InternetConnect(session, host, 80);
    const InternetHandle request = HttpOpenRequest(connection, "GET", path, "HTTP/1.1", INTERNET_FLAG_RELOAD);
    HttpSendRequest(request, "", {});
    std::string body;
    std::vector<std::uint8_t> buffer(4096);
    std::uint32_t count = 0;
    while (InternetReadFile(request, buffer, count) && count > 0) {
        body.append(buffer.begin(), buffer.begin() + count);
    }
    InternetCloseHandle(session);
    return body;
}

// The names of the cookies of a Cookie line.
std::vector<std::string> CookieNames(const std::string& cookieLine) {
    std::vector<std::string> names;
    for (std::size_t start = 0; start < cookieLine.size();) {
        const std::size_t end = std::min(cookieLine.find("; ", start), cookieLine.size());
        const std::string item = cookieLine.substr(start, end - start);
        names.push_back(item.substr(0, item.find('=')));
        start = end + 2;
    }
    return names;
}

// The batch number of a flood cookie's name, -1 for any other.
int Batch(const std::string& name) {
    return name.starts_with("f") ? std::stoi(name.substr(1, name.find('_') - 1)) : -1;
}

void Flood(const Server& site, int answers) {
    for (int batch = 0; batch < answers; ++batch) {
        HttpReadFile(site.Url("/flood/" + std::to_string(batch)));
    }
}

std::string ProxyOf(const Server& site) { return "127.0.0.1:" + std::to_string(site.Port()); }
std::string FloodHost(int k) { return "h" + std::to_string(k) + ".example.com"; }

// The same site reached as hosts FloodHost(0), FloodHost(1), ... in turn,
// through a proxy, each flooding more than MaxCookiesPerHost.
constexpr int AnswersPerHost = 4;
void FloodHosts(const Server& site, int hosts) {
    for (int k = 0; k < hosts; ++k) {
        for (int batch = 0; batch < AnswersPerHost; ++batch) {
            GetViaProxy(ProxyOf(site), FloodHost(k), "/flood/" + std::to_string(k * AnswersPerHost + batch));
        }
    }
}

TEST(CookieStoreTest, ASiteSettingNewCookiesOnEveryAnswerKeepsToItsHostsBound) {
    Server site(&HostileSite);
    const int answers = 100;
    Flood(site, answers);
    EXPECT_EQ(StoredCookies().size(), MaxCookiesPerHost);
    EXPECT_EQ(StoredCookiesFor("127.0.0.1").size(), MaxCookiesPerHost);

    // What goes out: "keep", set again by every answer, and only the newest
    // of the rest; libcurl may send fewer than it holds.
    const auto names = CookieNames(AsString(HttpReadFile(site.Url("/show"))));
    EXPECT_LE(names.size(), MaxCookiesPerHost);
    EXPECT_GE(names.size(), 100u);
    EXPECT_NE(std::find(names.begin(), names.end(), "keep"), names.end());
    const int oldestKept = answers - static_cast<int>((MaxCookiesPerHost + NewPerAnswer - 1) / NewPerAnswer);
    const auto stale = std::count_if(names.begin(), names.end(),
                                     [&](const std::string& name) { return name != "keep" && Batch(name) < oldestKept; });
    EXPECT_EQ(stale, 0);

    // A deletion is honoured as before (libcurl hands the deleted cookie back
    // as expired, and drops it when the next transfer takes it in).
    HttpReadFile(site.Url("/drop"));
    const auto after = CookieNames(AsString(HttpReadFile(site.Url("/show"))));
    EXPECT_EQ(std::find(after.begin(), after.end(), "keep"), after.end());
    EXPECT_EQ(StoredCookies().size(), MaxCookiesPerHost - 1);
}

TEST(CookieStoreTest, TheWholeStoreKeepsToItsBoundDroppingTheLeastRecentlySetHostsFirst) {
    Server site(&HostileSite);
    const int hosts = 20;
    FloodHosts(site, hosts);
    EXPECT_EQ(StoredCookies().size(), MaxCookies);
    const long dropped = hosts * static_cast<long>(MaxCookiesPerHost) - static_cast<long>(MaxCookies);
    for (int k = 0; k < hosts; ++k) {
        const long left = std::clamp((k + 1) * static_cast<long>(MaxCookiesPerHost) - dropped, 0L,
                                     static_cast<long>(MaxCookiesPerHost));
        EXPECT_EQ(StoredCookiesFor(FloodHost(k)).size(), static_cast<std::size_t>(left)) << FloodHost(k);
    }
    EXPECT_EQ(GetViaProxy(ProxyOf(site), FloodHost(0), "/show"), "");
    EXPECT_NE(GetViaProxy(ProxyOf(site), FloodHost(hosts - 1), "/show").find("keep=1"), std::string::npos);
}

// The work of handing the store to a transfer stays small however much a
// site has set: it takes in its host's share only. The deadline of a held
// body covers that work.
TEST(CookieStoreTest, AFullStoreCostsAFetchLittleAndItsDeadlineHolds) {
    Server site(&HostileSite);
    FloodHosts(site, static_cast<int>(MaxCookies / MaxCookiesPerHost));
    Flood(site, 120);
    ASSERT_EQ(StoredCookies().size(), MaxCookies);
    const std::size_t own = StoredCookiesFor("127.0.0.1").size();
    ASSERT_EQ(own, MaxCookiesPerHost);
    const std::uint64_t before = CookiesTakenIn();
    EXPECT_TRUE(HttpFetch(site.Url("/show")).complete);
    EXPECT_EQ(CookiesTakenIn() - before, own);

    using Clock = std::chrono::steady_clock;
    HeldBodyLimits limits;
    limits.deadline = std::chrono::milliseconds(300);
    const auto start = Clock::now();
    const FetchResult held = HttpFetch(site.Url("/held"), limits);
    const auto spent = Clock::now() - start;
    EXPECT_FALSE(held.complete);
    EXPECT_EQ(AsString(held.body), "first");
    // Without the deadline the body would be held until the 60 s stall
    // bound; the margin leaves a busy machine room.
    EXPECT_LT(spent, limits.deadline + std::chrono::seconds(4));
}

// One server reached as 127.0.0.1 and as localhost: "/set" sets a cookie of
// the host asked, "/away" sends a 302 to localhost's "/show", anything else
// answers with the Cookie line it got.
Reply TwoHostSite(const RecordedRequest& request) {
    if (request.requestLine.starts_with("GET /set ")) {
        return Reply{Response(200, "", {"Set-Cookie: session=s1; Path=/"})};
    }
    if (request.requestLine.starts_with("GET /away ")) {
        std::string host = request.Header("Host");
        host.replace(0, host.find(':'), "localhost");
        return Reply{Response(302, "", {"Location: http://" + host + "/show"})};
    }
    return Reply{Response(200, request.Header("Cookie"))};
}

// Each request of a transfer carries the stored cookies of its own host:
// those of the host that a redirect leads to as well.
TEST(CookieStoreTest, ARedirectToAnotherHostCarriesThatHostsStoredCookies) {
    Server site(&TwoHostSite);
    const std::string localhost = "http://localhost:" + std::to_string(site.Port());
    HttpReadFile(localhost + "/set");
    ASSERT_EQ(StoredCookiesFor("localhost").size(), 1u);

    EXPECT_EQ(AsString(HttpReadFile(site.Url("/away"))), "session=s1");
    const auto requests = site.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].Header("Host"), "localhost:" + std::to_string(site.Port()));
    // Not to 127.0.0.1, before the redirect or later.
    EXPECT_EQ(requests[1].Header("Cookie").find("session"), std::string::npos);
    EXPECT_EQ(AsString(HttpReadFile(site.Url("/show"))).find("session"), std::string::npos);
}

// A cookie set for a domain goes to every host under it, and to no other.
TEST(CookieStoreTest, ACookieForAParentDomainGoesToTheHostsUnderIt) {
    Server site([](const RecordedRequest& request) {
        if (request.requestLine.find("/wide ") != std::string::npos) {
            return Reply{Response(200, "", {"Set-Cookie: wide=1; Domain=example.org; Path=/"})};
        }
        return Reply{Response(200, request.Header("Cookie"))};
    });
    GetViaProxy(ProxyOf(site), "www.example.org", "/wide");
    EXPECT_EQ(GetViaProxy(ProxyOf(site), "deep.sub.example.org", "/show"), "wide=1");
    EXPECT_EQ(GetViaProxy(ProxyOf(site), "example.org", "/show"), "wide=1");
    EXPECT_EQ(GetViaProxy(ProxyOf(site), "example.net", "/show"), "");
}

}  // namespace
}  // namespace platform::net
