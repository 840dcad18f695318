#include "web/http_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <utility>

#include "platform/net/http_read_file.h"
#include "tests/support/loopback_server.h"

namespace web {
namespace {

using loopback::RecordedRequest;
using loopback::Reply;
using loopback::Response;
using loopback::Server;

std::string AsString(const ByteBuffer& bytes) { return std::string(bytes.begin(), bytes.end()); }
ByteBuffer AsBytes(const std::string& text) { return ByteBuffer(text.begin(), text.end()); }

std::string HostLine(const Server& server) { return "Host: 127.0.0.1:" + std::to_string(server.Port()); }

// The default lines for an address, as the caller's `headers` receives them.
std::string DefaultBlock(const std::string& url) {
    return "Accept: */*\r\nReferer: " + url +
           "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded";
}

// Answers with the Cookie line it got; "/set" paths also set two cookies.
Reply CookieReply(const RecordedRequest& request) {
    if (request.requestLine.find("/set") != std::string::npos) {
        return Reply{Response(200, "set", {"Set-Cookie: sid=abc; HttpOnly", "set-cookie: lang = zh"})};
    }
    return Reply{Response(200, request.Header("Cookie"))};
}

TEST(HttpRequestTest, ResolverPostSendsTheDefaultBlockAndTheFormText) {
    Server server([](const auto&) { return Reply{Response(200, "http://mp3.example/song.mp3")}; });
    const std::string url = server.Url("/resolve.php?id=7");
    HttpRequestArgs args{.url = url, .method = HttpMethod::Post, .postText = "token=ab%20c&id=7"};

    EXPECT_EQ(AsString(HttpRequest(args)), "http://mp3.example/song.mp3");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].requestLine, "POST /resolve.php?id=7 HTTP/1.1");
    EXPECT_EQ(requests[0].headerLines,
              (std::vector<std::string>{HostLine(server), "User-Agent: " + DefaultUserAgent, "Accept: */*",
                                        "Referer: " + url, "Accept-Language: zh-cn",
                                        "Content-Type: application/x-www-form-urlencoded", "Content-Length: 17"}));
    EXPECT_EQ(requests[0].body, "token=ab%20c&id=7");
    EXPECT_EQ(args.headers, DefaultBlock(url));
    EXPECT_EQ(args.postBytes, AsBytes("token=ab%20c&id=7"));
    EXPECT_TRUE(args.returnedHeaders.starts_with("HTTP/1.1 200 Status\r\n"));
    EXPECT_TRUE(args.returnedHeaders.ends_with("\r\n\r\n"));
    EXPECT_EQ(args.returnedCookies, "");
    EXPECT_FALSE(args.cookies.has_value());
}

TEST(HttpRequestTest, GetSendsNoBodyAndOddMethodsAreGets) {
    Server server([](const auto&) { return Reply{Response(200, "")}; });
    for (const auto method : {HttpMethod::Get, static_cast<HttpMethod>(3), static_cast<HttpMethod>(-1)}) {
        const std::string url = server.Url("/page");
        HttpRequestArgs args{.url = url, .method = method, .postText = "ignored"};
        EXPECT_TRUE(HttpRequest(args).empty());
        const auto request = server.Requests().back();
        EXPECT_EQ(request.requestLine, "GET /page HTTP/1.1");
        EXPECT_EQ(request.body, "");
        EXPECT_FALSE(request.HasHeader("Content-Length"));
        EXPECT_EQ(args.headers, DefaultBlock(url));
        EXPECT_TRUE(args.postBytes.empty());
    }
}

