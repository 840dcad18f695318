// Saving the song under the song menu, against the demo site: the save dialog
// and the result box are answered by gestures, the file is checked on disk.
#include "player/song_download.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/sys/threads.h"
#include "platform/text/code_page.h"
#include "player/globals.h"
#include "player/player_window.h"
#include "tests/platform/sys/safe_file_test_files.h"
#include "tests/support/demo_site_fixture.h"
#include "tests/support/loopback_server.h"
#include "tests/support/qt_wait.h"

namespace {

namespace fs = std::filesystem;
using platform::text::ByteBuffer;
using platform::text::Text;
using lyrafen_test::TestSite;
using test_files::ReadBytes;

constexpr std::chrono::milliseconds DownloadWait{10000};

// What the user saw in a result box.
struct ShownBox {
    std::string text;
    std::string title;
    std::vector<std::string> buttons;

    bool operator==(const ShownBox&) const = default;
};

// Serves the demo site's songs at "/mp3/<number>.mp3" on a port of its own,
// slowly: an answer starts only once `together` songs have been asked for,
// so that that many transfers are in flight at once, or once released, and
// then goes out in two halves.
class HeldSongServer {
public:
    explicit HeldSongServer(std::size_t together) : together_(together) {}
    ~HeldSongServer() { Release(); }  // so that the server can stop

    void Release()
    {
        const std::lock_guard lock(mutex_);
        together_ = 0;
        arrived_.notify_all();
    }
    HeldSongServer(const HeldSongServer&) = delete;
    HeldSongServer& operator=(const HeldSongServer&) = delete;

    std::string Address(int songId) const { return server_.Url(Path(songId)); }

    bool Asked(int songId) const
    {
        const auto requests = server_.Requests();
        return std::any_of(requests.begin(), requests.end(), [&](const loopback::RecordedRequest& request) {
            return request.requestLine.starts_with("GET " + Path(songId) + " ");
        });
    }

private:
    static std::string Path(int songId) { return "/mp3/" + std::to_string(songId) + ".mp3"; }

    loopback::Reply Answer(const loopback::RecordedRequest& request)
    {
        const std::string path = request.requestLine.substr(4, request.requestLine.rfind(' ') - 4);
        const ByteBuffer song = TestSite().Mp3Bytes(std::stoi(path.substr(5)));
        const std::string answer = loopback::Response(200, std::string(song.begin(), song.end()));
        const std::size_t half = answer.size() - song.size() / 2;
        {
            const std::lock_guard lock(mutex_);
            ++asked_;
            arrived_.notify_all();
        }
        auto pieces = std::make_shared<std::vector<std::string>>(
            std::vector<std::string>{answer.substr(half), answer.substr(0, half)});
        return loopback::Reply{{}, false, [this, pieces] {
                                   std::unique_lock lock(mutex_);
                                   arrived_.wait_for(lock, DownloadWait, [this] { return asked_ >= together_; });
                                   if (pieces->empty()) {
                                       return std::string();
                                   }
                                   std::string piece = std::move(pieces->back());
                                   pieces->pop_back();
                                   return piece;
                               }};
    }

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::size_t together_;
    std::size_t asked_ = 0;
    loopback::Server server_{[this](const loopback::RecordedRequest& request) { return Answer(request); }};
};

// The user names `typedName` in `folder` in a save dialog: types the folder
// and Enter, then the name and Enter.
void SaveInto(QFileDialog& dialog, const fs::path& folder, const std::string& typedName)
{
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    for (const std::string& typed : {folder.string(), typedName}) {
        name->setText(QString::fromStdString(typed));
        QTest::keyClick(name, Qt::Key_Return);
    }
}

// The open save dialog that offers `fileName`, if any.
QFileDialog* DialogOffering(const std::string& fileName)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        if (dialog != nullptr && dialog->isVisible() &&
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text().toStdString() == fileName) {
            return dialog;
        }
    }
    return nullptr;
}

