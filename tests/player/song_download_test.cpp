// Saving the song under the song menu, against the demo site: the save dialog
// and the result box are answered by gestures, the file is checked on disk.
#include "player/song_download.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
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

// Answers the modal windows of the downloads as the user would: each save
// dialog by typing `folder` and Enter, then `typedName` and Enter (Escape
// when no name is given), an overwrite question with Yes, and each result box
// with its first button.
// Polls from short timers on the window thread, since every modal window runs
// an event loop of its own.
class ModalAnswerer : public QObject {
public:
    ModalAnswerer(const fs::path& folder, std::string typedName)
        : folder_(folder.string()), typedName_(std::move(typedName))
    {
        Poll();
    }

    std::vector<std::string> offeredNames;  // the file name each dialog proposed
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
        for (const std::string& typed : {folder_, typedName_}) {
            name->setText(QString::fromStdString(typed));
            QTest::keyClick(name, Qt::Key_Return);
        }
    }

    void AnswerBox(QMessageBox& box)
    {
        if (QAbstractButton* yes = box.button(QMessageBox::Yes)) {
            QTest::mouseClick(yes, Qt::LeftButton);  // the dialog's overwrite question
            return;
        }
        ShownBox shown{box.text().toStdString(), box.windowTitle().toStdString(), {}};
        for (QAbstractButton* button : box.buttons()) {
            shown.buttons.push_back(button->text().toStdString());
        }
        boxes.push_back(shown);
        QTest::mouseClick(box.buttons().front(), Qt::LeftButton);
    }

    std::string folder_;
    std::string typedName_;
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
    ModalAnswerer answerer(folder_, "typed-name.mp3");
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
    ModalAnswerer answerer(folder_, FileNameOf(songId));
    ChooseDownload(songId);
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return answerer.boxes.size() == 1u; }, DownloadWait));

    EXPECT_EQ(answerer.boxes.front(), Succeeded);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{FileNameOf(songId)});
    EXPECT_EQ(ReadBytes(folder_ / FileNameOf(songId)), TestSite().Mp3Bytes(songId));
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
        ModalAnswerer answerer(folder_, "typed.mp3");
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
        ModalAnswerer answerer(folder_, "typed.mp3");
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
    ModalAnswerer answerer(folder_, "");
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
    const int songId = demo_site::SameNameFirstSongId;
    ModalAnswerer answerer(folder_, "typed.mp3");
    ChooseDownload(songId);
    ChooseDownload(songId);
    ASSERT_TRUE(lyrafen_test::WaitUntil([&] { return answerer.boxes.size() == 2u; }, DownloadWait));

    EXPECT_EQ(answerer.offeredNames.size(), 2u);
    EXPECT_EQ(answerer.boxes, (std::vector<ShownBox>{Succeeded, Succeeded}));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{FileNameOf(songId)});
    EXPECT_EQ(ReadBytes(folder_ / FileNameOf(songId)), TestSite().Mp3Bytes(songId));
}

}  // namespace
