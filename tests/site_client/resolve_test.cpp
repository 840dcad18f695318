// Song address resolving against a crafted site on 127.0.0.1 whose song page
// and resolver answer are set per case.
#include "site_client/resolve_song_address.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "site_client/site_address.h"
#include "tests/support/test_program_end.h"

namespace {

using platform::text::Text;

struct SeenRequest {
    std::string method;
    std::string path;
    std::string body;
    std::string cookie;
};

// Serves /song/<anything> with `page` and POST /time.php with `answer`, or,
// when dripping, either of them as one byte every 50 ms for ever, and
// records what arrives. Its address is the programs' site address for the
// whole test program.
class CraftedSite {
public:
    CraftedSite()
    {
        server_.Get(R"(/song/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            Record(request);
            response.set_header("Set-Cookie", "sess=s3cr3t; Path=/");
            Answer(response, page_);
        });
        server_.Post("/time.php", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            Record(request);
            Answer(response, answer_, &answerBytesDripped_);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        // The socket listens from the bind on: early connections wait in its backlog.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop before the listener runs would leave it listening for ever.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::setenv("LYRAFEN_SITE", ("http://127.0.0.1:" + std::to_string(port_)).c_str(), 1);
    }
    ~CraftedSite() { Stop(); }

    // Ends serving, once.
    void Stop()
    {
        if (!thread_.joinable()) {
            return;
        }
        stopping_ = true;
        server_.stop();
        thread_.join();
    }

