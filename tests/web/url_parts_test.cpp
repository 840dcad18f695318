#include "web/url_parts.h"

#include <gtest/gtest.h>

namespace web {
namespace {

TEST(UrlParts, HostPortAndPathOfAddresses) {
    struct Case {
        Text url;
        Text host, hostWithPort;
        std::int32_t port;
        Text path;
    };
    const Case cases[] = {
        {"a.b.c/x", "a.b.c", "a.b.c", 80, "/x"},
        {"http://a.b", "a.b", "a.b", 80, "/"},
        {"https://a.b", "a.b", "a.b", 443, "/"},
        {"https://a.b/p?q=1", "a.b", "a.b", 443, "/p?q=1"},
        {"HTTPS://A.B/Xy", "a.b", "a.b", 443, "/Xy"},
        {"HTTP://A.B/Xy", "a.b", "a.b", 80, "/Xy"},
        {"a.b:8080/x", "a.b", "a.b:8080", 8080, "/x"},
        {"http://a.b:8080/x/y", "a.b", "a.b:8080", 8080, "/x/y"},
        {"a.b:81x/", "a.b", "a.b:81x", 81, "/"},
        {"a.b:/", "a.b", "a.b:", 0, "/"},
        {"a.b:abc/", "a.b", "a.b:abc", 0, "/"},
        {"a.b", "a.b", "a.b", 80, "/"},
        {"a.b?q=1", "a.b?q=1", "a.b?q=1", 80, "/"},
        {"", "", "", 80, "/"},
        {"http://", "", "", 80, "/"},
        {"https://", "", "", 443, "/"},
        {"http://127.0.0.1:41234/time.php", "127.0.0.1", "127.0.0.1:41234", 41234, "/time.php"},
        // A host that also occurs inside the scheme.
        {"http://t/x", "t", "t", 80, "/x"},
        {"http://p:81/Q", "p", "p:81", 81, "/Q"},
        // An address without a scheme that holds another address in its
        // query: the host is the address's own.
        {"a.b/x?u=http://c.d/e", "a.b", "a.b", 80, "/x?u=http://c.d/e"},
        {"a.b?u=http://c.d/e", "a.b?u=http", "a.b?u=http:", 0, "//c.d/e"},
        {"a.b#http://c.d/e", "a.b#http", "a.b#http:", 0, "//c.d/e"},
        {"\xB0\xA1.cn/\xD6\xD0", "\xB0\xA1.cn", "\xB0\xA1.cn", 80, "/\xD6\xD0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UrlHost(c.url), c.host) << c.url;
        EXPECT_EQ(UrlHost(c.url, false, true), c.hostWithPort) << c.url;
        EXPECT_EQ(UrlPort(c.url), c.port) << c.url;
        EXPECT_EQ(UrlPath(c.url), c.path) << c.url;
    }
}

TEST(UrlParts, PortFollowsTheFirstFiveLetters) {
    EXPECT_EQ(UrlPort("httpsite.example/"), 443);
    EXPECT_EQ(UrlPort("http"), 80);
}

TEST(UrlParts, RootDomainOnly) {
    struct Case {
        Text url;
        bool keepPort;
        Text expected;
    };
    const Case cases[] = {
        {"http://w.x.y.z/p", false, "y.z"},
        {"w.x.y.z:81", false, "y.z"},
        {"w.x.y.z:81", true, "y.z:81"},
        {"localhost/p", false, "localhost"},
        {"x.y./p", false, "x.y"},  // a "." at the end gives no empty label
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UrlHost(c.url, true, c.keepPort), c.expected) << c.url;
    }
}

TEST(UrlParts, LabelCountMode) {
    struct Case {
        Text url;
        std::int32_t labelCount;
        Text rootOnly, notRootOnly;
    };
    const Case cases[] = {
        {"http://w.x.y.z/p", 0, "z", "y.z"},
        {"w.x.y.z", 1, "y.z", "x.y.z"},
        {"https://w.x.y.z", 3, "w.x.y.z", "w.x.y.z"},
        {"w.x.y.z", 2147483647, "w.x.y.z", "w.x.y.z"},
        {"w.x.y.z", -4, "z", "y.z"},
        {"x.y.", 0, "y.", "x.y."},
        {"HTTP://W.X.Y.Z:81/p", 0, "z", "y.z"},
        {"", 0, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UrlHost(c.url, true, false, c.labelCount), c.rootOnly) << c.url << " " << c.labelCount;
        EXPECT_EQ(UrlHost(c.url, false, false, c.labelCount), c.notRootOnly) << c.url << " " << c.labelCount;
    }
    EXPECT_EQ(UrlHost("w.x.y.z:81", false, true, 0), "y.z:81");
    // A given 0 is not a left-out count: w.x.y.z has more labels than the
    // label-count mode keeps, but the normal mode keeps the whole host.
    EXPECT_EQ(UrlHost("w.x.y.z", false, false, 0), "y.z");
    EXPECT_EQ(UrlHost("w.x.y.z", false, false), "w.x.y.z");
}

}  // namespace
}  // namespace web