// Answers the modal windows of the downloads as the user would: the n-th save
// dialog by saving `typedName` into the n-th of `folders` (the last one for
// any later dialog; Escape when no name is given), an overwrite question with
// Yes (No when `replace` is false), and each result box with its first button.
// Polls from short timers on the window thread, since every modal window runs
// an event loop of its own.
class ModalAnswerer : public QObject {
public:
    ModalAnswerer(std::vector<fs::path> folders, std::string typedName, bool replace = true)
        : folders_(std::move(folders)), typedName_(std::move(typedName)), replace_(replace)
    {
        Poll();
    }

    std::vector<std::string> offeredNames;  // the file name each dialog proposed
    std::vector<std::string> questions;     // the overwrite questions asked
    std::vector<ShownBox> boxes;

private:
    void Poll()
    {
        QTimer::singleShot(5, this, [this] { Poll(); });
        QWidget* modal = lyrafen_test::OpenDialog();
        if (modal == nullptr || !modal->isVisible() || modal == answered_) {
            return;
        }
        answered_ = modal;
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            AnswerSaveDialog(*dialog);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            AnswerBox(*box);
        }
    }

    void AnswerSaveDialog(QFileDialog& dialog)
    {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        offeredNames.push_back(name->text().toStdString());
        if (typedName_.empty()) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
            return;
        }
        SaveInto(dialog, folders_.at(std::min(offeredNames.size(), folders_.size()) - 1), typedName_);
    }

    void AnswerBox(QMessageBox& box)
    {
        if (box.button(QMessageBox::Yes) != nullptr) {  // the dialog's overwrite question
            questions.push_back(box.text().toStdString());
            QTest::mouseClick(box.button(replace_ ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
            return;
        }
        ShownBox shown{box.text().toStdString(), box.windowTitle().toStdString(), {}};
        for (QAbstractButton* button : box.buttons()) {
            shown.buttons.push_back(button->text().toStdString());
        }
        boxes.push_back(shown);
        QTest::mouseClick(box.buttons().front(), Qt::LeftButton);
    }

    std::vector<fs::path> folders_;
    std::string typedName_;
    bool replace_;
    QPointer<QWidget> answered_;
};

class SongDownloadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestSite(); }

    void SetUp() override
    {
        window_ = std::make_unique<player::PlayerWindow>();
        window_->show();
        TestSite().ClearFaults();
        TestSite().ClearRequests();
    }

    void TearDown() override
    {
        ASSERT_TRUE(lyrafen_test::WaitForWorkers(DownloadWait));
        window_.reset();
        fs::current_path(startFolder_);
        TestSite().ClearFaults();
        TestSite().SetPage("/time.php", {});
    }

    // The user opens the song menu on the song's row and chooses "下载本首歌曲";
    // the row shows `name` when one is given, else the song's name.
    void ChooseDownload(int songId, const std::optional<Text>& name = std::nullopt)
    {
        const demo_site::Song& song = *TestSite().Content().FindSong(songId);
        player::MenuSongId.Set(song.idText);
        player::MenuSongName.Set(name.value_or(song.name));
        ASSERT_EQ(window_->SongMenu.ItemText(1), player::DownloadSongItemText);
        window_->SongMenu.Select(1);
    }

    static std::string FileNameOf(int songId)
    {
        return platform::text::GbkToUtf8(TestSite().Content().FindSong(songId)->name) + ".mp3";
    }

    std::vector<std::string> FolderEntries() const { return test_files::FolderEntries(folder_); }

    bool Mp3Requested(int songId) const { return TestSite().Received("/mp3/" + std::to_string(songId) + ".mp3"); }

    const fs::path startFolder_ = fs::current_path();
    const test_files::TestFolder testFolder_;
    const fs::path& folder_ = testFolder_.Path();
    std::unique_ptr<player::PlayerWindow> window_;
};

const ShownBox Succeeded{"下载成功", "Tavik", {"确定", "取消"}};
const ShownBox Failed{"下载失败", "Tavik", {"确定", "取消"}};

std::ostream& operator<<(std::ostream& out, const ShownBox& box)
{
    return out << box.title << ": " << box.text;
}