    void Serve(std::string page, std::string answer, bool drip = false)
    {
        std::lock_guard lock(mutex_);
        page_ = std::move(page);
        answer_ = std::move(answer);
        dripping_ = drip;
        seen_.clear();
        answerBytesDripped_ = 0;
    }
    // The bytes of the answer to posts dripped out since the last Serve.
    int AnswerBytesDripped() const { return answerBytesDripped_; }
    std::vector<SeenRequest> Seen() const
    {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    // Dripped bytes are counted in `dripped`, when given.
    void Answer(httplib::Response& response, const std::string& content, std::atomic<int>* dripped = nullptr)
    {
        if (!dripping_) {
            response.set_content(content, "text/html");
            return;
        }
        response.set_chunked_content_provider("text/html", [this, dripped](std::size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const bool written = !stopping_ && sink.write("x", 1);
            if (written && dripped != nullptr) {
                ++*dripped;
            }
            return written;
        });
    }

    void Record(const httplib::Request& request)
    {
        seen_.push_back({request.method, request.path, request.body, request.get_header_value("Cookie")});
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::string page_;
    std::string answer_;
    std::vector<SeenRequest> seen_;
    bool dripping_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<int> answerBytesDripped_{0};
};

CraftedSite& Site()
{
    static CraftedSite& site = []() -> CraftedSite& {
        static CraftedSite started;
        lyrafen_test::AtTestProgramEnd([] { started.Stop(); });
        return started;
    }();
    return site;
}

TEST(ResolveSongAddressTest, ConstantsAreTheSitesOwn)
{
    EXPECT_EQ(site_client::SongPagePath, "/song/");
    EXPECT_EQ(site_client::ResolverPath, "/time.php");
    EXPECT_EQ(site_client::TokenStartMarker, std::string("flashplay(") + '\x22');
    EXPECT_EQ(site_client::TokenStartMarker.size(), 11u);
    EXPECT_EQ(site_client::TokenEndMarker, "\x22");
}

TEST(ResolveSongAddressTest, FetchesPagePostsTokenAndReturnsBodyUnchanged)
{
    const struct {
        const char* what;
        Text songId;
        std::string page;
        std::string answer;
        std::string postBody;
        Text address;
    } cases[] = {
        {"first of two tokens", "3473926", R"(<a>flashplay("tok1","x")</a> flashplay("tok2"))", "http://h/a.mp3",
         "sid=3473926&str=tok1", "http://h/a.mp3"},
        {"token kept raw", "7", R"(flashplay("a&b=c+d%20 e f"))", "x", "sid=7&str=a&b=c+d%20 e f", "x"},
        {"empty song number", "", R"(flashplay("t"))", "x", "sid=&str=t", "x"},
        {"no start marker", "8", "<html>no player here</html>", "x", "sid=8&str=", "x"},
        {"single quote is no marker", "9", "flashplay('t')", "x", "sid=9&str=", "x"},
        {"marker in other case", "9", R"(FlashPlay("t"))", "x", "sid=9&str=", "x"},
        {"no closing quote", "10", R"(flashplay("t)", "x", "sid=10&str=", "x"},
        {"empty token", "11", R"(flashplay(""))", "x", "sid=11&str=", "x"},
        {"empty page", "12", "", "x", "sid=12&str=", "x"},
        {"NUL before the marker", "13", std::string("a\0flashplay(\"t\")", 16), "x", "sid=13&str=", "x"},
        {"line end kept", "14", R"(flashplay("t"))", "http://h/b.mp3\r\n", "sid=14&str=t", "http://h/b.mp3\r\n"},
        {"cut at NUL", "15", R"(flashplay("t"))", std::string("http://h/c.mp3\0junk", 19), "sid=15&str=t",
         "http://h/c.mp3"},
        {"empty answer", "16", R"(flashplay("t"))", "", "sid=16&str=t", ""},
    };
    for (const auto& c : cases) {
        Site().Serve(c.page, c.answer);
        EXPECT_EQ(site_client::ResolveSongAddress(c.songId), c.address) << c.what;
        const std::vector<SeenRequest> seen = Site().Seen();
        ASSERT_EQ(seen.size(), 2u) << c.what;
        EXPECT_EQ(seen[0].method, "GET") << c.what;
        EXPECT_EQ(seen[0].path, "/song/" + c.songId) << c.what;
        EXPECT_EQ(seen[1].method, "POST") << c.what;
        EXPECT_EQ(seen[1].path, "/time.php") << c.what;
        EXPECT_EQ(seen[1].body, c.postBody) << c.what;
    }
}

TEST(ResolveSongAddressTest, SessionCookieOfSongPageReachesThePost)
{
    Site().Serve(R"(flashplay("t"))", "x");
    site_client::ResolveSongAddress("5");
    const std::vector<SeenRequest> seen = Site().Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[1].cookie.find("sess=s3cr3t"), std::string::npos) << seen[1].cookie;
}

TEST(ResolveSongAddressTest, PostTakesSongNumberFromCallbackAfterThePage)
{
    Site().Serve(R"(flashplay("t"))", "x");
    std::size_t requestsWhenAsked = 99;
    site_client::ResolveSongAddress("1", [&] {
        requestsWhenAsked = Site().Seen().size();
        return Text("2");
    });
    const std::vector<SeenRequest> seen = Site().Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(requestsWhenAsked, 1u);
    EXPECT_EQ(seen[0].path, "/song/1");
    EXPECT_EQ(seen[1].body, "sid=2&str=t");
}

TEST(ResolveSongAddressTest, ADrippingSiteHoldsTheResolveNoLongerThanOneDeadline)
{
    // The page drips for the whole deadline, which leaves the post none: with
    // a deadline of its own the post would go on reading its drips (one every
    // 50 ms) for as long again.
    Site().Serve("", "", true);
    platform::net::HeldBodyLimits limits;
    limits.deadline = std::chrono::seconds(2);
    const auto start = std::chrono::steady_clock::now();
    const Text address = site_client::ResolveSongAddress("7", [] { return Text("7"); }, limits);
    const auto took = std::chrono::steady_clock::now() - start;
    const int answerBytes = Site().AnswerBytesDripped();
    Site().Serve("", "");
    EXPECT_EQ(address, "");
    EXPECT_GE(took, limits.deadline);
    EXPECT_LT(answerBytes, 10) << "the post dripped for a deadline of its own";
}

TEST(SiteAddressTest, EnvironmentOverridesTheBuildHostOnce)
{
    const Text first = site_client::SiteAddress();
    EXPECT_EQ(first, std::getenv("LYRAFEN_SITE"));
    ::setenv("LYRAFEN_SITE", "http://elsewhere:1", 1);
    EXPECT_EQ(site_client::SiteAddress(), first);
}

// The crafted site is up before any test asks for the site address.
const bool siteStarted = (Site(), true);

}  // namespace