TEST(HttpRequestTest, HeadAndPostTakeGivenBytesOverThePostText) {
    Server server([](const RecordedRequest& request) {
        return Reply{request.requestLine.starts_with("HEAD") ? "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n"
                                                             : Response(200, "posted")};
    });
    struct Case {
        HttpMethod method;
        std::string postText;
        ByteBuffer postBytes;
        std::string sent;
    };
    for (const auto& c : {Case{HttpMethod::Head, "q=1", {}, "q=1"}, Case{HttpMethod::Post, "q=1", AsBytes("raw"), "raw"},
                          Case{HttpMethod::Post, "", {}, ""}}) {
        HttpRequestArgs args{.url = server.Url("/p"), .method = c.method, .postText = c.postText, .postBytes = c.postBytes};
        const ByteBuffer body = HttpRequest(args);
        EXPECT_EQ(AsString(body), c.method == HttpMethod::Head ? "" : "posted");
        const auto request = server.Requests().back();
        EXPECT_EQ(request.requestLine.substr(0, 4), c.method == HttpMethod::Head ? "HEAD" : "POST");
        EXPECT_EQ(request.body, c.sent);
        EXPECT_EQ(args.postBytes, AsBytes(c.sent));
    }
}

TEST(HttpRequestTest, HeaderBlockAndUserAgentFollowTheCallersText) {
    Server server([](const auto&) { return Reply{Response(200, "")}; });
    const std::string url = server.Url("/h");
    const std::string tail = "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded";
    struct Case {
        std::string headers;
        std::string block;                         // what `headers` becomes
        std::vector<std::string> userAgentLines;  // as they arrive
    };
    const std::vector<Case> cases = {
        {"User-Agent: X", "User-Agent: X\r\nAccept: */*\r\nReferer: " + url + tail, {"User-Agent: X"}},
        {"user-agent: Y\r\nX-A: 1", "user-agent: Y\r\nX-A: 1\r\nAccept: */*\r\nReferer: " + url + tail,
         {"user-agent: Y"}},
        {"X-A: 1\r\nUser-Agent: Z", "X-A: 1\r\nUser-Agent: Z\r\nAccept: */*\r\nReferer: " + url + tail,
         {"User-Agent: Z"}},
        // A line without a value still goes out, empty.
        {"User-Agent:", "User-Agent:\r\nAccept: */*\r\nReferer: " + url + tail, {"User-Agent:"}},
        {"X-A: 1\r\n", "X-A: 1\r\n\r\nAccept: */*\r\nReferer: " + url + tail, {"User-Agent: " + DefaultUserAgent}},
        {"Accept: text/html\r\nReferer: mine", "Accept: text/html\r\nReferer: mine" + tail,
         {"User-Agent: " + DefaultUserAgent}},
    };
    for (const auto& c : cases) {
        HttpRequestArgs args{.url = url, .headers = c.headers};
        HttpRequest(args);
        EXPECT_EQ(args.headers, c.block) << c.headers;
        std::vector<std::string> agents;
        const auto request = server.Requests().back();
        for (const auto& line : request.headerLines) {
            if (RecordedRequest::Lower(line).starts_with("user-agent:")) {
                agents.push_back(line);
            }
        }
        EXPECT_EQ(agents, c.userAgentLines) << c.headers;
    }

    // An address holding "Content-Type:" keeps the block from getting one.
    const std::string odd = server.Url("/h?x=Content-Type:");
    HttpRequestArgs args{.url = odd};
    HttpRequest(args);
    EXPECT_EQ(args.headers, "Accept: */*\r\nReferer: " + odd + "\r\nAccept-Language: zh-cn");
}

TEST(HttpRequestTest, HeaderLineValueIsTheTrimmedTextAfterTheFirstColon) {
    for (const auto& [text, value] : std::vector<std::pair<Text, Text>>{
             {"User-Agent:  X ", "X"}, {"no colon", ""}, {"a: b: c", "b: c"}, {"X-A: 1\r\nUser-Agent: Z", "1\r\nUser-Agent: Z"},
             {"k:\xA1\xA1v\xA1\xA1", "v"}, {"k:\tv\r\n", "\tv\r\n"}}) {
        EXPECT_EQ(HeaderLineValue(text), value) << text;
    }
}