TEST(SongDownloadTextsTest, AreTheGbkBytesOfTheResultBox)
{
    EXPECT_EQ(platform::text::GbkToUtf8(site_client::DownloadSucceededText), "下载成功");
    EXPECT_EQ(platform::text::GbkToUtf8(site_client::DownloadFailedText), "下载失败");
    EXPECT_EQ(site_client::ResultBoxTitle, "Tavik");
}

TEST_F(SongDownloadTest, SavesSongUnderItsNameInTheFolderTheDialogLeftCurrent)
{
    const int songId = demo_site::SameNameFirstSongId;
    ModalAnswerer answerer({folder_}, "typed-name.mp3");
    ChooseDownload(songId);
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return answerer.boxes.size() == 1u; }, DownloadWait));

    EXPECT_EQ(answerer.offeredNames, std::vector<std::string>{FileNameOf(songId)});
    EXPECT_EQ(answerer.boxes.front(), Succeeded);
    EXPECT_EQ(fs::current_path(), folder_);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{FileNameOf(songId)});
    EXPECT_EQ(ReadBytes(folder_ / FileNameOf(songId)), TestSite().Mp3Bytes(songId));
    EXPECT_EQ(player::ResolvedSongAddress.Get(), TestSite().Mp3Address(songId));
    EXPECT_EQ(player::DownloadSongAddress.Get(), TestSite().Mp3Address(songId));
}

TEST_F(SongDownloadTest, ConfirmedOverwriteReplacesTheExistingFileWhole)
{
    const int songId = demo_site::EntitySongId;  // "你&amp;我"
    std::ofstream(folder_ / FileNameOf(songId)) << "an older, longer file that must not leave a tail";
    ModalAnswerer answerer({folder_}, FileNameOf(songId));
    ChooseDownload(songId);
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return answerer.boxes.size() == 1u; }, DownloadWait));

    EXPECT_EQ(answerer.questions.size(), 1u) << "asked once, by the dialog";
    EXPECT_EQ(answerer.boxes.front(), Succeeded);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{FileNameOf(songId)});
    EXPECT_EQ(ReadBytes(folder_ / FileNameOf(songId)), TestSite().Mp3Bytes(songId));
}

TEST_F(SongDownloadTest, AnExistingFileOfTheSongsNameIsReplacedOnlyAfterTheQuestion)
{
    const int songId = demo_site::EntitySongId;
    const ByteBuffer old{'o', 'l', 'd'};
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "Yes" : "No");
        TestSite().ClearRequests();
        std::ofstream(folder_ / FileNameOf(songId)) << "old";
        ModalAnswerer answerer({folder_}, "other-name.mp3", replace);
        ChooseDownload(songId);
        ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return answerer.questions.size() == 1u; }, DownloadWait));
        ASSERT_TRUE(lyrafen_test::WaitForWorkers(DownloadWait));

        const QString question = lyrafen_test::ReplaceQuestion(QString::fromStdString(FileNameOf(songId)));
        EXPECT_EQ(answerer.questions, std::vector<std::string>{question.toStdString()});
        EXPECT_EQ(answerer.boxes, replace ? std::vector<ShownBox>{Succeeded} : std::vector<ShownBox>{});
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{FileNameOf(songId)});
        EXPECT_EQ(ReadBytes(folder_ / FileNameOf(songId)), replace ? TestSite().Mp3Bytes(songId) : old);
        EXPECT_EQ(Mp3Requested(songId), replace);
    }
}

