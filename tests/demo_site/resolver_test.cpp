// The resolver, the MP3 files behind its answers, and the request record.
#include <gtest/gtest.h>

#include <string>

#include "demo_site/demo_site.h"
#include "tests/demo_site/page_format.h"
#include "tests/demo_site/wire_client.h"

namespace demo_site {
namespace {

using testing::Get;
using testing::Post;

class SiteResolver : public ::testing::Test {
protected:
    // The "Cookie:" line a client sends after fetching the song's page.
    std::string SessionCookieLine(int songId)
    {
        const auto setCookie = Get(site.Port(), "/song/" + std::to_string(songId)).Header("Set-Cookie");
        return "Cookie: " + setCookie.substr(0, setCookie.find(';')) + "\r\n";
    }

    std::string Resolve(const std::string& sid, const std::string& token, const std::string& cookieLine)
    {
        const auto response = Post(site.Port(), "/time.php", "sid=" + sid + "&str=" + token, cookieLine);
        EXPECT_EQ(response.status, 200);
        return response.body;
    }

    DemoSite site;
};

TEST_F(SiteResolver, AnswersTheBareMp3AddressWhoseFileIsServed)
{
    for (const auto& [sid, id] : {std::pair{"3473926", DefaultSongId}, std::pair{"42", LeadingZerosSongId},
                                  std::pair{"0042", LeadingZerosSongId}, std::pair{"3470105", SlashSongId}}) {
        const std::string address = Resolve(sid, TokenFor(id), SessionCookieLine(id));
        EXPECT_EQ(address, site.Address() + "/mp3/" + std::to_string(id) + ".mp3") << sid;

        const auto file = Get(site.Port(), address.substr(site.Address().size()));
        EXPECT_EQ(file.status, 200);
        EXPECT_EQ(file.Header("Content-Type"), "audio/mpeg");
        EXPECT_EQ(file.Header("Content-Length"), std::to_string(file.body.size()));
        const auto expected = site.Mp3Bytes(id);
        EXPECT_EQ(file.body, std::string(expected.begin(), expected.end())) << sid;
    }
}

TEST_F(SiteResolver, RefusesWhatDoesNotFitTheSong)
{
    const std::string cookie = SessionCookieLine(DefaultSongId);
    const std::string token = TokenFor(DefaultSongId);
    const struct {
        const char* what;
        std::string body;
        std::string cookieLine;
    } cases[] = {
        {"no session cookie", "sid=3473926&str=" + token, ""},
        {"a session the site never gave", "sid=3473926&str=" + token, "Cookie: PHPSESSID=0123456789abcdef\r\n"},
        {"another song's token", "sid=3473926&str=" + TokenFor(LineBreakSongId), cookie},
        {"an empty token", "sid=3473926&str=", cookie},
        {"a token with more after it", "sid=3473926&str=" + token + "&x=1", cookie},
        {"an unknown song", "sid=999&str=" + TokenFor(999), cookie},
        {"an empty song number", "sid=&str=" + token, cookie},
        {"fields in the other order", "str=" + token + "&sid=3473926", cookie},
        {"no body", "", cookie},
    };
    for (const auto& c : cases) {
        const auto response = Post(site.Port(), "/time.php", c.body, c.cookieLine);
        EXPECT_EQ(response.status, 200) << c.what;
        EXPECT_EQ(response.body, ResolverRefusal) << c.what;
    }
}

TEST_F(SiteResolver, Mp3FilesServeByteRanges)
{
    const auto whole = site.Mp3Bytes(DefaultSongId);
    const auto part = Get(site.Port(), "/mp3/3473926.mp3", "Range: bytes=1000-1999\r\n");
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.Header("Content-Range"), "bytes 1000-1999/" + std::to_string(whole.size()));
    EXPECT_EQ(part.body, std::string(whole.begin() + 1000, whole.begin() + 2000));
}

TEST_F(SiteResolver, Mp3FilesHaveTheirLengths)
{
    // 128 kbit/s: 16000 bytes a second.
    for (const auto& [id, seconds] : {std::pair{LineBreakSongId, 2}, std::pair{EntitySongId, 5},
                                      std::pair{UpperCaseLinkSongId, 20}, std::pair{DefaultSongId, 180}}) {
        const auto bytes = site.Mp3Bytes(id);
        EXPECT_NEAR(static_cast<double>(bytes.size()), seconds * 16000.0, seconds * 1600.0 + 2000.0) << id;
        ASSERT_GE(bytes.size(), 3u);
        const bool frameOrTag = (bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0) ||
                                std::string(bytes.begin(), bytes.begin() + 3) == "ID3";
        EXPECT_TRUE(frameOrTag) << id;
        EXPECT_EQ(site.Mp3Path(id).parent_path(), DefaultMp3Dir());
    }
}

TEST_F(SiteResolver, RecordsEveryRequestInOrder)
{
    Post(site.Port(), "/time.php", "sid=1&str=2", "Referer: http://127.0.0.1/\r\nX-Extra: a b\r\n");
    testing::Exchange(site.Port(), "GET /music/cat?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");

    const auto requests = site.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/time.php");
    EXPECT_EQ(requests[0].version, "HTTP/1.0");
    EXPECT_EQ(requests[0].body, "sid=1&str=2");
    EXPECT_EQ(requests[0].Header("referer"), "http://127.0.0.1/");
    EXPECT_EQ(requests[0].Header("X-EXTRA"), "a b");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(requests[0].HasHeader("REMOTE_ADDR"));
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].target, "/music/cat?x=1");
    EXPECT_EQ(requests[1].path, "/music/cat");
    EXPECT_EQ(requests[1].version, "HTTP/1.1");
    EXPECT_TRUE(requests[1].body.empty());
    EXPECT_TRUE(site.WaitForRequests(2, std::chrono::milliseconds(0)));
    EXPECT_FALSE(site.WaitForRequests(3, std::chrono::milliseconds(10)));

    site.ClearRequests();
    EXPECT_TRUE(site.Requests().empty());
}

}  // namespace
}  // namespace demo_site
