#include "platform/media/media_play.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string_view>
#include <thread>

#include "tests/support/mp3_server.h"

namespace platform::media {
namespace {

using namespace std::chrono_literals;

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class MediaPlayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::setenv("LYRAFEN_AUDIO_OUTPUT", "null", 1); }

    lyrafen_test::Mp3Server server{TONE_MP3};
    MediaPlay unit;
};

TEST(DeviceTypeForTest, ChoosesByTheThreeCharactersAfterTheLastDot)
{
    const std::pair<Text, Text> cases[] = {
        {"http://host/song/abc.mp3", "MPEGvideo"},
        {"http://host/abc.MP3", "MPEGvideo"},
        {"http://host/abc.Wav", "waveaudio"},
        {"http://host/abc.wave", "waveaudio"},
        {"http://host/abc.mid", "sequencer"},
        {"http://host/x.avi", "avivideo"},
        {"http://host/get.php?id=3", "MPEGvideo"},
        {"http://host/x.mp3?k=a.wa", "MPEGvideo"},
        {"http://host/x.", "MPEGvideo"},
        {"midnight", "sequencer"},
        {"", "MPEGvideo"},
    };
    for (const auto& [address, type] : cases) {
        EXPECT_EQ(DeviceTypeFor(address), type) << address;
    }
}

TEST(NewDeviceAliasTest, IsAGuidWithoutDashesAndNewEachTime)
{
    std::set<Text> seen;
    for (int i = 0; i < 50; ++i) {
        const Text alias = NewDeviceAlias();
        EXPECT_THAT(alias, ::testing::MatchesRegex("[0-9A-F]{12}4[0-9A-F]{3}[89AB][0-9A-F]{15}"));
        seen.insert(alias);
    }
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_NE(MediaPlay().Alias(), MediaPlay().Alias());
}

TEST_F(MediaPlayTest, PlaysPausesResumesStopsAndPlaysAgain)
{
    ASSERT_TRUE(unit.Open(server.Address("/tone.mp3")));
    EXPECT_EQ(unit.DeviceType(), "MPEGvideo");
    EXPECT_FALSE(unit.IsPlaying());
    EXPECT_EQ(unit.Position(), 0);

    ASSERT_TRUE(unit.Play(-1));
    EXPECT_TRUE(unit.IsPlaying());
    ASSERT_TRUE(WaitFor([&] { return unit.Position() >= 300; }));

    EXPECT_TRUE(unit.PauseResume());
    EXPECT_TRUE(unit.IsPaused());
    EXPECT_FALSE(unit.IsPlaying());
    const auto pausedAt = unit.Position();
    std::this_thread::sleep_for(400ms);  // a paused device must not move on
    EXPECT_LT(unit.Position(), pausedAt + 150);

    EXPECT_TRUE(unit.PauseResume());
    EXPECT_FALSE(unit.IsPaused());
    EXPECT_TRUE(unit.IsPlaying());
    ASSERT_TRUE(WaitFor([&] { return unit.Position() > pausedAt + 100; }));

    EXPECT_TRUE(unit.Stop());
    EXPECT_FALSE(unit.IsPlaying());
    EXPECT_FALSE(unit.IsPaused());
    ASSERT_TRUE(WaitFor([&] { return unit.Position() == 0; }));

    ASSERT_TRUE(unit.Play(-1));
    EXPECT_TRUE(unit.IsPlaying());
    ASSERT_TRUE(WaitFor([&] { return unit.Position() >= 100; }));
}

TEST_F(MediaPlayTest, StopAndOpenLeaveThePausedFlagSoPauseResumeGoesOnFromThere)
{
    ASSERT_TRUE(unit.Open(server.Address("/tone.mp3")));
    ASSERT_TRUE(unit.Play(-1));
    ASSERT_TRUE(WaitFor([&] { return unit.Position() >= 300; }));

    // Paused, then stopped: the next PauseResume resumes, from the start.
    EXPECT_TRUE(unit.PauseResume());
    EXPECT_TRUE(unit.Stop());
    EXPECT_TRUE(unit.IsPaused());
    ASSERT_TRUE(WaitFor([&] { return unit.Position() == 0; }));
    EXPECT_TRUE(unit.PauseResume());
    EXPECT_FALSE(unit.IsPaused());
    EXPECT_TRUE(unit.IsPlaying());
    ASSERT_TRUE(WaitFor([&] { return unit.Position() >= 100; }));

    // Paused, then another address opened: the next PauseResume resumes it.
    EXPECT_TRUE(unit.PauseResume());
    ASSERT_TRUE(unit.Open(server.Address("/tone.mp3?again")));
    EXPECT_TRUE(unit.IsPaused());
    EXPECT_FALSE(unit.IsPlaying());
    EXPECT_TRUE(unit.PauseResume());
    EXPECT_FALSE(unit.IsPaused());
    EXPECT_TRUE(unit.IsPlaying());
    EXPECT_TRUE(WaitFor([&] { return unit.Position() >= 100; }));
}

