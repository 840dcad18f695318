#include "platform/net/internet.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include "tests/support/loopback_server.h"

namespace platform::net {
namespace {

using loopback::Reply;
using loopback::Response;
using loopback::Server;

// One request's handles; closing the session closes the rest.
struct Exchange {
    InternetHandle session = 0;
    InternetHandle connection = 0;
    InternetHandle request = 0;

    ~Exchange() { InternetCloseHandle(session); }
};

struct Options {
    std::optional<Text> agent;
    std::uint32_t accessType = INTERNET_OPEN_TYPE_DIRECT;
    std::optional<Text> proxy;
    Text verb = "GET";
    Text version = "HTTP/1.1";
    std::uint32_t flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE;
};

void Open(Exchange& exchange, const Text& host, int port, const Text& path, const Options& options = {}) {
    exchange.session = InternetOpen(options.agent, options.accessType, options.proxy, Text());
    ASSERT_NE(exchange.session, 0);
    exchange.connection = InternetConnect(exchange.session, host, port);
    ASSERT_NE(exchange.connection, 0);
    exchange.request = HttpOpenRequest(exchange.connection, options.verb, path, options.version, options.flags);
    ASSERT_NE(exchange.request, 0);
}

// Reads to the end with a buffer of `chunk` bytes; `ended` tells whether the
// last read reported the end rather than a failure.
std::string ReadAll(InternetHandle request, std::size_t chunk = 1024, bool* ended = nullptr) {
    std::string body;
    std::vector<std::uint8_t> buffer(chunk);
    std::uint32_t count = 0;
    bool ok = false;
    while ((ok = InternetReadFile(request, buffer, count)) && count > 0) {
        EXPECT_LE(count, chunk);
        body.append(buffer.begin(), buffer.begin() + count);
    }
    if (ended != nullptr) {
        *ended = ok;
    }
    return body;
}

std::string Fetch(const Server& server, const Text& path, const Options& options = {},
                  const Text& headers = "") {
    Exchange exchange;
    Open(exchange, "127.0.0.1", server.Port(), path, options);
    HttpSendRequest(exchange.request, headers, {});
    return ReadAll(exchange.request);
}

std::string Host(const Server& server) { return "Host: 127.0.0.1:" + std::to_string(server.Port()); }

TEST(InternetTest, SendsRequestLineAgentAndHeaderBlockAsGiven) {
    Server server([](const auto&) { return Reply{Response(200, "ok")}; });
    struct Case {
        std::optional<Text> agent;
        Text headers;
        std::vector<std::string> expected;  // after the Host line
    };
    const std::vector<Case> cases = {
        {"Agent/1", "X-One: 1\r\nX-Two: 2", {"User-Agent: Agent/1", "X-One: 1", "X-Two: 2"}},
        {std::nullopt, "X-One: 1\r\n\r\nX-Two: 2\r\n", {"X-One: 1", "X-Two: 2"}},
        {"Agent/1", "User-Agent: Mine\r\nAccept: text/html", {"User-Agent: Mine", "Accept: text/html"}},
        {"Agent/1", "", {"User-Agent: Agent/1"}},
        // CR LF ends a line, whatever byte comes before it; a line holding a
        // CR or LF of its own is not sent.
        {"Agent/1", "X-One: 1\nX-Evil: 1\r\nX-Two: \xB0\r\nX-Three: 3\rX-Evil: 3\r\nX-Four: 4\r",
         {"User-Agent: Agent/1", "X-Two: \xB0"}},
    };
    for (const auto& c : cases) {
        Options options;
        options.agent = c.agent;
        EXPECT_EQ(Fetch(server, "/a/b?q=1&r=%20", options, c.headers), "ok");
        const auto request = server.Requests().back();
        EXPECT_EQ(request.requestLine, "GET /a/b?q=1&r=%20 HTTP/1.1");
        auto expected = c.expected;
        expected.insert(expected.begin(), Host(server));
        EXPECT_EQ(request.headerLines, expected) << c.headers;
    }
}

TEST(InternetTest, PostAndHeadSendTheBodyAndHeadExpectsNoneBack) {
    Server server([](const loopback::RecordedRequest& request) {
        // The answer to HEAD announces a body that does not follow.
        return Reply{request.requestLine.starts_with("HEAD")
                         ? "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n"
                         : Response(200, "posted")};
    });
    for (const Text verb : {"POST", "HEAD"}) {
        Exchange exchange;
        Options options;
        options.verb = verb;
        Open(exchange, "127.0.0.1", server.Port(), "/form", options);
        const std::string form = "a=1&b=%D6%D0";
        EXPECT_TRUE(HttpSendRequest(exchange.request, "Content-Type: text/plain",
                                    {reinterpret_cast<const std::uint8_t*>(form.data()), form.size()}));
        bool ended = false;
        EXPECT_EQ(ReadAll(exchange.request, 1024, &ended), verb == "POST" ? "posted" : "");
        EXPECT_TRUE(ended);
        const auto request = server.Requests().back();
        EXPECT_EQ(request.requestLine, verb + " /form HTTP/1.1");
        EXPECT_EQ(request.headerLines,
                  (std::vector<std::string>{Host(server), "Content-Type: text/plain", "Content-Length: 12"}));
        EXPECT_EQ(request.body, form);
    }
}

TEST(InternetTest, TheAnswerToHeadHasNoBodyWhateverTheServerSends) {
    const std::string headers = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n";
    Server server([&](const loopback::RecordedRequest& request) {
        if (request.requestLine.starts_with("HEAD /together")) {
            return Reply{headers + "body"};
        }
        auto once = std::make_shared<bool>(true);
        return Reply{headers, false, [once] { return std::exchange(*once, false) ? "body" : ""; },
                     std::chrono::milliseconds(100)};
    });
    const std::string form = "q=1";
    for (const Text path : {"/together", "/apart"}) {
        for (const std::span<const std::uint8_t> body :
             {std::span<const std::uint8_t>(), std::span(reinterpret_cast<const std::uint8_t*>(form.data()), form.size())}) {
            Exchange exchange;
            Options options;
            options.verb = "HEAD";
            Open(exchange, "127.0.0.1", server.Port(), path, options);
            EXPECT_TRUE(HttpSendRequest(exchange.request, "", body));
            bool ended = false;
            EXPECT_EQ(ReadAll(exchange.request, 1024, &ended), "") << path << " with " << body.size();
            EXPECT_TRUE(ended);
            std::array<char, 256> room{};
            std::uint32_t length = 0;
            ASSERT_TRUE(HttpQueryInfo(exchange.request, HTTP_QUERY_RAW_HEADERS_CRLF, room, length));
            EXPECT_EQ(std::string(room.data(), length), headers);
        }
    }
}

TEST(InternetTest, HandsOutTheBodyInChunksOfTheCallersSize) {
    std::string body(5000, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<char>(i * 7);
    }
    Server server([&](const auto&) { return Reply{Response(200, body)}; });
    for (const std::size_t chunk : {1u, 1000u, 1024u, 65536u}) {
        Exchange exchange;
        Open(exchange, "127.0.0.1", server.Port(), "/bytes");
        EXPECT_TRUE(HttpSendRequest(exchange.request, "", {}));
        bool ended = false;
        EXPECT_EQ(ReadAll(exchange.request, chunk, &ended), body);
        EXPECT_TRUE(ended);
        std::array<std::uint8_t, 16> after{};
        std::uint32_t count = 99;
        EXPECT_TRUE(InternetReadFile(exchange.request, after, count));
        EXPECT_EQ(count, 0u);
    }
}

TEST(InternetTest, RawHeadersComeAsCrlfTextAndFailWhenTheyDoNotFit) {
    Server server([](const auto&) {
        return Reply{"HTTP/1.1 404 Not Found\nX-Bare-Lf: 1\r\nX-Bare-Cr: a\rb: c\r\nContent-Length: 4\r\n\r\ngone"};
    });
    Exchange exchange;
    Open(exchange, "127.0.0.1", server.Port(), "/missing");
    HttpSendRequest(exchange.request, "", {});
    const std::string expected =
        "HTTP/1.1 404 Not Found\r\nX-Bare-Lf: 1\r\nX-Bare-Cr: a b: c\r\nContent-Length: 4\r\n\r\n";

    std::vector<char> tight(expected.size(), '#');
    std::uint32_t length = 0;
    EXPECT_FALSE(HttpQueryInfo(exchange.request, HTTP_QUERY_RAW_HEADERS_CRLF, tight, length));
    EXPECT_EQ(length, expected.size() + 1);
    EXPECT_EQ(std::string(tight.begin(), tight.end()), std::string(expected.size(), '#'));

    std::vector<char> room(expected.size() + 1, '#');
    ASSERT_TRUE(HttpQueryInfo(exchange.request, HTTP_QUERY_RAW_HEADERS_CRLF, room, length));
    EXPECT_EQ(length, expected.size());
    EXPECT_EQ(std::string(room.data()), expected);
    ASSERT_TRUE(HttpQueryInfo(exchange.request, HTTP_QUERY_STATUS_CODE, room, length));
    EXPECT_EQ(std::string(room.data()), "404");
    EXPECT_EQ(ReadAll(exchange.request), "gone");
}

TEST(InternetTest, FollowsRedirectsUnlessTold) {
    Server server([](const loopback::RecordedRequest& request) {
        if (request.requestLine.starts_with("GET /from")) {
            return Reply{Response(302, "moved", {"Location: /to"})};
        }
        return Reply{Response(200, "arrived")};
    });
    EXPECT_EQ(Fetch(server, "/from"), "arrived");
    Options noRedirect;
    noRedirect.flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
    EXPECT_EQ(Fetch(server, "/from", noRedirect), "moved");
}

TEST(InternetTest, RedirectsReachOnlyHttpAndHttpsAsTheFlagsAllow) {
    Server target([](const auto&) { return Reply{Response(200, "secret")}; });
    std::string location;
    Server server([&](const auto&) { return Reply{Response(302, "", {"Location: " + location})}; });

    const std::string targetPort = std::to_string(target.Port());
    for (const std::string& other : std::vector<std::string>{
             "file:///etc/hostname", "ftp://127.0.0.1:" + targetPort + "/", "gopher://127.0.0.1:" + targetPort + "/"}) {
        location = other;
        Options allowAll;
        allowAll.flags |= INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP;
        EXPECT_EQ(Fetch(server, "/go", allowAll), "") << other;
    }
    EXPECT_EQ(target.ConnectionCount(), 0u);

    // From http to https only with the flag that allows it (the target speaks
    // plain http, so the TLS attempt fails, but it is made).
    location = "https://127.0.0.1:" + targetPort + "/";
    EXPECT_EQ(Fetch(server, "/go"), "");
    EXPECT_EQ(target.ConnectionCount(), 0u);
    Options toHttps;
    toHttps.flags |= INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
    EXPECT_EQ(Fetch(server, "/go", toHttps), "");
    EXPECT_EQ(target.ConnectionCount(), 1u);
}

TEST(InternetTest, ProxyListChoosesByScheme) {
    Server proxy([](const auto&) { return Reply{Response(200, "via proxy")}; });
    Server origin([](const auto&) { return Reply{Response(200, "direct")}; });
    const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.Port());
    struct Case {
        Text proxyList;
        std::string expected;
    };
    for (const auto& c : {Case{"http=" + proxyAddress, "via proxy"}, Case{proxyAddress, "via proxy"},
                          Case{"https=" + proxyAddress, "direct"},
                          Case{"ftp=1.2.3.4:1; http=" + proxyAddress, "via proxy"}}) {
        Options options;
        options.accessType = INTERNET_OPEN_TYPE_PROXY;
        options.proxy = c.proxyList;
        EXPECT_EQ(Fetch(origin, "/p?x=1", options), c.expected) << c.proxyList;
    }
    const auto seen = proxy.Requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].requestLine,
              "GET http://127.0.0.1:" + std::to_string(origin.Port()) + "/p?x=1 HTTP/1.1");
}

