// The downloader's buttons against the demo site: look-ups shown in the
// address box, songs saved through the save dialog and checked on disk, and
// playback checked through the media-play unit.
#include "downloader/song_actions.h"

#include <algorithm>
#include <future>

#include "tests/downloader/downloader_test_support.h"
#include "tests/support/loopback_server.h"

namespace downloader_test {
namespace {

using downloader::ResolvedAddress;

constexpr int DefaultSong = demo_site::DefaultSongId;
constexpr int OtherSong = demo_site::LineBreakSongId;

std::string SongPage(int songId)
{
    return "/song/" + std::to_string(songId);
}

std::string Mp3Path(int songId)
{
    return "/mp3/" + std::to_string(songId) + ".mp3";
}

std::string ResolverPost(int pageSong, const std::string& postedNumber)
{
    return "sid=" + postedNumber + "&str=" + demo_site::TokenFor(pageSong);
}

// What a file held before a download.
const std::string OlderBytes = "older bytes";

const ShownBox Succeeded{Gbk("下载成功"), "Tavik", {Gbk("确定"), Gbk("取消")}};
const ShownBox Failed{Gbk("下载失败"), "Tavik", {Gbk("确定"), Gbk("取消")}};

class SongActionsTest : public DownloaderTest {
protected:
    Text ShownAddress() { return Window().编辑框EX2.Content(); }

    std::vector<std::string> RequestLines()
    {
        std::vector<std::string> lines;
        for (const auto& request : TestSite().Requests()) {
            lines.push_back(request.method + " " + request.path + " " + request.body);
        }
        return lines;
    }

    // Clicks "下载地址" and answers the save dialog with `typedPath`, and its
    // questions with Yes (No when `replace` is false).
    std::unique_ptr<ModalAnswerer> Download(const fs::path& typedPath, bool replace = true)
    {
        auto answerer = std::make_unique<ModalAnswerer>(std::vector<std::string>{typedPath.string()});
        if (!replace) {
            answerer->RefuseQuestions();
        }
        ClickAndWait(Window().按钮EX5);
        return answerer;
    }