TEST(HttpRequestTest, CookiesAbsentUseTheProcessStoreAndAreNotMerged) {
    Server server(&CookieReply);
    HttpRequestArgs set{.url = server.Url("/absent/set")};
    HttpRequest(set);
    EXPECT_EQ(set.returnedCookies, "sid=abc; lang = zh");
    EXPECT_FALSE(set.cookies.has_value());
    EXPECT_FALSE(server.Requests().back().HasHeader("Cookie"));

    HttpRequestArgs get{.url = server.Url("/absent/get")};
    const std::string sent = AsString(HttpRequest(get));
    EXPECT_NE(sent.find("sid=abc"), std::string::npos) << sent;
    EXPECT_EQ(get.headers.find("Cookie:"), std::string::npos);
}

TEST(HttpRequestTest, CookiesGivenAreHandledByTheCallerAndMerged) {
    Server server(&CookieReply);
    struct Case {
        std::string given;  // goes out as the Cookie line, none when empty
        std::string merged;
    };
    for (const auto& c : {Case{"", "sid=abc; lang=zh"}, Case{"old=1; sid=zzz", "sid=abc; lang=zh; old=1"}}) {
        HttpRequestArgs args{.url = server.Url("/given/set"), .cookies = c.given};
        HttpRequest(args);
        const auto request = server.Requests().back();
        EXPECT_EQ(request.HasHeader("Cookie"), !c.given.empty()) << c.given;
        EXPECT_EQ(request.Header("Cookie"), c.given);
        EXPECT_EQ(*args.cookies, c.merged);
        EXPECT_EQ(args.returnedCookies, "sid=abc;lang=zh");
    }
    // Nothing went into the process store.
    HttpRequestArgs later{.url = server.Url("/given/get")};
    EXPECT_EQ(AsString(HttpRequest(later)), "");

    // A Cookie line of the caller's own and a given list: two lines.
    HttpRequestArgs both{.url = server.Url("/given/get"), .cookies = "b=2", .headers = "Cookie: a=1"};
    HttpRequest(both);
    std::vector<std::string> cookieLines;
    const auto request = server.Requests().back();
    for (const auto& line : request.headerLines) {
        if (line.starts_with("Cookie:")) {
            cookieLines.push_back(line);
        }
    }
    EXPECT_EQ(cookieLines, (std::vector<std::string>{"Cookie: a=1", "Cookie: b=2"}));
}

TEST(HttpRequestTest, CookieSetByThePageFetchGoesWithLaterRequestsWithoutOwnCookies) {
    Server server([](const RecordedRequest& request) {
        if (request.requestLine.find("/fetch/set") != std::string::npos) {
            return Reply{Response(200, "", {"Set-Cookie: shared=1; Path=/fetch"})};
        }
        return Reply{Response(200, request.Header("Cookie"))};
    });
    platform::net::HttpReadFile(server.Url("/fetch/set"));
    HttpRequestArgs absent{.url = server.Url("/fetch/get")};
    EXPECT_EQ(AsString(HttpRequest(absent)), "shared=1");
    HttpRequestArgs given{.url = server.Url("/fetch/get"), .cookies = ""};
    EXPECT_EQ(AsString(HttpRequest(given)), "");
}

// The resolver's post redirected (307) to another host goes there as a post
// with its body and that host's stored cookie, set by an earlier page fetch.
TEST(HttpRequestTest, APostRedirectedToAnotherHostCarriesThatHostsStoredCookies) {
    Server server([](const RecordedRequest& request) {
        if (request.requestLine.starts_with("GET /song ")) {
            return Reply{Response(200, "", {"Set-Cookie: session=s1; Path=/"})};
        }
        if (request.requestLine.starts_with("POST /time.php ")) {
            std::string host = request.Header("Host");
            host.replace(0, host.find(':'), "localhost");
            return Reply{Response(307, "", {"Location: http://" + host + "/resolve"})};
        }
        return Reply{Response(200, request.requestLine + " " + request.body + " " + request.Header("Cookie"))};
    });
    const std::string localhost = "http://localhost:" + std::to_string(server.Port());
    platform::net::HttpReadFile(localhost + "/song");
    HttpRequestArgs args{.url = server.Url("/time.php"), .method = HttpMethod::Post, .postText = "sid=7"};
    EXPECT_EQ(AsString(HttpRequest(args)), "POST /resolve HTTP/1.1 sid=7 session=s1");
}

