// The caller library over libmpv: a generated MP3 served from 127.0.0.1 plays,
// pauses, seeks and ends; handles 0 and unknown are ignored everywhere.
#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/caller/aplayer_caller.h"
#include "tests/support/mp3_server.h"
#include "tests/support/qt_wait.h"

namespace {

constexpr std::int32_t MediaLengthMilliseconds = 3000;

using lyrafen_test::Mp3Server;
using lyrafen_test::WaitUntil;
using namespace std::chrono_literals;

std::int32_t CreateEngine(std::intptr_t parent = 0)
{
    return APlayer_Create(parent, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

class CallerLibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::setenv("LYRAFEN_AUDIO_OUTPUT", "null", 1); }

    void TearDown() override { APlayer_Destroy(handle); }

    std::int32_t handle = CreateEngine();
};

TEST_F(CallerLibraryTest, PlaysPausesSeeksAndEndsServedMedia)
{
    Mp3Server server{MEDIA_FILE};
    ASSERT_TRUE(server.HasMedia());
    ASSERT_GT(handle, 0);
    EXPECT_EQ(APlayer_GetState(handle), 0);
    ASSERT_EQ(APlayer_OpenA(handle, server.Address().c_str()), 1);
    ASSERT_TRUE(WaitUntil([&] { return APlayer_GetState(handle) == 5; }, 20s));

    EXPECT_NEAR(APlayer_GetDuration(handle), MediaLengthMilliseconds, 100);
    EXPECT_EQ(APlayer_GetConfigA(handle, 5), std::to_string(APlayer_GetDuration(handle)));
    const std::int32_t start = APlayer_GetPosition(handle);
    EXPECT_TRUE(WaitUntil([&] { return APlayer_GetPosition(handle) > start + 100; }, 20s));
    // The whole file comes from 127.0.0.1 at once: the buffered time reaches its length.
    EXPECT_TRUE(WaitUntil([&] { return std::atoi(APlayer_GetConfigA(handle, 29)) >= APlayer_GetDuration(handle) - 100; },
                          20s));

    APlayer_Pause(handle);
    EXPECT_EQ(APlayer_GetState(handle), 2);
    APlayer_Play(handle);
    EXPECT_EQ(APlayer_GetState(handle), 5);

    APlayer_SetPosition(handle, 2000);
    EXPECT_TRUE(WaitUntil([&] { return APlayer_IsSeeking(handle) == 0 && APlayer_GetPosition(handle) >= 1950; }, 20s));
    EXPECT_TRUE(WaitUntil([&] { return APlayer_GetState(handle) == 6; }, 20s));
    EXPECT_NEAR(APlayer_GetPosition(handle), APlayer_GetDuration(handle), 100);
}

// A song left at its end plays on from wherever it is sent, unless it was
// paused before the end: then it stays paused at the new place.
TEST_F(CallerLibraryTest, SeekingAfterTheEndPlaysOnUnlessPausedBefore)
{
    Mp3Server server{MEDIA_FILE};
    const struct {
        bool pausedBeforeTheEnd;
        std::int32_t stateAfterSeek;
    } cases[] = {{false, 5}, {true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pausedBeforeTheEnd ? "paused before the end" : "played to the end");
        ASSERT_EQ(APlayer_OpenA(handle, server.Address().c_str()), 1);
        ASSERT_TRUE(WaitUntil([&] { return APlayer_GetState(handle) == 5; }, 20s));
        if (c.pausedBeforeTheEnd) {
            APlayer_Pause(handle);
        }
        APlayer_SetPosition(handle, APlayer_GetDuration(handle) - (c.pausedBeforeTheEnd ? 0 : 400));
        ASSERT_TRUE(WaitUntil([&] { return APlayer_GetState(handle) == 6; }, 20s));
        std::this_thread::sleep_for(700ms);  // left at the end for a while

        APlayer_SetPosition(handle, 1000);
        EXPECT_EQ(APlayer_GetState(handle), c.stateAfterSeek);  // at once: the player restarts its timer on 5
        ASSERT_TRUE(WaitUntil([&] { return APlayer_IsSeeking(handle) == 0 && APlayer_GetPosition(handle) < 2000; }, 20s));
        const std::int32_t landed = APlayer_GetPosition(handle);
        if (c.stateAfterSeek == 5) {
            EXPECT_TRUE(WaitUntil([&] { return APlayer_GetPosition(handle) > landed + 300; }, 20s));
        } else {
            // libmpv may first give the place asked for and then the frame it
            // landed on, a little before it; a paused song never moves on.
            EXPECT_NEAR(landed, 1000, 200);
            std::this_thread::sleep_for(400ms);
            const std::int32_t later = APlayer_GetPosition(handle);
            EXPECT_NEAR(later, 1000, 200);
            EXPECT_LE(later, landed);
        }
        EXPECT_EQ(APlayer_GetState(handle), c.stateAfterSeek);
        APlayer_Close(handle);
    }
}

// Right after a seek from the end, before libmpv has carried it out, the
// state is already the one the seek leads to (the player restarts its timer on
// 5). libmpv often carries a seek out before the state is read, so the state
// is read after each of many seeks: a state that still shows the end reads 6
// after some of them.
TEST_F(CallerLibraryTest, StateRightAfterASeekFromTheEndIsPlaying)
{
    Mp3Server server{MEDIA_FILE};
    ASSERT_EQ(APlayer_OpenA(handle, server.Address().c_str()), 1);
    ASSERT_TRUE(WaitUntil([&] { return APlayer_GetState(handle) == 5; }, 20s));
    const std::int32_t duration = APlayer_GetDuration(handle);
    std::vector<std::int32_t> states;
    for (int seek = 0; seek < 200; ++seek) {
        APlayer_SetPosition(handle, duration);
        ASSERT_TRUE(WaitUntil([&] { return APlayer_GetState(handle) == 6; }, 20s));
        APlayer_SetPosition(handle, 1000);
        states.push_back(APlayer_GetState(handle));
    }
    EXPECT_THAT(states, ::testing::Each(5));
}

// Closing a file while it opens, or opening one that fails in its place, ends
// in state 0 and stays there: late events of the earlier opening are ignored.
TEST_F(CallerLibraryTest, EventsOfAnEarlierOpeningAreIgnored)
{
    Mp3Server server{MEDIA_FILE};
    const std::string media = server.Address();
    const struct {
        const char* name;
        const char* next;  // opened in place of the file; none: the file is closed
    } cases[] = {{"closed while opening", nullptr},
                 {"an unreachable file opened in its place", "http://127.0.0.1:1/tone.mp3"}};
    for (const auto& c : cases) {
        int roundsReadingPlaying = 0;
        for (int round = 0; round < 60; ++round) {
            ASSERT_EQ(APlayer_OpenA(handle, media.c_str()), 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(round % 9));
            if (c.next != nullptr) {
                ASSERT_EQ(APlayer_OpenA(handle, c.next), 1);
            } else {
                APlayer_Close(handle);
            }
            // Watched until it reads 0, and for a little while at least.
            const auto watchedUntil = std::chrono::steady_clock::now() + 15ms;
            bool closed = false;
            bool playing = false;
            ASSERT_TRUE(WaitUntil(
                [&] {
                    const std::int32_t state = APlayer_GetState(handle);
                    playing = playing || state == 5;
                    closed = closed || state == 0;
                    return playing || (closed && std::chrono::steady_clock::now() >= watchedUntil);
                },
                20s))
                << c.name << ", round " << round;
            roundsReadingPlaying += playing ? 1 : 0;
        }
        EXPECT_EQ(roundsReadingPlaying, 0) << c.name;
    }
}

TEST_F(CallerLibraryTest, SchemeInAnyLetterCaseIsFetchedAndPlays)
{
    // The path's letter case matters to the server: only the scheme may change.
    Mp3Server server{MEDIA_FILE, "/Tone.MP3"};
    const std::string afterScheme = server.Address("/Tone.MP3").substr(std::string_view("http").size());
    for (const std::string scheme : {"HTTP", "Http"}) {
        ASSERT_EQ(APlayer_OpenA(handle, (scheme + afterScheme).c_str()), 1) << scheme;
        EXPECT_TRUE(WaitUntil([&] { return APlayer_GetState(handle) == 5; }, 20s)) << scheme;
        APlayer_Close(handle);
    }
}

// An https song plays only from a server whose certificate names its host and
// comes from a trusted authority; each engine reads which it trusts when made.
TEST_F(CallerLibraryTest, HttpsPlaysOnlyWithACertificateForItsHostFromATrustedAuthority)
{
    for (const auto& c : lyrafen_test::TlsCases) {
        SCOPED_TRACE(c.what);
        Mp3Server server{MEDIA_FILE, "/tone.mp3", lyrafen_test::TlsFiles::Made(CERTIFICATES, c.shown)};
        ASSERT_TRUE(server.HasMedia());
        lyrafen_test::TrustOnly(CERTIFICATES, c.trusted);
        const std::int32_t engine = CreateEngine();
        lyrafen_test::TrustOnly(CERTIFICATES, nullptr);
        ASSERT_EQ(APlayer_OpenA(engine, server.Address().c_str()), 1);
        EXPECT_TRUE(WaitUntil([&] { return APlayer_GetState(engine) != 1; }, 20s));
        EXPECT_EQ(APlayer_GetState(engine), c.plays ? 5 : 0);
        APlayer_Destroy(engine);
    }
}

TEST_F(CallerLibraryTest, VolumeRoundTripsWithinZeroToHundred)
{
    const struct {
        std::int32_t set;
        std::int32_t read;
    } cases[] = {{40, 40}, {0, 0}, {100, 100}, {150, 100}, {-5, 0}};
    for (const auto& c : cases) {
        APlayer_SetVolume(handle, c.set);
        EXPECT_EQ(APlayer_GetVolume(handle), c.read) << c.set;
    }
}

TEST_F(CallerLibraryTest, OnlyWebAddressesAreOpened)
{
    for (const char* address : {"file:///etc/passwd", "/etc/passwd", "ftp://127.0.0.1/a.mp3", "httpx://a", "http://",
                                "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(APlayer_OpenA(handle, address), 0) << (address != nullptr ? address : "null");
        EXPECT_EQ(APlayer_GetState(handle), 0);
    }
}

TEST_F(CallerLibraryTest, FailedOpenReturnsToClosed)
{
    Mp3Server server{MEDIA_FILE};  // answers 404 for anything but /tone.mp3
    const std::string missing = server.Address() + ".missing";
    ASSERT_EQ(APlayer_OpenA(handle, missing.c_str()), 1);
    EXPECT_TRUE(WaitUntil([&] { return APlayer_GetState(handle) == 0; }, 20s));
    EXPECT_EQ(APlayer_GetDuration(handle), 0);
}

TEST_F(CallerLibraryTest, ConfigurationTextsAreKeptExceptTheReadOnlyNumbers)
{
    EXPECT_STREQ(APlayer_GetConfigA(handle, 7), "");
    EXPECT_EQ(APlayer_SetConfigA(handle, 7, "seven"), 1);
    EXPECT_EQ(APlayer_SetConfigA(handle, -3, "minus"), 1);
    EXPECT_STREQ(APlayer_GetConfigA(handle, 7), "seven");
    EXPECT_STREQ(APlayer_GetConfigA(handle, -3), "minus");
    EXPECT_EQ(APlayer_SetConfigA(handle, 5, "1"), 0);
    EXPECT_EQ(APlayer_SetConfigA(handle, 29, "1"), 0);
    EXPECT_STREQ(APlayer_GetConfigA(handle, 5), "0");
    EXPECT_STREQ(APlayer_GetConfigA(handle, 29), "0");
    EXPECT_THAT(APlayer_GetVersion(handle), ::testing::StartsWith("Lyrafen engine"));
    EXPECT_EQ(APlayer_SetCustomLogo(handle, 0), 1);
}

TEST_F(CallerLibraryTest, HandleZeroUnknownAndDestroyedDoNothing)
{
    const std::int32_t destroyed = CreateEngine();
    APlayer_Destroy(destroyed);
    for (const std::int32_t h : {0, -1, destroyed, 999999}) {
        EXPECT_EQ(APlayer_GetWindow(h), 0);
        EXPECT_EQ(APlayer_OpenA(h, "http://127.0.0.1:1/a.mp3"), 0);
        APlayer_Close(h);
        APlayer_Play(h);
        APlayer_Pause(h);
        APlayer_SetPosition(h, 10);
        APlayer_SetVolume(h, 10);
        EXPECT_EQ(APlayer_GetVersion(h), nullptr);
        EXPECT_EQ(APlayer_SetCustomLogo(h, 1), 0);
        for (auto get : {APlayer_GetState, APlayer_GetDuration, APlayer_GetPosition, APlayer_GetVideoWidth,
                         APlayer_GetVideoHeight, APlayer_GetVolume, APlayer_IsSeeking, APlayer_GetBufferProgress}) {
            EXPECT_EQ(get(h), 0);
        }
        EXPECT_EQ(APlayer_GetConfigA(h, 7), nullptr);
        EXPECT_EQ(APlayer_SetConfigA(h, 7, "x"), 0);
        APlayer_Destroy(h);
    }
    EXPECT_NE(CreateEngine(), destroyed);  // and handles are not given out again
}

TEST_F(CallerLibraryTest, ChildWindowLivesInTheParentUntilDestroyed)
{
    QWidget parent;
    parent.resize(200, 100);
    const std::int32_t withWindow =
        APlayer_Create(static_cast<std::intptr_t>(parent.winId()), 3, 4, 50, 60, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_GT(withWindow, 0);
    QWidget* window = QWidget::find(static_cast<WId>(APlayer_GetWindow(withWindow)));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), &parent);
    EXPECT_EQ(window->geometry(), QRect(3, 4, 50, 60));
    APlayer_Destroy(withWindow);
    EXPECT_TRUE(parent.findChildren<QWidget*>().isEmpty());

    EXPECT_EQ(APlayer_GetWindow(handle), 0);  // made without a parent: no window
}

}  // namespace
