// The player object against the recording caller library, with a real child
// widget standing in for the engine's window.
#include <gmock/gmock.h>

#include <QWidget>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/player_object.h"
#include "fake_caller_control.h"

namespace engine {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

class PlayerObjectTest : public ::testing::Test {
protected:
    PlayerObjectTest()
    {
        parent.resize(400, 300);
        child = new QWidget(&parent);
        child->setAttribute(Qt::WA_NativeWindow);
        fake.SetWindow(static_cast<std::intptr_t>(child->winId()));
    }

    // A created object at (1, 2) sized 30 by 40, with the log emptied.
    std::unique_ptr<PlayerObject> Created(std::int32_t handle = 7)
    {
        auto player = std::make_unique<PlayerObject>();
        fake.SetCreateResult(handle);
        player->Create(55, 1, 2, 30, 40);
        fake.TakeLog();
        return player;
    }

    testing::FakeCaller fake;
    QWidget parent;
    QWidget* child = nullptr;
};

TEST_F(PlayerObjectTest, CreatePassesThirteenValuesAndStoresThePlacementOnSuccess)
{
    PlayerObject player;
    fake.SetCreateResult(7);
    EXPECT_EQ(player.Create(55, 1, 2, 30, 40, 5, 6, 7, 8, 9, 10, 11, 12), 7);
    EXPECT_EQ(fake.TakeLog(), "APlayer_Create(55,1,2,30,40,5,6,7,8,9,10,11,12)\nAPlayer_GetWindow(7)\n");
    EXPECT_EQ(player.GetHandle(), 7);
    EXPECT_EQ(player.GetWindow(), static_cast<std::intptr_t>(child->winId()));
    EXPECT_EQ(player.Config().Handle(), 7);
    EXPECT_EQ(player.Left(), 1);
    EXPECT_EQ(player.Top(), 2);
    EXPECT_EQ(player.Width(), 30);
    EXPECT_EQ(player.Height(), 40);
    EXPECT_EQ(fake.TakeLog(), "");  // reading the placement calls nothing
}

TEST_F(PlayerObjectTest, CreateWithLeftOutValuesPassesAndStoresZero)
{
    auto player = Created();
    fake.SetCreateResult(8);
    EXPECT_EQ(player->Create(66), 8);
    EXPECT_EQ(fake.TakeLog(), "APlayer_Create(66,0,0,0,0,0,0,0,0,0,0,0,0)\nAPlayer_GetWindow(8)\n");
    EXPECT_EQ(player->Left() + player->Top() + player->Width() + player->Height(), 0);
    EXPECT_EQ(player->Config().Handle(), 8);
}

TEST_F(PlayerObjectTest, FailedCreateChangesOnlyTheHandle)
{
    for (const std::int32_t failure : {0, -1}) {
        auto player = Created(7);
        fake.SetCreateResult(failure);
        EXPECT_EQ(player->Create(55, 9, 9, 9, 9), failure);
        EXPECT_EQ(fake.TakeLog(), "APlayer_Create(55,9,9,9,9,0,0,0,0,0,0,0,0)\n");
        EXPECT_EQ(player->GetHandle(), failure);
        EXPECT_EQ(player->GetWindow(), static_cast<std::intptr_t>(child->winId()));
        EXPECT_EQ(player->Left(), 1);
        EXPECT_EQ(player->Config().Handle(), 7);
    }
    PlayerObject fresh;
    fake.SetCreateResult(0);
    EXPECT_EQ(fresh.Create(55), 0);
    EXPECT_EQ(fresh.GetWindow(), 0);
    EXPECT_EQ(fresh.Config().Handle(), 0);
}

TEST_F(PlayerObjectTest, MoveStoresGivenValuesAndMovesTheWindowToTheStoredPlacement)
{
    auto player = Created();
    player->Move(std::nullopt, std::nullopt, 99);
    EXPECT_EQ(child->geometry(), QRect(1, 2, 99, 40));
    child->setGeometry(0, 0, 5, 5);
    player->Move();  // nothing given: the window still goes to the stored placement
    EXPECT_EQ(child->geometry(), QRect(1, 2, 99, 40));
    EXPECT_EQ(fake.TakeLog(), "");
}

TEST_F(PlayerObjectTest, PlaceOperationsStoreMoveAndReturnTheirField)
{
    auto player = Created();
    EXPECT_EQ(player->Top(5), 5);
    EXPECT_EQ(child->geometry(), QRect(1, 5, 30, 40));
    EXPECT_EQ(player->Left(11), 11);
    EXPECT_EQ(player->Width(12), 12);
    EXPECT_EQ(player->Height(13), 13);
    EXPECT_EQ(child->geometry(), QRect(11, 5, 12, 13));

    child->setGeometry(0, 0, 5, 5);
    EXPECT_EQ(player->Top(), 5);  // left out: nothing stored, nothing moved
    EXPECT_EQ(child->geometry(), QRect(0, 0, 5, 5));
}

TEST_F(PlayerObjectTest, DestroyClearsTheObjectButTheAccessorKeepsItsHandle)
{
    auto player = Created();
    player->Destroy();
    EXPECT_EQ(fake.TakeLog(), "APlayer_Destroy(7)\n");
    EXPECT_EQ(player->GetHandle(), 0);
    EXPECT_EQ(player->GetWindow(), 0);
    EXPECT_EQ(player->Left() + player->Top() + player->Width() + player->Height(), 0);
    EXPECT_EQ(player->Config().Handle(), 7);
    player->Config().GetConfig1();
    EXPECT_EQ(fake.TakeLog(), "APlayer_GetConfigA(7,1)\n");
    player.reset();
    EXPECT_EQ(fake.TakeLog(), "APlayer_Destroy(0)\n");
}

TEST_F(PlayerObjectTest, DestroyingANeverCreatedObjectDestroysHandleZeroOnce)
{
    auto player = std::make_unique<PlayerObject>();
    player.reset();
    EXPECT_EQ(fake.TakeLog(), "APlayer_Destroy(0)\n");
}

TEST_F(PlayerObjectTest, CloneCopiesFieldsAndAccessorWithoutCallingTheEngine)
{
    auto player = Created();
    auto copy = player->Clone();
    EXPECT_EQ(copy->GetHandle(), 7);
    EXPECT_EQ(copy->GetWindow(), player->GetWindow());
    EXPECT_EQ(copy->Width(), 30);
    EXPECT_EQ(copy->Config().Handle(), 7);
    EXPECT_EQ(fake.TakeLog(), "");
    copy->Config().SetHandle(3);
    EXPECT_EQ(player->Config().Handle(), 7);
}

TEST_F(PlayerObjectTest, OperationsForwardTheHandleAndTheEnginesResults)
{
    auto player = Created();
    fake.SetResult(3725000);
    fake.SetVersion("v1");
    fake.SetConfigText(4, "four");
    EXPECT_EQ(player->Open("http://a/b.mp3"), 3725000);
    player->Close();
    player->Play();
    player->Pause();
    EXPECT_EQ(player->GetVersion(), "v1");
    EXPECT_EQ(player->GetState(), 3725000);
    EXPECT_EQ(player->GetDuration(), 3725000);
    EXPECT_EQ(player->GetDurationText(), "1:2:5");
    EXPECT_EQ(player->GetPosition(), 3725000);
    EXPECT_EQ(player->GetPositionText(), "1:2:5");
    player->SetPosition(1234);
    EXPECT_EQ(player->GetVideoWidth(), 3725000);
    EXPECT_EQ(player->GetVideoHeight(), 3725000);
    EXPECT_EQ(player->GetVolume(), 3725000);
    player->SetVolume(0);
    EXPECT_EQ(player->IsSeeking(), 3725000);
    EXPECT_EQ(player->GetBufferProgress(), 3725000);
    EXPECT_EQ(player->GetConfig(4), "four");
    EXPECT_EQ(player->SetConfig(4, "x"), 3725000);
    player->SetConfig2("two");
    player->SetConfig3("three");
    EXPECT_EQ(fake.TakeLog(),
              "APlayer_OpenA(7,\"http://a/b.mp3\")\nAPlayer_Close(7)\nAPlayer_Play(7)\nAPlayer_Pause(7)\n"
              "APlayer_GetVersion(7)\nAPlayer_GetState(7)\nAPlayer_GetDuration(7)\nAPlayer_GetDuration(7)\n"
              "APlayer_GetPosition(7)\nAPlayer_GetPosition(7)\nAPlayer_SetPosition(7,1234)\n"
              "APlayer_GetVideoWidth(7)\nAPlayer_GetVideoHeight(7)\nAPlayer_GetVolume(7)\nAPlayer_SetVolume(7,0)\n"
              "APlayer_IsSeeking(7)\nAPlayer_GetBufferProgress(7)\nAPlayer_GetConfigA(7,4)\n"
              "APlayer_SetConfigA(7,4,\"x\")\nAPlayer_SetConfigA(7,2,\"two\")\nAPlayer_SetConfigA(7,3,\"three\")\n");
}

TEST_F(PlayerObjectTest, MissingEngineTextsGiveTheEmptyText)
{
    auto player = Created();
    fake.SetVersion(nullptr);
    fake.SetConfigText(4, nullptr);
    EXPECT_EQ(player->GetVersion(), "");
    EXPECT_EQ(player->GetConfig(4), "");
}

TEST_F(PlayerObjectTest, ConfigPercentFormsTheQuotientFirst)
{
    auto player = Created();
    const struct {
        const char* c5;
        const char* c29;
        std::int32_t percent;
    } cases[] = {{"200", "50", 25}, {"3", "2", 66}, {"97", "97", 99}, {"0", "50", 0}, {"0", "0", 0}, {"0", "-5", 0}};
    for (const auto& c : cases) {
        fake.SetConfigText(5, c.c5);
        fake.SetConfigText(29, c.c29);
        EXPECT_EQ(player->GetConfigPercent(), c.percent) << c.c5 << " " << c.c29;
    }
    fake.TakeLog();
    player->GetConfigPercent();
    EXPECT_EQ(fake.TakeLog(), "APlayer_GetConfigA(7,5)\nAPlayer_GetConfigA(7,29)\n");
}

TEST_F(PlayerObjectTest, CustomLogoPassesTheDecodedBitmapOrZero)
{
    auto player = Created();
    player->SetCustomLogo({});
    player->SetCustomLogo({'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
    EXPECT_EQ(fake.TakeLog(), "APlayer_SetCustomLogo(7,0)\nAPlayer_SetCustomLogo(7,0)\n");

    // A 1 by 1 BMP picture.
    const ByteBuffer bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                            1,   0,   24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0,   0,   0,  0, 255, 0};
    player->SetCustomLogo(bmp);
    const std::string log = fake.TakeLog();
    EXPECT_THAT(log, ::testing::MatchesRegex("APlayer_SetCustomLogo\\(7,[1-9][0-9]*\\)\n"));
}

// Each runs in a fresh copy of the program, before anything has been bound.
// That copy runs the test again from its start and dies without cleaning up,
// so it works in a folder inside its parent's, named to it in the
// environment, and the parent removes both.
class CallerBindingDeathTest : public ::testing::Test {
protected:
    static constexpr const char* ParentFolderVariable = "LYRAFEN_BINDING_TEST_FOLDER";

    CallerBindingDeathTest() : directory(OwnFolder())
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        std::filesystem::create_directories(directory);
    }
    ~CallerBindingDeathTest() override
    {
        std::filesystem::remove_all(directory);
        ::unsetenv(ParentFolderVariable);
    }

    static std::filesystem::path OwnFolder()
    {
        if (const char* parent = std::getenv(ParentFolderVariable)) {
            return std::filesystem::path(parent) / "child";
        }
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("lyrafen-binding-" + std::to_string(::getpid()));
        ::setenv(ParentFolderVariable, folder.c_str(), 1);
        return folder;
    }

    std::filesystem::path directory;
};

void AnnounceExitRoutine()
{
    std::fputs("exit routine ran\n", stderr);
}

TEST_F(CallerBindingDeathTest, MissingCallerLibraryEndsTheProgramAtTheFirstEngineCall)
{
    EXPECT_EXIT(
        {
            std::atexit(AnnounceExitRoutine);
            platform::sys::SetLibraryDirectory(directory.string());
            PlayerObject player;
            player.Create(0);
        },
        ::testing::ExitedWithCode(1),
        AllOf(HasSubstr("APlayerCaller.dll"), Not(HasSubstr("exit routine ran"))));
}

TEST_F(CallerBindingDeathTest, MissingEngineFunctionEndsTheProgramNamingIt)
{
    // A library that holds none of the engine's functions.
    std::filesystem::copy_file(OTHER_LIBRARY_FILE, directory / "APlayerCaller.dll");
    EXPECT_EXIT(
        {
            std::atexit(AnnounceExitRoutine);
            platform::sys::SetLibraryDirectory(directory.string());
            PlayerObject player;
            player.GetState();
        },
        ::testing::ExitedWithCode(1),
        AllOf(HasSubstr("APlayer_GetState"), HasSubstr("APlayerCaller.dll"), Not(HasSubstr("exit routine ran"))));
}

TEST(FormatTime, SplitsMillisecondsIntoUnpaddedSignedParts)
{
    const struct {
        std::int32_t milliseconds;
        const char* text;
    } cases[] = {{3725000, "1:2:5"}, {0, "0:0:0"},        {59999, "0:0:59"},
                 {90000000, "25:0:0"}, {-61000, "0:-1:-1"}, {-3725000, "-1:-2:-5"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FormatTime(c.milliseconds), c.text) << c.milliseconds;
    }
}

}  // namespace
}  // namespace engine
