// Each fault does what it says, on the path it is set for, while the site runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/text/text_ops.h"
#include "demo_site/demo_site.h"
#include "tests/demo_site/page_format.h"
#include "tests/demo_site/wire_client.h"

namespace demo_site {
namespace {

using namespace std::chrono_literals;
using testing::Get;

bool Holds(const std::string& body, const std::string& part) { return body.find(part) != std::string::npos; }

SiteOptions QuickOptions()
{
    SiteOptions options;
    options.slowFirstByteDelay = 300ms;
    return options;
}

class SiteFaults : public ::testing::Test {
protected:
    DemoSite site{QuickOptions()};
};

struct MarkedPage {
    std::string target;
    std::string start;
    std::string end;
};

TEST_F(SiteFaults, MarkerFaultsChangeOnlyTheirPage)
{
    const MarkedPage pages[] = {
        {"/music/cat", testing::CategoryStart, testing::CategoryEnd},
        {"/music/catsong/cat1/2", testing::SongListStart, testing::SongListEnd},
    };
    for (const auto& page : pages) {
        const auto check = [&](Fault fault, auto&& expectation) {
            site.SetFault(page.target, fault);
            const auto response = Get(site.Port(), page.target);
            expectation(response);
            EXPECT_EQ(Get(site.Port(), "/music/catsong/cat3").status, 200);
            const auto other = Get(site.Port(), page.target == "/music/cat" ? "/music/catsong/cat3" : "/music/cat");
            EXPECT_FALSE(Holds(other.body, std::string(1, '\0')));
        };
        check(Fault::NoStartMarker, [&](const auto& r) {
            EXPECT_FALSE(Holds(r.body, page.start));
            EXPECT_TRUE(Holds(r.body, page.end));
        });
        check(Fault::NoEndMarker, [&](const auto& r) {
            EXPECT_TRUE(Holds(r.body, page.start));
            EXPECT_FALSE(Holds(r.body, page.end));
        });
        check(Fault::LowerCaseEndMarker, [&](const auto& r) {
            EXPECT_FALSE(Holds(r.body, page.end));
            const auto lowered = r.body.find(platform::text::ToLowerCase(page.end));
            ASSERT_NE(lowered, std::string::npos);
            EXPECT_GT(lowered, r.body.find(page.start));
        });
        check(Fault::NulByte, [&](const auto& r) {
            ASSERT_TRUE(Holds(r.body, page.start));
            EXPECT_EQ(r.body.find('\0') + 1, r.body.find(page.start));
        });
        check(Fault::ErrorStatus, [&](const auto& r) {
            EXPECT_EQ(r.status, 500);
            EXPECT_FALSE(testing::Between(r.body, page.start, page.end).empty());
        });
        site.SetFault(page.target, Fault::None);
        EXPECT_TRUE(testing::Between(Get(site.Port(), page.target).body, page.start, page.end).size() > 0);
    }
}

TEST_F(SiteFaults, ResolverCanAnswerWithAnErrorPage)
{
    site.SetFault("/time.php", Fault::ErrorPage);
    const auto setCookie = Get(site.Port(), "/song/3473926").Header("Set-Cookie");
    const auto response = testing::Post(site.Port(), "/time.php", "sid=3473926&str=" + TokenFor(DefaultSongId),
                                        "Cookie: " + setCookie.substr(0, setCookie.find(';')) + "\r\n");
    EXPECT_EQ(response.status, 500);
    EXPECT_TRUE(Holds(response.body, "<h1>500 Internal Server Error</h1>"));
    EXPECT_FALSE(Holds(response.body, "/mp3/"));
}

TEST_F(SiteFaults, CutBodyAnnouncesAllButSendsHalf)
{
    const std::string target = "/mp3/" + std::to_string(EntitySongId) + ".mp3";
    site.SetFault(target, Fault::CutBody);
    const auto whole = site.Mp3Bytes(EntitySongId);
    const auto response = Get(site.Port(), target);
    EXPECT_EQ(response.Header("Content-Length"), std::to_string(whole.size()));
    ASSERT_EQ(response.body.size(), whole.size() / 2);
    EXPECT_TRUE(std::equal(response.body.begin(), response.body.end(), whole.begin(),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
}

TEST_F(SiteFaults, HugeBodyIsGeneratedToItsFullLength)
{
    site.SetFault(Fault::HugeBody);
    std::size_t received = 0;
    const auto response = testing::Exchange(site.Port(), "GET /music/cat HTTP/1.0\r\n\r\n", true, &received);
    constexpr std::size_t Expected = std::size_t{256} << 20;
    EXPECT_EQ(response.Header("Content-Length"), std::to_string(Expected));
    EXPECT_EQ(received, Expected);
}

TEST_F(SiteFaults, HugeBodyStartsWithThePage)
{
    SiteOptions options;
    options.hugeBodySize = 1 << 20;
    options.pathFaults["/music/cat"] = Fault::HugeBody;
    DemoSite small(options);
    const auto response = Get(small.Port(), "/music/cat");
    ASSERT_EQ(response.body.size(), options.hugeBodySize);
    const auto page = Get(site.Port(), "/music/cat").body;
    EXPECT_EQ(response.body.substr(0, page.size()), page);
    EXPECT_EQ(response.body.find_first_not_of(' ', page.size()), std::string::npos);
}

TEST_F(SiteFaults, SlowFirstByteWaitsBeforeAnything)
{
    site.SetFault("/song/42", Fault::SlowFirstByte);
    const auto slow = Get(site.Port(), "/song/42");
    EXPECT_GE(slow.firstByteAfter, 300ms);
    EXPECT_EQ(slow.status, 200);
    EXPECT_EQ(testing::Between(slow.body, testing::TokenStart, "\""), TokenFor(42));
}

TEST_F(SiteFaults, PathFaultWinsOverTheGlobalOneAndBothChangeWhileRunning)
{
    site.SetFault(Fault::ErrorStatus);
    site.SetFault("/music/cat", Fault::NoStartMarker);
    auto category = Get(site.Port(), "/music/cat");
    EXPECT_EQ(category.status, 200);
    EXPECT_FALSE(Holds(category.body, testing::CategoryStart));
    EXPECT_EQ(Get(site.Port(), "/song/42").status, 500);

    site.SetFault("/music/cat", Fault::None);
    category = Get(site.Port(), "/music/cat");
    EXPECT_EQ(category.status, 500);
    EXPECT_TRUE(Holds(category.body, testing::CategoryStart));

    site.ClearFaults();
    EXPECT_EQ(Get(site.Port(), "/music/cat").status, 200);
    EXPECT_EQ(Get(site.Port(), "/song/42").status, 200);
}

TEST(SiteStop, EndsAWaitingResponseAndRefusesLaterConnections)
{
    SiteOptions options;
    options.fault = Fault::SlowFirstByte;
    options.slowFirstByteDelay = 60s;
    DemoSite site(options);
    std::atomic<bool> answered{false};
    std::thread client([&] {
        Get(site.Port(), "/music/cat");
        answered = true;
    });
    ASSERT_TRUE(site.WaitForRequests(1, 10s));

    const auto started = std::chrono::steady_clock::now();
    site.Stop();
    client.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(Get(site.Port(), "/music/cat").connected);
    site.Stop();
}

}  // namespace
}  // namespace demo_site