TEST_F(MediaPlayTest, PlaysFromAGivenPositionAndClearsThePausedFlag)
{
    ASSERT_TRUE(unit.Open(server.Address("/tone.mp3")));
    unit.PauseResume();
    ASSERT_TRUE(unit.IsPaused());

    ASSERT_TRUE(unit.Play(6000));
    EXPECT_FALSE(unit.IsPaused());
    EXPECT_TRUE(unit.IsPlaying());
    ASSERT_TRUE(WaitFor([&] { return unit.Position() >= 6000; }));
    EXPECT_LT(unit.Position(), 9000);
    EXPECT_FALSE(unit.Play(-5));
}

TEST_F(MediaPlayTest, OpenClosesWhatWasOpenAndStartsAtTheBeginning)
{
    ASSERT_TRUE(unit.Open(server.Address("/tone.mp3")));
    ASSERT_TRUE(unit.Play(4000));
    ASSERT_TRUE(WaitFor([&] { return unit.Position() >= 4000; }));

    ASSERT_TRUE(unit.Open(server.Address("/tone.mp3?again")));
    EXPECT_EQ(unit.Address(), server.Address("/tone.mp3?again"));
    EXPECT_FALSE(unit.IsPlaying());
    EXPECT_LT(unit.Position(), 1000);
}

TEST_F(MediaPlayTest, OpensAndPlaysASchemeInUpperCase)
{
    const Text address = "HTTP" + server.Address("/tone.mp3").substr(std::string_view("http").size());
    ASSERT_TRUE(unit.Open(address));
    EXPECT_EQ(unit.Address(), address);
    ASSERT_TRUE(unit.Play(-1));
    EXPECT_TRUE(WaitFor([&] { return unit.Position() >= 100; }));
}

TEST_F(MediaPlayTest, RefusesWhatItCannotOpen)
{
    ASSERT_TRUE(unit.Open(server.Address("/tone.mp3")));
    ASSERT_TRUE(unit.Play(-1));
    const Text refused[] = {
        server.Address("/missing.mp3"),
        TONE_MP3,
        std::string("file://") + TONE_MP3,
        "http://127.0.0.1:1/tone.mp3",
        "",
    };
    for (const auto& address : refused) {
        EXPECT_FALSE(unit.Open(address)) << address;
        EXPECT_FALSE(unit.IsOpen()) << address;
        EXPECT_FALSE(unit.IsPlaying()) << address;
        EXPECT_FALSE(unit.Play(-1)) << address;
    }
}

// An https song opens only from a server whose certificate names its host and
// comes from a trusted authority; each unit reads which it trusts at its first open.
TEST(MediaPlayTlsTest, OpensHttpsOnlyWithACertificateForItsHostFromATrustedAuthority)
{
    ::setenv("LYRAFEN_AUDIO_OUTPUT", "null", 1);
    for (const auto& c : lyrafen_test::TlsCases) {
        SCOPED_TRACE(c.what);
        lyrafen_test::Mp3Server server{TONE_MP3, "/tone.mp3", lyrafen_test::TlsFiles::Made(CERTIFICATES, c.shown)};
        ASSERT_TRUE(server.HasMedia());
        MediaPlay unit;
        lyrafen_test::TrustOnly(CERTIFICATES, c.trusted);
        EXPECT_EQ(unit.Open(server.Address()), c.plays);
        lyrafen_test::TrustOnly(CERTIFICATES, nullptr);
        EXPECT_EQ(unit.IsOpen(), c.plays);
        if (c.plays) {
            ASSERT_TRUE(unit.Play(-1));
            EXPECT_TRUE(WaitFor([&] { return unit.Position() >= 100; }));
        }
    }
}

TEST_F(MediaPlayTest, CommandsWithNothingOpenFailButPauseStillFlipsTheFlag)
{
    EXPECT_FALSE(unit.PauseResume());
    EXPECT_TRUE(unit.IsPaused());
    EXPECT_FALSE(unit.PauseResume());
    EXPECT_FALSE(unit.IsPaused());
    EXPECT_FALSE(unit.Stop());
    unit.PauseResume();
    EXPECT_FALSE(unit.Play(-1));
    EXPECT_FALSE(unit.IsPaused());
    EXPECT_EQ(unit.Position(), 0);
}

}  // namespace
}  // namespace platform::media