TEST(InternetTest, DirectAccessIgnoresTheEnvironmentsProxyAndPreconfiguredUsesIt) {
    Server proxy([](const auto&) { return Reply{Response(200, "via proxy")}; });
    Server origin([](const auto&) { return Reply{Response(200, "direct")}; });
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.Port());
    ::setenv("http_proxy", proxyUrl.c_str(), 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    Options preconfigured;
    preconfigured.accessType = INTERNET_OPEN_TYPE_PRECONFIG;
    const std::string direct = Fetch(origin, "/", {});
    const std::string viaEnvironment = Fetch(origin, "/", preconfigured);
    ::unsetenv("http_proxy");
    EXPECT_EQ(direct, "direct");
    EXPECT_EQ(viaEnvironment, "via proxy");
}

TEST(InternetTest, CookiesOfOneRequestGoWithLaterOnesUnlessSwitchedOff) {
    Server server([](const loopback::RecordedRequest& request) {
        if (request.requestLine.find("/set") != std::string::npos) {
            return Reply{Response(200, "", {"Set-Cookie: one=1; Path=/jar", "set-cookie: two=2; Path=/jar"})};
        }
        return Reply{Response(200, request.Header("Cookie"))};
    });
    Options noCookies;
    noCookies.flags |= INTERNET_FLAG_NO_COOKIES;
    Fetch(server, "/jar-off/set", noCookies);
    EXPECT_EQ(Fetch(server, "/jar-off/get"), "");

    Fetch(server, "/jar/set");
    std::string seenOnAnotherThread;
    std::thread([&] { seenOnAnotherThread = Fetch(server, "/jar/get"); }).join();
    // libcurl orders the cookies of one line by its own rules.
    EXPECT_TRUE(seenOnAnotherThread == "one=1; two=2" || seenOnAnotherThread == "two=2; one=1")
        << seenOnAnotherThread;
    EXPECT_EQ(Fetch(server, "/jar/get", noCookies), "");
    EXPECT_EQ(Fetch(server, "/elsewhere/get"), "");
}