TEST(HttpRequestTest, ResponseHeadersMustFitIntoTheirRoom) {
    // Padding that makes the whole header text exactly `size` bytes long.
    const auto responseOfSize = [](std::size_t size) {
        const std::string frame = Response(200, "body", {"Set-Cookie: c=1", "X-Pad: "});
        return Response(200, "body", {"Set-Cookie: c=1", "X-Pad: " + std::string(size - (frame.size() - 4), 'p')});
    };
    std::size_t size = 0;
    Server server([&](const auto&) { return Reply{responseOfSize(size)}; });
    for (const std::size_t s : {std::size_t{4999}, std::size_t{5000}, std::size_t{9000}}) {
        size = s;
        HttpRequestArgs args{.url = server.Url("/big/page")};
        EXPECT_EQ(AsString(HttpRequest(args)), "body");
        if (s < ResponseHeaderBufferSize) {
            EXPECT_EQ(args.returnedHeaders.size(), s);
            EXPECT_EQ(args.returnedCookies, "c=1");
        } else {
            EXPECT_EQ(args.returnedHeaders, std::string(ResponseHeaderBufferSize, ' '));
            EXPECT_EQ(args.returnedCookies, "");
        }
    }
}

TEST(HttpRequestTest, EveryLetterCaseOfSetCookieIsUnified) {
    Server server([](const auto&) {
        return Reply{Response(200, "", {"SET-COOKIE: a=1; path=/unify", "set-cookie: b=2", "X-Note: set-cookie"})};
    });
    HttpRequestArgs args{.url = server.Url("/unify/x"), .cookies = ""};
    HttpRequest(args);
    EXPECT_NE(args.returnedHeaders.find("Set-Cookie: a=1; path=/unify\r\nSet-Cookie: b=2\r\nX-Note: Set-Cookie\r\n"),
              std::string::npos)
        << args.returnedHeaders;
    // The X-Note line holds the name too: its item is the line itself.
    EXPECT_EQ(args.returnedCookies, "a=1;b=2;X-Note:Set-Cookie");
}

// Each Set-Cookie line as the server sent it, and the item it gives: the
// text up to its ";", trimmed of spaces only. Only a byte that would break
// the Cookie line that the list goes back out in leaves an item out.
TEST(HttpRequestTest, SetCookieLinesAreTheServersLinesAndKeepTheirOtherBytes) {
    struct Case {
        std::string wire;  // header lines, each ended by "\r\n"
        std::string item;
    };
    const std::vector<Case> cases = {
        {"Set-Cookie: a=1; path=/\r\n", "a=1"},
        {"Set-Cookie:\ta=1; path=/\r\n", "\ta=1"},
        {"Set-Cookie: c=\t1 \r\n", "c=\t1"},
        {"Set-Cookie: \x01" "d=1; path=/odd\r\n", "\x01" "d=1"},
        {"Set-Cookie: e=2; path=/\x01\r\n", "e=2"},
        {"Set-Cookie: b=1\rContent-Length: 5\r\n", "b=1 Content-Length: 5"},  // a CR inside a line
        {"Set-Cookie: f=1\nX-Evil: 1\r\n", "f=1"},                            // a lone LF ends a line
        {"Set-Cookie: z=\xB0\r\nX-Evil: 1\r\n", "z=\xB0"},  // a lead byte before the line end
    };
    std::string all;
    for (const auto& c : cases) {
        all += c.wire;
    }
    Server server([&](const RecordedRequest& request) {
        const auto row = request.requestLine.find("/row/");
        const bool allRows = request.requestLine.find("/all") != std::string::npos;
        if (row == std::string::npos && !allRows) {
            return Reply{Response(200, "")};
        }
        return Reply{"HTTP/1.1 200 OK\r\n" + (allRows ? all : cases.at(std::stoul(request.requestLine.substr(row + 5))).wire) +
                     "Content-Length: 0\r\nConnection: close\r\n\r\n"};
    });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        HttpRequestArgs args{.url = server.Url("/row/" + std::to_string(i))};
        HttpRequest(args);
        EXPECT_EQ(args.returnedCookies, cases[i].item) << i << ": " << args.returnedHeaders;
    }

    // All of them in one answer, merged into a given list, which then goes
    // out as one Cookie line and nothing more.
    HttpRequestArgs each{.url = server.Url("/all"), .cookies = ""};
    HttpRequest(each);
    std::string merged;
    for (auto item : cases) {
        std::erase(item.item, ' ');
        merged += (merged.empty() ? "" : "; ") + item.item;
    }
    EXPECT_EQ(*each.cookies, merged);
    const std::string url = server.Url("/later");
    HttpRequestArgs later{.url = url, .cookies = each.returnedCookies};
    HttpRequest(later);
    EXPECT_EQ(server.Requests().back().headerLines,
              (std::vector<std::string>{HostLine(server), "User-Agent: " + DefaultUserAgent, "Accept: */*",
                                        "Referer: " + url, "Accept-Language: zh-cn",
                                        "Content-Type: application/x-www-form-urlencoded",
                                        "Cookie: " + each.returnedCookies}));
}