TEST_F(SongDownloadTest, FailedDownloadsSayFailedAndLeaveTheFolderAsItWas)
{
    const std::string mp3Path = "/mp3/" + std::to_string(demo_site::SameNameSecondSongId) + ".mp3";
    const struct {
        const char* what;
        int songId;
        std::string faultPath;
        demo_site::Fault fault;
        bool fetched;
    } cases[] = {
        {"body broken off", demo_site::SameNameSecondSongId, mp3Path, demo_site::Fault::CutBody, true},
        {"error status", demo_site::SameNameSecondSongId, mp3Path, demo_site::Fault::ErrorStatus, true},
        {"resolver error page: nothing read", demo_site::SameNameSecondSongId, "/time.php", demo_site::Fault::ErrorPage, false},
        {"name holds a slash", demo_site::SlashSongId, "", demo_site::Fault::None, false},
        {"name holds a question mark", demo_site::QuestionMarkSongId, "", demo_site::Fault::None, false},
        {"name holds a line break", demo_site::LineBreakSongId, "", demo_site::Fault::None, false},
    };
    const ByteBuffer old{'o', 'l', 'd'};
    std::ofstream(folder_ / FileNameOf(demo_site::SameNameSecondSongId)) << "old";
    const std::vector<std::string> before = FolderEntries();

    for (const auto& c : cases) {
        TestSite().ClearFaults();
        TestSite().ClearRequests();
        if (!c.faultPath.empty()) {
            TestSite().SetFault(c.faultPath, c.fault);
        }
        ModalAnswerer answerer({folder_}, "typed.mp3");
        ChooseDownload(c.songId);
        ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return answerer.boxes.size() == 1u; }, DownloadWait));

        EXPECT_EQ(answerer.boxes.front(), Failed) << c.what;
        EXPECT_EQ(FolderEntries(), before) << c.what;
        EXPECT_EQ(ReadBytes(folder_ / FileNameOf(demo_site::SameNameSecondSongId)), old) << c.what;
        EXPECT_EQ(Mp3Requested(c.songId), c.fetched) << c.what;
    }
}

TEST_F(SongDownloadTest, NamesThatAreNotCleanGbkFetchAndWriteNothing)
{
    // A lead byte whose next byte cannot end the character: read as GB18030,
    // only the lead byte would become U+FFFD and the next byte would stay.
    const int songId = demo_site::SameNameFirstSongId;
    const fs::path replacedFolder = folder_ / "q\uFFFD";
    fs::create_directory(replacedFolder);
    const std::vector<std::string> before = FolderEntries();

    for (const Text name : {"x\x81\ny", "q\x81/r", "\x81:\x81*", "song\xB8"}) {
        TestSite().ClearRequests();
        ModalAnswerer answerer({folder_}, "typed.mp3");
        ChooseDownload(songId, name);
        ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return answerer.boxes.size() == 1u; }, DownloadWait));

        EXPECT_EQ(answerer.boxes.front(), Failed) << name;
        EXPECT_EQ(FolderEntries(), before) << name;
        EXPECT_TRUE(fs::is_empty(replacedFolder)) << name;
        EXPECT_FALSE(Mp3Requested(songId)) << name;
    }
}

TEST_F(SongDownloadTest, CancellingTheDialogDoesNothing)
{
    ModalAnswerer answerer({folder_}, "");
    ChooseDownload(demo_site::SameNameFirstSongId);
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return answerer.offeredNames.size() == 1u; }, DownloadWait));
    ASSERT_TRUE(lyrafen_test::WaitForWorkers(DownloadWait));

    EXPECT_TRUE(answerer.boxes.empty());
    EXPECT_EQ(fs::current_path(), startFolder_);
    EXPECT_TRUE(FolderEntries().empty());
    EXPECT_FALSE(Mp3Requested(demo_site::SameNameFirstSongId));
}

TEST_F(SongDownloadTest, TwoDownloadsAtOnceEachFinish)
{
    // The second save replaces the first one's file only when its dialog
    // asked about it, the first being done by then; else the first to end
    // takes the name and the other fails.
    const int songId = demo_site::SameNameFirstSongId;
    ModalAnswerer answerer({folder_}, "typed.mp3");
    ChooseDownload(songId);
    ChooseDownload(songId);
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return answerer.boxes.size() == 2u; }, DownloadWait));

    EXPECT_EQ(answerer.offeredNames.size(), 2u);
    const auto succeeded = std::count(answerer.boxes.begin(), answerer.boxes.end(), Succeeded);
    EXPECT_EQ(succeeded, answerer.questions.empty() ? 1 : 2);
    EXPECT_EQ(std::count(answerer.boxes.begin(), answerer.boxes.end(), Failed), 2 - succeeded);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{FileNameOf(songId)});
    EXPECT_EQ(ReadBytes(folder_ / FileNameOf(songId)), TestSite().Mp3Bytes(songId));
}

