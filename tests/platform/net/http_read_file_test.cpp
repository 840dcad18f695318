#include "platform/net/http_read_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include "tests/support/loopback_server.h"

namespace platform::net {
namespace {

using loopback::Reply;
using loopback::Response;
using loopback::Server;

std::string AsString(const ByteBuffer& bytes) { return std::string(bytes.begin(), bytes.end()); }

// `size` bytes that tell their positions apart.
std::string Patterned(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

TEST(HttpReadFileTest, SendsOneHttp10GetWithTheFixedAgentAndAccept) {
    Server server([](const auto&) { return Reply{Response(200, std::string("page\0with nul", 13))}; });
    EXPECT_EQ(AsString(HttpReadFile(server.Url("/music/cat?x=1#part"))), std::string("page\0with nul", 13));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].requestLine, "GET /music/cat?x=1 HTTP/1.0");
    EXPECT_EQ(requests[0].headerLines,
              (std::vector<std::string>{"Host: 127.0.0.1:" + std::to_string(server.Port()),
                                        "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)",
                                        "Accept: */*"}));
    EXPECT_EQ(requests[0].body, "");
}

TEST(HttpReadFileTest, AnythingButAnHttpAddressGivesNothingWithoutTraffic) {
    Server server([](const auto&) { return Reply{Response(200, "served")}; });
    const std::string hostPort = "127.0.0.1:" + std::to_string(server.Port());
    for (const std::string& url : std::vector<std::string>{
             "", hostPort + "/page", "ftp://" + hostPort + "/", "file:///etc/hostname",
             "gopher://" + hostPort + "/", "http://" + hostPort + "/a\r\nX-Injected: 1",
             "http://" + hostPort + "/a\nb", "http:///nohost", "http://bad host/"}) {
        EXPECT_TRUE(HttpReadFile(url).empty()) << url;
    }
    EXPECT_EQ(server.ConnectionCount(), 0u);
    EXPECT_EQ(AsString(HttpReadFile("HTTP://" + hostPort + "/upper case")), "served");
    EXPECT_EQ(server.Requests().at(0).requestLine, "GET /upper%20case HTTP/1.0");
}

TEST(HttpReadFileTest, FollowsRedirectsToHttpOnly) {
    std::string location = "/landed";
    Server server([&](const loopback::RecordedRequest& request) {
        if (request.requestLine.starts_with("GET /start")) {
            return Reply{Response(301, "moved", {"Location: " + location})};
        }
        return Reply{Response(200, "landed")};
    });
    EXPECT_EQ(AsString(HttpReadFile(server.Url("/start"))), "landed");
    location = "file:///etc/hostname";
    EXPECT_EQ(AsString(HttpReadFile(server.Url("/start"))), "");
}

TEST(HttpFetchTest, TellsHowTheTransferEnded) {
    Server server([](const loopback::RecordedRequest& request) {
        if (request.requestLine.starts_with("GET /short")) {
            return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nonly this"};
        }
        if (request.requestLine.starts_with("GET /missing")) {
            return Reply{Response(404, "not here")};
        }
        if (request.requestLine.starts_with("GET /unsized")) {
            return Reply{"HTTP/1.0 200 OK\r\n\r\nto the close"};
        }
        if (request.requestLine.starts_with("GET /two-lengths")) {
            return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\ncontent-length: 4\r\n\r\nall "};
        }
        if (request.requestLine.starts_with("GET /one-length-twice")) {
            return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\nContent-Length:  09\r\n\r\nall of it"};
        }
        return Reply{Response(200, "all of it")};
    });
    struct Case {
        std::string path;
        std::string body;
        bool complete;
        long status;
    };
    for (const auto& c : {Case{"/whole", "all of it", true, 200}, Case{"/short", "only this", false, 200},
                          Case{"/missing", "not here", true, 404}, Case{"/unsized", "to the close", true, 200},
                          Case{"/two-lengths", "", false, 0}, Case{"/one-length-twice", "all of it", true, 200}}) {
        const FetchResult result = HttpFetch(server.Url(c.path));
        EXPECT_EQ(AsString(result.body), c.body) << c.path;
        EXPECT_EQ(result.complete, c.complete) << c.path;
        EXPECT_EQ(result.status, c.status) << c.path;
        EXPECT_EQ(AsString(HttpReadFile(server.Url(c.path))), c.body) << c.path;
    }
    const FetchResult nothing = HttpFetch("http://127.0.0.1:" + std::to_string(loopback::UnusedPort()) + "/");
    EXPECT_TRUE(nothing.body.empty());
    EXPECT_FALSE(nothing.complete);
    EXPECT_EQ(nothing.status, 0);
}

// What the programs' fetches run within when they name no bounds of their
// own (the page fetch, the resolver's post, the save of a song).
TEST(HttpFetchTest, TheProgramsBoundsAre256MiBAMinuteAndAMinuteOfSilence) {
    const HeldBodyLimits programs;
    EXPECT_EQ(programs.maxBytes, std::size_t{256} * 1024 * 1024);
    EXPECT_EQ(programs.deadline, std::chrono::seconds(60));
    EXPECT_EQ(StallTimeout, std::chrono::seconds(60));
}

TEST(HttpFetchTest, LargeBodiesArriveWholeWithOrWithoutTheirLength) {
    const std::string large = Patterned(3 * 1024 * 1024 + 17);
    Server server([&](const loopback::RecordedRequest& request) {
        return Reply{request.requestLine.starts_with("GET /sized") ? Response(200, large)
                                                                   : "HTTP/1.0 200 OK\r\n\r\n" + large};
    });
    for (const std::string path : {"/sized", "/unsized"}) {
        const FetchResult result = HttpFetch(server.Url(path));
        EXPECT_TRUE(AsString(result.body) == large) << path << " gave " << result.body.size() << " bytes";
        EXPECT_TRUE(result.complete) << path;
    }
}

TEST(HttpFetchTest, AHeldBodyStopsAtItsLimitAsAFailedRead) {
    constexpr std::size_t limit = 300000;
    const std::string atLimit = Patterned(limit);
    const std::string overLimit = Patterned(limit + 1);
    Server server([&](const loopback::RecordedRequest& request) {
        if (request.requestLine.starts_with("GET /endless")) {
            return loopback::Endless("HTTP/1.0 200 OK\r\n\r\n", std::string(65536, 'e'));
        }
        return Reply{Response(200, request.requestLine.starts_with("GET /over") ? overLimit : atLimit)};
    });
    struct Case {
        std::string path;
        std::string body;
        bool complete;
    };
    HeldBodyLimits limits;
    limits.maxBytes = limit;
    for (const auto& c : {Case{"/at", atLimit, true}, Case{"/over", atLimit, false},
                          Case{"/endless", std::string(limit, 'e'), false}}) {
        const FetchResult result = HttpFetch(server.Url(c.path), limits);
        EXPECT_TRUE(AsString(result.body) == c.body) << c.path << " gave " << result.body.size() << " bytes";
        EXPECT_EQ(result.complete, c.complete) << c.path;
        EXPECT_EQ(result.status, 200) << c.path;
    }
    EXPECT_TRUE(HttpFetch(server.Url("/over")).complete);
}

TEST(HttpFetchTest, AHeldBodyNotDoneByTheDeadlineEndsAsAFailedReadWithThePartRead) {
    Server server([](const loopback::RecordedRequest& request) {
        if (request.requestLine.starts_with("GET /stalled")) {
            return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nfirst", true};
        }
        // 40 bytes in all, one every 25 ms after the first.
        auto left = std::make_shared<int>(39);
        return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\nd", false,
                     [left] { return (*left)-- > 0 ? std::string("d") : std::string(); },
                     std::chrono::milliseconds(25)};
    });
    HeldBodyLimits limits;
    limits.deadline = std::chrono::milliseconds(300);
    for (const std::string path : {"/stalled", "/dripping"}) {
        auto fetch = std::async(std::launch::async, [&] { return HttpFetch(server.Url(path), limits); });
        ASSERT_EQ(fetch.wait_for(std::chrono::seconds(10)), std::future_status::ready) << path;
        const FetchResult result = fetch.get();
        EXPECT_FALSE(result.complete) << path;
        EXPECT_EQ(result.status, 200) << path;
        const std::string body = AsString(result.body);
        if (path == "/stalled") {
            EXPECT_EQ(body, "first");
        } else {
            EXPECT_FALSE(body.empty());
            EXPECT_LT(body.size(), 40u);
            EXPECT_EQ(body, std::string(body.size(), 'd'));
        }
    }
}

TEST(HttpReadFileTest, UsesTheEnvironmentsProxy) {
    Server proxy([](const auto&) { return Reply{Response(200, "via proxy")}; });
    ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    const ByteBuffer body = HttpReadFile("http://lyrafen.invalid/music/cat");
    ::unsetenv("http_proxy");
    EXPECT_EQ(AsString(body), "via proxy");
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(proxy.Requests()[0].requestLine, "GET http://lyrafen.invalid/music/cat HTTP/1.0");
}

TEST(HttpReadFileTest, ServesSeveralThreadsAtOnce) {
    Server server([](const loopback::RecordedRequest& request) {
        return Reply{Response(200, request.requestLine.substr(4, request.requestLine.find(' ', 4) - 4))};
    });
    std::vector<std::string> bodies(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        threads.emplace_back([&, i] { bodies[i] = AsString(HttpReadFile(server.Url("/n" + std::to_string(i)))); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_EQ(bodies[i], "/n" + std::to_string(i));
    }
}

}  // namespace
}  // namespace platform::net