    std::vector<std::string> FolderEntries(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST(SongActionsTextsTest, AreTheGbkBytesTheUserSees)
{
    EXPECT_EQ(downloader::DownloadSucceededText, Gbk("下载成功"));
    EXPECT_EQ(downloader::DownloadFailedText, Gbk("下载失败"));
    EXPECT_EQ(downloader::ResultBoxTitle, "Tavik");
    EXPECT_EQ(downloader::SongFileExtension, ".mp3");
}

TEST_F(SongActionsTest, LookUpShowsTheResolverAnswerByteForByte)
{
    const Text address = TestSite().Mp3Address(DefaultSong);
    struct Case {
        std::string resolverPage;  // empty: the site's own resolver
        Text shown;
    };
    const Case cases[] = {{"", address}, {address + "\r\n", address + "\r\n"}};
    for (const auto& test : cases) {
        TestSite().SetPage("/time.php", test.resolverPage);
        TestSite().ClearRequests();
        ClickAndWait(Window().按钮EX1);
        EXPECT_EQ(ShownAddress(), test.shown);
        EXPECT_EQ(ResolvedAddress.Get(), test.shown);
        EXPECT_EQ(RequestLines(), (std::vector<std::string>{"GET " + SongPage(DefaultSong) + " ",
                                                             "POST /time.php " +
                                                                 ResolverPost(DefaultSong, "3473926")}));
    }
    TestSite().SetPage("/time.php", {});
}

TEST_F(SongActionsTest, AnEditWhileThePageLoadsReachesOnlyThePost)
{
    TestSite().SetFault(SongPage(DefaultSong), demo_site::Fault::SlowFirstByte);
    Click(Window().按钮EX1);
    ASSERT_TRUE(WaitUntil([] { return SiteReceived(SongPage(DefaultSong)); }));
    TypeSongNumber("3470101");
    ASSERT_TRUE(WaitForWorkers());

    EXPECT_EQ(RequestLines(), (std::vector<std::string>{"GET " + SongPage(DefaultSong) + " ",
                                                         "POST /time.php " + ResolverPost(DefaultSong, "3470101")}));
    EXPECT_EQ(ShownAddress(), demo_site::ResolverRefusal);
    EXPECT_EQ(ResolvedAddress.Get(), demo_site::ResolverRefusal);
}

TEST_F(SongActionsTest, OfTwoOverlappingLookUpsTheOneStoredLastIsShown)
{
    // The first look-up's post is held up by the site; the second one, for
    // another song, overtakes it and is stored first.
    TestSite().SetFault("/time.php", demo_site::Fault::SlowFirstByte);
    Click(Window().按钮EX1);
    ASSERT_TRUE(WaitUntil([] { return SiteReceived("/time.php"); }));
    TestSite().SetFault("/time.php", demo_site::Fault::None);
    TypeSongNumber("3470101");
    Click(Window().按钮EX1);
    ASSERT_TRUE(WaitUntil([&] { return ShownAddress() == TestSite().Mp3Address(OtherSong); }));
    ASSERT_TRUE(WaitForWorkers());

    EXPECT_EQ(ResolvedAddress.Get(), TestSite().Mp3Address(DefaultSong));
    EXPECT_EQ(ShownAddress(), TestSite().Mp3Address(DefaultSong));
}

TEST_F(SongActionsTest, SavesTheSongAsTheChosenPathWithMp3Appended)
{
    struct Case {
        const char* typed;
        const char* written;
        bool existsBefore;  // the written name holds an older file
        bool replace;       // the answer to the question about it
    };
    const Case cases[] = {
        {"song", "song.mp3", false, true},
        {"song.mp3", "song.mp3.mp3", false, true},
        {"older", "older.mp3", true, true},
        {"kept", "kept.mp3", true, false},
    };
    ClickAndWait(Window().按钮EX1);
    const ByteBuffer older(OlderBytes.begin(), OlderBytes.end());
    for (const auto& test : cases) {
        SCOPED_TRACE(test.typed);
        const fs::path folder = folder_ / test.typed;
        fs::create_directories(folder);
        if (test.existsBefore) {
            WriteFile(folder / test.written, OlderBytes);
        }
        TestSite().ClearRequests();
        const auto answerer = Download(folder / test.typed, test.replace);

        const bool saved = !test.existsBefore || test.replace;
        EXPECT_EQ(ReadFile(folder / test.written), saved ? TestSite().Mp3Bytes(DefaultSong) : older);
        EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{test.written});
        EXPECT_EQ(answerer->boxes, saved ? std::vector<ShownBox>{Succeeded} : std::vector<ShownBox>{});
        EXPECT_EQ(SiteReceived(Mp3Path(DefaultSong)), saved);
        const std::string question = lyrafen_test::ReplaceQuestion(QString::fromUtf8(test.written)).toStdString();
        EXPECT_EQ(answerer->questions,
                  test.existsBefore ? std::vector<std::string>{question} : std::vector<std::string>{});
    }
}

TEST_F(SongActionsTest, ASecondDownloadOffersThePathChosenFirst)
{
    ClickAndWait(Window().按钮EX1);
    Download(folder_ / "first");
    const auto second = Download(folder_ / "second");
    EXPECT_EQ(second->offeredNames, std::vector<std::string>{"first"});
    EXPECT_TRUE(fs::exists(folder_ / "second.mp3"));
}

TEST_F(SongActionsTest, CancellingTheDialogFetchesWritesAndShowsNothing)
{
    ClickAndWait(Window().按钮EX1);
    TestSite().ClearRequests();
    const auto answerer = Download({});
    EXPECT_TRUE(answerer->boxes.empty());
    EXPECT_TRUE(FolderEntries(folder_).empty());
    EXPECT_TRUE(TestSite().Requests().empty());
}

TEST_F(SongActionsTest, SavesTheAddressStoredWhenTheDialogIsConfirmed)
{
    ClickAndWait(Window().按钮EX1);
    // A slow look-up of another song ends while the save dialog is open.
    TypeSongNumber("3470101");
    TestSite().SetFault("/time.php", demo_site::Fault::SlowFirstByte);
    ModalAnswerer answerer({(folder_ / "song").string()});
    answerer.AnswerOnlyWhen([] { return ResolvedAddress.Get() == TestSite().Mp3Address(OtherSong); });
    Click(Window().按钮EX1);
    Click(Window().按钮EX5);
    ASSERT_TRUE(WaitForWorkers());

    EXPECT_EQ(answerer.boxes, std::vector<ShownBox>{Succeeded});
    EXPECT_EQ(ReadFile(folder_ / "song.mp3"), TestSite().Mp3Bytes(OtherSong));
}

TEST_F(SongActionsTest, ASaveThatEndsAfterAnotherOfTheSameNameLeavesThatOnesFile)
{
    // The first save's song is answered only once a second save of the same
    // path has ended; neither dialog asks, as the name is free at both.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    const ByteBuffer song = TestSite().Mp3Bytes(OtherSong);
    loopback::Server held([&](const loopback::RecordedRequest&) {
        auto answer = std::make_shared<std::string>(loopback::Response(200, std::string(song.begin(), song.end())));
        return loopback::Reply{{}, false, [released, answer] {
                                   released.wait_for(std::chrono::seconds(20));
                                   return std::exchange(*answer, std::string());
                               }};
    });
    ModalAnswerer answerer({(folder_ / "song").string(), (folder_ / "song").string()});
    ResolvedAddress.Set(held.Url("/song.mp3"));
    Click(Window().按钮EX5);
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return !held.Requests().empty(); }));
    ResolvedAddress.Set(TestSite().Mp3Address(DefaultSong));
    Click(Window().按钮EX5);
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return answerer.boxes.size() == 1u; }));
    release.set_value();
    ASSERT_TRUE(WaitForWorkers());

    EXPECT_TRUE(answerer.questions.empty());
    EXPECT_EQ(answerer.boxes, (std::vector<ShownBox>{Succeeded, Failed}));
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"song.mp3"});
    EXPECT_EQ(ReadFile(folder_ / "song.mp3"), TestSite().Mp3Bytes(DefaultSong));
}