TEST(InternetTest, ConcurrentTransfersLoseNoCookie) {
    Server server([](const loopback::RecordedRequest& request) {
        const auto at = request.requestLine.find("/set/");
        if (at != std::string::npos) {
            const std::string name = request.requestLine.substr(at + 5, request.requestLine.find(' ', at) - at - 5);
            return Reply{Response(200, "", {"Set-Cookie: " + name + "=v; Path=/many"})};
        }
        return Reply{Response(200, request.Header("Cookie"))};
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] { Fetch(server, "/many/set/c" + std::to_string(i)); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const std::string cookies = Fetch(server, "/many/get");
    for (int i = 0; i < 8; ++i) {
        EXPECT_NE(cookies.find("c" + std::to_string(i) + "=v"), std::string::npos) << cookies;
    }
}

TEST(InternetTest, RefusesControlBytesAndInvalidHandles) {
    const InternetHandle session = InternetOpen("a", INTERNET_OPEN_TYPE_DIRECT, std::nullopt, std::nullopt);
    ASSERT_NE(session, 0);
    EXPECT_EQ(InternetConnect(session, "127.0.0.1\r\nX: 1", 80), 0);
    EXPECT_EQ(InternetConnect(session, "127.0.0.1", 0), 0);
    const InternetHandle connection = InternetConnect(session, "127.0.0.1", 80);
    ASSERT_NE(connection, 0);
    for (const Text path : {"/a\r\nX-Injected: 1", "/a\nb", "/a\x01", "/a\x7f"}) {
        EXPECT_EQ(HttpOpenRequest(connection, "GET", path, "HTTP/1.1", 0), 0);
    }
    EXPECT_EQ(HttpOpenRequest(connection, "GET /x", "/", "HTTP/1.1", 0), 0);
    EXPECT_EQ(InternetOpen("a", 7, std::nullopt, std::nullopt), 0);
    EXPECT_EQ(InternetOpen("a", INTERNET_OPEN_TYPE_PROXY, Text(""), std::nullopt), 0);

    // Closing the session closes what is under it.
    const InternetHandle request = HttpOpenRequest(connection, "GET", "/", "HTTP/1.1", 0);
    ASSERT_NE(request, 0);
    EXPECT_TRUE(InternetCloseHandle(session));
    EXPECT_FALSE(InternetCloseHandle(request));
    EXPECT_FALSE(InternetCloseHandle(connection));
    EXPECT_FALSE(HttpSendRequest(request, "", {}));
}

TEST(InternetTest, UnreachableServerFailsSendReadAndQuery) {
    Exchange exchange;
    Open(exchange, "127.0.0.1", loopback::UnusedPort(), "/");
    EXPECT_FALSE(HttpSendRequest(exchange.request, "", {}));
    bool ended = true;
    EXPECT_EQ(ReadAll(exchange.request, 1024, &ended), "");
    EXPECT_FALSE(ended);
    std::array<char, 64> room{};
    std::uint32_t length = 0;
    EXPECT_FALSE(HttpQueryInfo(exchange.request, HTTP_QUERY_RAW_HEADERS_CRLF, room, length));
}

TEST(InternetTest, BodyCutShortEndsWithAFailedRead) {
    Server server([](const auto&) { return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npartial"}; });
    Exchange exchange;
    Open(exchange, "127.0.0.1", server.Port(), "/");
    HttpSendRequest(exchange.request, "", {});
    bool ended = true;
    EXPECT_EQ(ReadAll(exchange.request, 1024, &ended), "partial");
    EXPECT_FALSE(ended);
}

// A read blocked on a stalled server, ended by `stop` from another thread.
void ExpectStalledReadEndedBy(const std::function<void(const Exchange&)>& stop) {
    Server server([](const auto&) {
        return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nfirst", true};
    });
    Exchange exchange;
    Open(exchange, "127.0.0.1", server.Port(), "/");
    HttpSendRequest(exchange.request, "", {});
    std::array<std::uint8_t, 1024> buffer{};
    std::uint32_t count = 0;
    while (InternetReadFile(exchange.request, buffer, count) && count > 0 && count < 5) {
    }
    auto blocked = std::async(std::launch::async, [&] {
        std::uint32_t more = 0;
        const bool ok = InternetReadFile(exchange.request, buffer, more);
        return ok || more != 0;
    });
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    stop(exchange);
    ASSERT_EQ(blocked.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(blocked.get());
}

TEST(InternetTest, AbortAllTransfersEndsAReadInFlight) {
    ExpectStalledReadEndedBy([](const Exchange&) { AbortAllTransfers(); });
}

TEST(InternetTest, ClosingTheRequestFromAnotherThreadEndsARead) {
    ExpectStalledReadEndedBy([](const Exchange& exchange) { InternetCloseHandle(exchange.request); });
}

}  // namespace
}  // namespace platform::net
