// Playing a song from the song list and the playback controls, driven by
// gestures on the player's window: with the real engine against the demo
// site, and with a fake engine where the arithmetic is pinned.
#include "player/playback.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QTest>
#include <gtest/gtest.h>

#include "engine/deployment.h"
#include "engine/player_object.h"
#include "player/globals.h"
#include "player/player_window.h"
#include "tests/support/demo_site_fixture.h"
#include "tests/support/qt_wait.h"

namespace {

using player::PlayerInstance;
using player::PlayerWindow;
using lyrafen_test::TestSite;

// For the engine to reach a state or a tick to come: generous, since each
// wait ends as soon as what it waits for has happened.
constexpr std::chrono::milliseconds EngineWait{20000};

// Engine values the test sets; the calls the handlers make are recorded.
class FakeEngine : public engine::PlayerObject {
public:
    std::int32_t position = 0;
    std::int32_t duration = 0;
    std::int32_t state = 0;
    std::int32_t volume = 0;
    std::vector<std::int32_t> seeks;
    int plays = 0;
    int pauses = 0;

    std::int32_t GetPosition() override { return position; }
    std::int32_t GetDuration() override { return duration; }
    std::int32_t GetState() override { return state; }
    void SetPosition(std::int32_t target) override { seeks.push_back(target); }
    std::int32_t GetVolume() override { return volume; }
    void SetVolume(std::int32_t value) override { volume = value; }
    void Play() override { ++plays; }
    void Pause() override { ++pauses; }
};

class PlaybackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestSite();
        engine::DeployCallerLibrary();
    }

    void SetUp() override
    {
        player::InitPlayerGlobals();
        player::SavedVolume = 0;
        window_ = std::make_unique<PlayerWindow>();
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        platform::ui::exui_charulie_SuperlistboxEx(window_->超级列表框EX1, 1, 289, "name");
    }

    void TearDown() override
    {
        window_.reset();
        player::FreePlayerGlobals();
    }

    PlayerWindow& Window() { return *window_; }

    // Adds a row whose column 1 holds `songId` as its value.
    int AddSong(std::int32_t songId)
    {
        auto& list = Window().超级列表框EX1;
        const int row = platform::ui::exui_jiaruxiangmu_SuperlistboxEx(list);
        platform::ui::exui_zhibiaoti_SuperlistboxEx(list, row, 1, "song");
        platform::ui::exui_zhishuzhi_SuperlistboxEx(list, row, songId, 1);
        return row;
    }

    void DoubleClickRow(int row)
    {
        auto& list = Window().超级列表框EX1;
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.CellRect(row, 1).center());
    }

    static void Press(platform::ui::ImagebuttonEx& button)
    {
        QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    }

    // A click at `fraction` of the slider's width, as the user seeks.
    static void ClickSlider(platform::ui::SliderbarEx& slider, double fraction)
    {
        QTest::mouseClick(&slider, Qt::LeftButton, {},
                          QPoint(static_cast<int>(slider.width() * fraction), slider.height() / 2));
    }

    static void PressKey(platform::ui::SliderbarEx& slider, Qt::Key key)
    {
        slider.setFocus();
        QTest::keyClick(&slider, key);
    }

    // Puts a fake engine in the place of the player's engine.
    FakeEngine& UseFakeEngine()
    {
        auto fake = std::make_unique<FakeEngine>();
        FakeEngine& engine = *fake;
        PlayerInstance = std::move(fake);
        return engine;
    }

    void CreateEngine() { PlayerInstance->Create(platform::ui::WindowHandle(Window()), 0, 0, 0, 0); }

private:
    std::unique_ptr<PlayerWindow> window_;
};

TEST_F(PlaybackTest, ActivatingARowResolvesAndPlaysTheSongThenTicksShowProgress)
{
    CreateEngine();
    AddSong(12345);
    const int row = AddSong(demo_site::DefaultSongId);
    TestSite().ClearRequests();

    DoubleClickRow(row);

    const auto requests = TestSite().Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/song/3473926");
    EXPECT_EQ(requests[1].target, "/time.php");
    EXPECT_EQ(requests[1].body, "sid=3473926&str=" + demo_site::TokenFor(demo_site::DefaultSongId));
    EXPECT_EQ(player::PlayingSongId.Get(), "3473926");
    EXPECT_EQ(player::ResolvedSongAddress.Get(), TestSite().Mp3Address(demo_site::DefaultSongId));
    EXPECT_EQ(Window().图片按钮EX1.Checked(), 1);
    EXPECT_EQ(Window().时钟1.Period(), player::ProgressTimerPeriod);
    EXPECT_EQ(PlayerInstance->GetVolume(), Window().滑块条EX2.Position());
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return PlayerInstance->GetState() == player::EnginePlayingState; }, EngineWait));

    // The first tick moves the progress slider and turns the label red; on a
    // busy machine a second tick may turn it white again before it is seen,
    // so the red of a later odd tick counts as well.
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return Window().滑块条EX1.Position() > 0; }, EngineWait));
    EXPECT_EQ(Window().滑块条EX1.SecondPosition(), Window().滑块条EX1.Position());
    EXPECT_TRUE(lyrafen_test::WaitUntil(
        [&] { return Window().标签EX3.TextColor() == player::CreditLabelRed; }, EngineWait));
}