TEST(HttpRequestTest, StatusIsNotLookedAtAndRedirectsFollowUnlessTold) {
    Server server([](const RecordedRequest& request) {
        if (request.requestLine.starts_with("GET /old")) {
            return Reply{Response(302, "moved", {"Location: /new"})};
        }
        if (request.requestLine.starts_with("GET /new")) {
            return Reply{Response(200, "new page")};
        }
        return Reply{Response(404, "no such page")};
    });
    HttpRequestArgs missing{.url = server.Url("/gone")};
    EXPECT_EQ(AsString(HttpRequest(missing)), "no such page");
    EXPECT_TRUE(missing.returnedHeaders.starts_with("HTTP/1.1 404"));
    HttpRequestArgs followed{.url = server.Url("/old")};
    EXPECT_EQ(AsString(HttpRequest(followed)), "new page");
    EXPECT_TRUE(followed.returnedHeaders.starts_with("HTTP/1.1 200"));
    HttpRequestArgs stopped{.url = server.Url("/old"), .noRedirect = true};
    EXPECT_EQ(AsString(HttpRequest(stopped)), "moved");
    EXPECT_TRUE(stopped.returnedHeaders.starts_with("HTTP/1.1 302"));
}

TEST(HttpRequestTest, ProxyOfAPlainAddressIsUsedForHttp) {
    Server proxy([](const auto&) { return Reply{Response(200, "via proxy")}; });
    HttpRequestArgs args{.url = "http://www.lyrafen.invalid/song?id=1",
                         .proxy = "127.0.0.1:" + std::to_string(proxy.Port())};
    EXPECT_EQ(AsString(HttpRequest(args)), "via proxy");
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(proxy.Requests()[0].requestLine, "GET http://www.lyrafen.invalid/song?id=1 HTTP/1.1");
}

TEST(HttpRequestTest, BodyCutShortGivesThePartRead) {
    const std::string part(3000, 'x');
    Server server([&](const auto&) { return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + part}; });
    HttpRequestArgs args{.url = server.Url("/cut")};
    EXPECT_EQ(AsString(HttpRequest(args)), part);
}