TEST_F(SongActionsTest, AFailedFetchShowsFailureAndLeavesTheFileAsItWas)
{
    struct Case {
        const char* name;
        bool lookUpFirst;
        demo_site::Fault mp3Fault;
    };
    const Case cases[] = {
        {"before any look-up", false, demo_site::Fault::None},
        {"transfer broken off", true, demo_site::Fault::CutBody},
        {"error status", true, demo_site::Fault::ErrorStatus},
        {"error page", true, demo_site::Fault::ErrorPage},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        downloader::FreeDownloaderGlobals();
        if (test.lookUpFirst) {
            ClickAndWait(Window().按钮EX1);
        }
        TestSite().SetFault(Mp3Path(DefaultSong), test.mp3Fault);
        WriteFile(folder_ / "kept.mp3", OlderBytes);

        const auto answerer = Download(folder_ / "kept");

        EXPECT_EQ(answerer->boxes, std::vector<ShownBox>{Failed});
        EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"kept.mp3"});
        EXPECT_EQ(ReadFile(folder_ / "kept.mp3"), ByteBuffer(OlderBytes.begin(), OlderBytes.end()));
    }
}

TEST_F(SongActionsTest, ButtonsPlayPauseResumeStopAndPlayAgain)
{
    auto& unit = Window().媒体播放1;
    ClickAndWait(Window().按钮EX1);

    Click(Window().按钮EX2);
    EXPECT_EQ(unit.Address(), TestSite().Mp3Address(DefaultSong));
    EXPECT_TRUE(unit.IsPlaying());
    ASSERT_TRUE(WaitUntil([&] { return unit.Position() >= 300; }));

    Click(Window().按钮EX3);
    EXPECT_TRUE(unit.IsPaused());
    EXPECT_FALSE(unit.IsPlaying());

    Click(Window().按钮EX3);
    EXPECT_FALSE(unit.IsPaused());
    EXPECT_TRUE(unit.IsPlaying());

    // Stopped while paused: the next press of "暂停歌曲" goes on with the
    // alternation and resumes, from the start.
    Click(Window().按钮EX3);
    EXPECT_TRUE(unit.IsPaused());
    Click(Window().按钮EX4);
    EXPECT_FALSE(unit.IsPlaying());
    ASSERT_TRUE(WaitUntil([&] { return unit.Position() == 0; }));
    Click(Window().按钮EX3);
    EXPECT_FALSE(unit.IsPaused());
    EXPECT_TRUE(unit.IsPlaying());
    ASSERT_TRUE(WaitUntil([&] { return unit.Position() >= 100; }));

    Click(Window().按钮EX4);
    EXPECT_FALSE(unit.IsPlaying());
    ASSERT_TRUE(WaitUntil([&] { return unit.Position() == 0; }));

    Click(Window().按钮EX2);
    EXPECT_TRUE(unit.IsPlaying());
    ASSERT_TRUE(WaitUntil([&] { return unit.Position() >= 1200; }));

    // Play while playing starts the song over.
    Click(Window().按钮EX2);
    EXPECT_TRUE(unit.IsPlaying());
    EXPECT_LT(unit.Position(), 1000);
}

TEST_F(SongActionsTest, PauseBeforeAnyPlayFlipsTheFlagSoTheNextPressResumes)
{
    auto& unit = Window().媒体播放1;
    Click(Window().按钮EX3);
    EXPECT_TRUE(unit.IsPaused());
    Click(Window().按钮EX3);
    EXPECT_FALSE(unit.IsPaused());

    // Play before any look-up opens the empty address: nothing plays.
    Click(Window().按钮EX2);
    EXPECT_FALSE(unit.IsOpen());
    EXPECT_FALSE(unit.IsPlaying());
}

}  // namespace
}  // namespace downloader_test