TEST_F(PlaybackTest, SongWithoutAddressStillOpensAndRunsTheTimer)
{
    const int row = AddSong(0);
    TestSite().ClearRequests();

    DoubleClickRow(row);

    const auto requests = TestSite().Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/song/0");
    EXPECT_EQ(player::PlayingSongId.Get(), "0");
    EXPECT_EQ(player::ResolvedSongAddress.Get(), demo_site::ResolverRefusal);
    EXPECT_EQ(Window().图片按钮EX1.Checked(), 1);
    EXPECT_EQ(Window().时钟1.Period(), player::ProgressTimerPeriod);
}

TEST_F(PlaybackTest, SeekingWhilePlayingRestartsTimerAndWhilePausedLeavesItStopped)
{
    CreateEngine();
    DoubleClickRow(AddSong(demo_site::DefaultSongId));
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return PlayerInstance->GetState() == player::EnginePlayingState; }, EngineWait));
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return PlayerInstance->GetDuration() > 0; }, EngineWait));
    const std::int32_t duration = PlayerInstance->GetDuration();

    auto& progress = Window().滑块条EX1;
    ClickSlider(progress, 0.5);
    EXPECT_EQ(progress.SecondPosition(), progress.Position());
    const std::int32_t target = player::SeekTarget(progress.Position(), duration);
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return std::abs(PlayerInstance->GetPosition() - target) < 1500; }, EngineWait));
    EXPECT_EQ(Window().时钟1.Period(), player::ProgressTimerPeriod);

    Press(Window().图片按钮EX1);
    EXPECT_EQ(Window().图片按钮EX1.Checked(), 0);
    EXPECT_EQ(Window().时钟1.Period(), player::ProgressTimerPeriod);  // pausing keeps the timer
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return PlayerInstance->GetState() != player::EnginePlayingState; }, EngineWait));

    ClickSlider(progress, 0.25);
    EXPECT_EQ(Window().时钟1.Period(), 0);
    Press(Window().图片按钮EX1);
    EXPECT_EQ(Window().图片按钮EX1.Checked(), 1);
    EXPECT_EQ(Window().时钟1.Period(), 0);  // play does not start the timer
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return PlayerInstance->GetState() == player::EnginePlayingState; }, EngineWait));
}

TEST(ProgressArithmeticTest, SliderValueGoesThroughSinglePrecisionAndIsNotClamped)
{
    const struct {
        std::int32_t position, duration, slider;
    } cases[] = {
        {7, 10, 6999}, {5, 10, 5000}, {29, 100, 2899}, {10, 10, 10000}, {0, 0, 0},
        {5, 0, 0},     {-5, 0, 0},    {20, 10, 20000}, {-1, 10, -1000}, {180000, 180001, 9999},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(player::ProgressSliderValue(c.position, c.duration), c.slider) << c.position << "/" << c.duration;
    }
}

TEST(ProgressArithmeticTest, SeekTargetDividesBeforeItMultiplies)
{
    const struct {
        std::int32_t slider, duration, target;
    } cases[] = {
        {5000, 999, 499}, {10000, 1000, 1000}, {0, 5000, 0}, {1, 3, 0}, {3333, 180000, 59994}, {7000, 0, 0},
        // Near the end of songs of 5 minutes and of an hour: the product of
        // slider and length is beyond 32 bits.
        {9990, 300000, 299700}, {10000, 300000, 300000}, {9999, 3600000, 3599640},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(player::SeekTarget(c.slider, c.duration), c.target) << c.slider << " of " << c.duration;
    }
}

TEST_F(PlaybackTest, TickShowsEnginePositionAndSwapsLabelColour)
{
    FakeEngine& engine = UseFakeEngine();
    const struct {
        std::int32_t position, duration;
        std::uint32_t colour, nextColour;
        std::int32_t slider;
    } cases[] = {
        {7, 10, player::CreditLabelRed, player::CreditLabelWhite, 6999},
        {29, 100, player::CreditLabelWhite, player::CreditLabelRed, 2899},
        {5, 10, 0x00123456, player::CreditLabelRed, 5000},
        {0, 0, player::CreditLabelRed, player::CreditLabelWhite, 0},
        {20, 10, player::CreditLabelRed, player::CreditLabelWhite, player::ProgressScale},  // the slider keeps its range
    };
    for (const auto& c : cases) {
        engine.position = c.position;
        engine.duration = c.duration;
        Window().标签EX3.TextColor(c.colour);
        Window().滑块条EX1.SecondPosition(-1);
        player::OnProgressTimerTick(Window());
        EXPECT_EQ(Window().滑块条EX1.Position(), c.slider) << c.position << "/" << c.duration;
        EXPECT_EQ(Window().滑块条EX1.SecondPosition(), c.slider) << c.position << "/" << c.duration;
        EXPECT_EQ(Window().标签EX3.TextColor(), c.nextColour) << c.position << "/" << c.duration;
    }
    EXPECT_TRUE(engine.seeks.empty());
}