TEST_F(SongDownloadTest, TwoSavesInFlightEachEndWholeInTheFolderOfTheirOwnDialog)
{
    // The second dialog is confirmed, into another folder, while the first
    // song is on its way; the songs' answers start only once both are asked
    // for.
    const int songs[] = {demo_site::EntitySongId, demo_site::SameNameSecondSongId};
    const fs::path folders[] = {folder_ / "f1", folder_ / "f2"};
    for (const fs::path& folder : folders) {
        fs::create_directory(folder);
    }
    HeldSongServer server(2);
    ModalAnswerer answerer({folders[0], folders[1]}, "typed.mp3");
    for (const int songId : songs) {
        TestSite().SetPage("/time.php", server.Address(songId));
        ChooseDownload(songId);
        ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return server.Asked(songId); }, DownloadWait));
    }
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return answerer.boxes.size() == 2u; }, DownloadWait));

    EXPECT_EQ(answerer.boxes, (std::vector<ShownBox>{Succeeded, Succeeded}));
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(test_files::FolderEntries(folders[i]), std::vector<std::string>{FileNameOf(songs[i])});
        EXPECT_EQ(ReadBytes(folders[i] / FileNameOf(songs[i])), TestSite().Mp3Bytes(songs[i]));
    }
    EXPECT_EQ(fs::current_path(), folders[1]);
}

TEST_F(SongDownloadTest, ASongOfTheSameNameSavedMeanwhileIsNotReplaced)
{
    // Both dialogs find the name free, so neither asks; the first song's
    // answer comes only after the second song is saved.
    const int first = demo_site::SameNameFirstSongId;
    const int second = demo_site::SameNameSecondSongId;
    ASSERT_EQ(FileNameOf(first), FileNameOf(second));
    HeldSongServer held(2);  // only the first song is asked of it
    ModalAnswerer answerer({folder_}, "typed.mp3");
    TestSite().SetPage("/time.php", held.Address(first));
    ChooseDownload(first);
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return held.Asked(first); }, DownloadWait));
    TestSite().SetPage("/time.php", {});
    ChooseDownload(second);
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return answerer.boxes.size() == 1u; }, DownloadWait));
    held.Release();
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return answerer.boxes.size() == 2u; }, DownloadWait));

    EXPECT_TRUE(answerer.questions.empty());
    EXPECT_EQ(answerer.boxes, (std::vector<ShownBox>{Succeeded, Failed}));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{FileNameOf(second)});
    EXPECT_EQ(ReadBytes(folder_ / FileNameOf(second)), TestSite().Mp3Bytes(second));
}

TEST_F(SongDownloadTest, SavesTheSongWhoseMenuEntryOpenedTheDialog)
{
    // The first song's dialog is still open when the user chooses the entry
    // on another song's row; then the first dialog is confirmed.
    const int first = demo_site::SameNameSecondSongId;
    const int later = demo_site::EntitySongId;
    ChooseDownload(first);
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return DialogOffering(FileNameOf(first)) != nullptr; }, DownloadWait));
    ChooseDownload(later);
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return DialogOffering(FileNameOf(later)) != nullptr; }, DownloadWait));
    SaveInto(*DialogOffering(FileNameOf(first)), folder_, "typed.mp3");
    ModalAnswerer answerer({folder_}, "");  // cancels the later song's dialog
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return answerer.boxes.size() == 1u; }, DownloadWait));
    ASSERT_TRUE(lyrafen_test::WaitForWorkers(DownloadWait));

    EXPECT_EQ(answerer.boxes.front(), Succeeded);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{FileNameOf(first)});
    EXPECT_EQ(ReadBytes(folder_ / FileNameOf(first)), TestSite().Mp3Bytes(first));
    EXPECT_FALSE(Mp3Requested(later));
}

}  // namespace