TEST(HttpRequestTest, BodyBeyondTheLimitOrPastTheDeadlineEndsTheReadLoopWithThePartRead) {
    // Every answer sets a cookie; only /at ends.
    const std::string head = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\n";
    Server server([&](const RecordedRequest& request) {
        if (request.requestLine.starts_with("POST /endless")) {
            return loopback::Endless(head + "\r\n", std::string(4096, 'e'));
        }
        if (request.requestLine.starts_with("POST /stalled")) {
            return Reply{head + "Content-Length: 1000\r\n\r\nfirst", true};
        }
        return Reply{head + "Content-Length: 5000\r\n\r\n" + std::string(5000, 'a')};
    });
    platform::net::HeldBodyLimits limits;
    limits.maxBytes = 5000;  // not a whole number of reads
    limits.deadline = std::chrono::milliseconds(300);
    for (const auto& [path, body] : {std::pair<std::string, std::string>{"/at", std::string(5000, 'a')},
                                     {"/endless", std::string(5000, 'e')},
                                     {"/stalled", "first"}}) {
        HttpRequestArgs args{.url = server.Url(path), .method = HttpMethod::Post, .postText = "sid=1&str=t"};
        auto request = std::async(std::launch::async, [&] { return HttpRequest(args, limits); });
        ASSERT_EQ(request.wait_for(std::chrono::seconds(10)), std::future_status::ready) << path;
        EXPECT_TRUE(AsString(request.get()) == body) << path;
        EXPECT_TRUE(args.returnedHeaders.starts_with(head)) << path;
        EXPECT_EQ(args.returnedCookies, "a=1") << path;
    }
}

TEST(HttpRequestTest, UnreachableServerStillWritesTheBlockAndMerges) {
    const std::string url = "http://127.0.0.1:" + std::to_string(loopback::UnusedPort()) + "/x";
    HttpRequestArgs args{.url = url, .method = HttpMethod::Post, .postText = "a=1", .cookies = "k = v",
                         .returnedCookies = "stale", .returnedHeaders = "stale"};
    EXPECT_TRUE(HttpRequest(args).empty());
    EXPECT_EQ(args.headers, DefaultBlock(url) + "\r\nCookie: k = v");
    EXPECT_EQ(args.postBytes, AsBytes("a=1"));
    EXPECT_EQ(args.returnedHeaders, std::string(ResponseHeaderBufferSize, ' '));
    EXPECT_EQ(args.returnedCookies, "");
    EXPECT_EQ(*args.cookies, "k=v");
}

// A line end where no line may end: in the address, anywhere in the cookie
// list, or inside one of the caller's "\r\n"-separated header lines.
TEST(HttpRequestTest, RequestWithStrayLineEndsIsNeverOpened) {
    Server server([](const auto&) { return Reply{Response(200, "reached")}; });
    struct Case {
        std::string url;
        std::string cookies;
        std::string headers;
    };
    const std::vector<Case> cases = {
        {server.Url("/a\r\nX-Injected: 1"), "c=1", ""},
        {server.Url("/a\nb"), "c=1", ""},
        {server.Url("/a#\r\nX: 1"), "c=1", ""},
        {server.Url("/a\x7f"), "c=1", ""},
        {server.Url("/a"), "a=1\r\nX-Evil: 1", ""},
        {server.Url("/a"), "a=\xB0\r\nX-Evil: 1", ""},
        {server.Url("/a"), "a=1\nX-Evil: 1", ""},
        {server.Url("/a"), "a=1; b=2\r", ""},
        {server.Url("/a"), "c=1", "X-A: 1\nX-Evil: 1"},
        {server.Url("/a"), "c=1", "X-A: 1\rX-Evil: 1\r\n"},
        {server.Url("/a"), "c=1", "X-A: 1\r\r\nX-B: 2"},
        {server.Url("/a"), "c=1", "X-A: 1\r\n\n"},
    };
    for (const auto& c : cases) {
        HttpRequestArgs args{.url = c.url, .method = HttpMethod::Post, .postText = "p", .cookies = c.cookies,
                             .returnedCookies = "untouched", .headers = c.headers, .returnedHeaders = "untouched"};
        EXPECT_TRUE(HttpRequest(args).empty());
        EXPECT_EQ(args.headers, c.headers);
        EXPECT_TRUE(args.postBytes.empty());
        EXPECT_EQ(args.returnedHeaders, "untouched");
        EXPECT_EQ(args.returnedCookies, "untouched");
        EXPECT_EQ(*args.cookies, c.cookies);
    }
    EXPECT_EQ(server.ConnectionCount(), 0u);
}

}  // namespace
}  // namespace web