TEST_F(PlaybackTest, SeekSetsEnginePositionAndRestartsTimerOnlyInPlayingState)
{
    FakeEngine& engine = UseFakeEngine();
    engine.duration = 999;
    auto& progress = Window().滑块条EX1;
    const struct {
        Qt::Key key;
        std::int32_t state;
        std::int32_t target;
        std::int32_t period;
    } cases[] = {
        {Qt::Key_End, player::EnginePlayingState, 999, player::ProgressTimerPeriod},
        {Qt::Key_Home, player::EnginePlayingState, 0, player::ProgressTimerPeriod},
        {Qt::Key_End, 3, 999, 0},
    };
    for (const auto& c : cases) {
        engine.state = c.state;
        engine.seeks.clear();
        Window().时钟1.Period(player::ProgressTimerPeriod);
        PressKey(progress, c.key);
        EXPECT_EQ(engine.seeks, std::vector<std::int32_t>{c.target}) << c.state;
        EXPECT_EQ(progress.SecondPosition(), progress.Position()) << c.state;
        EXPECT_EQ(Window().时钟1.Period(), c.period) << c.state;
    }
}

TEST_F(PlaybackTest, PlayPauseButtonTogglesEngineAndLeavesTimerAlone)
{
    FakeEngine& engine = UseFakeEngine();
    auto& button = Window().图片按钮EX1;
    Window().时钟1.Period(player::ProgressTimerPeriod);

    button.Checked(1);
    Press(button);
    EXPECT_EQ(engine.pauses, 1);
    EXPECT_EQ(button.Checked(), 0);
    EXPECT_EQ(Window().时钟1.Period(), player::ProgressTimerPeriod);
    EXPECT_TRUE(Window().时钟1.Running());

    Press(button);
    EXPECT_EQ(engine.plays, 1);
    EXPECT_EQ(button.Checked(), 1);

    button.Checked(7);  // any value but 1 counts as paused
    Press(button);
    EXPECT_EQ(engine.plays, 2);
    EXPECT_EQ(button.Checked(), 1);
    EXPECT_EQ(engine.pauses, 1);
    EXPECT_TRUE(Window().时钟1.Running());
}

TEST_F(PlaybackTest, MuteAndVolumeKeepTheSavedVolume)
{
    FakeEngine& engine = UseFakeEngine();
    auto& volume = Window().滑块条EX2;
    auto& mute = Window().图片按钮EX2;
    enum class Gesture { Mute, VolumeUp, VolumeDown };
    const struct {
        Gesture gesture;
        std::int32_t volume, muted, saved;
        const char* what;
    } steps[] = {
        {Gesture::Mute, 0, 1, 0, "mute while the engine is at 0 saves nothing"},
        {Gesture::Mute, 0, 0, 0, "unmute with nothing saved brings back 0"},
        {Gesture::VolumeUp, 100, 0, 0, "volume to 100"},
        {Gesture::Mute, 0, 1, 100, "mute saves 100"},
        {Gesture::Mute, 100, 0, 100, "unmute brings back 100"},
        {Gesture::VolumeDown, 0, 0, 100, "volume to 0 does not show muted"},
        {Gesture::Mute, 0, 1, 100, "mute at 0 keeps the saved volume"},
        {Gesture::Mute, 100, 0, 100, "unmute brings back the earlier volume"},
        {Gesture::Mute, 0, 1, 100, "mute again"},
        {Gesture::VolumeUp, 100, 0, 100, "moving the volume off 0 ends the mute"},
    };
    for (const auto& step : steps) {
        switch (step.gesture) {
        case Gesture::Mute: Press(mute); break;
        case Gesture::VolumeUp: PressKey(volume, Qt::Key_End); break;
        case Gesture::VolumeDown: PressKey(volume, Qt::Key_Home); break;
        }
        EXPECT_EQ(volume.Position(), step.volume) << step.what;
        EXPECT_EQ(volume.SecondPosition(), step.volume) << step.what;
        EXPECT_EQ(engine.volume, step.volume) << step.what;
        EXPECT_EQ(mute.Checked(), step.muted) << step.what;
        EXPECT_EQ(player::SavedVolume, step.saved) << step.what;
    }
}

}  // namespace
