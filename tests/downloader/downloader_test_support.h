// What the downloader's window tests share: one demo site per test program,
// a fresh window for each test, a folder of its own for the saved files, and
// the user's answers to the save dialog and the result box.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "downloader/downloader_window.h"
#include "downloader/globals.h"
#include "platform/sys/threads.h"
#include "platform/text/code_page.h"
#include "platform/ui/qt_text.h"
#include "demo_site/demo_site.h"
#include "tests/support/demo_site_fixture.h"
#include "tests/support/qt_wait.h"

namespace downloader_test {

// True when process `pid` holds a file open in `folder`: a song on its way to
// the disk, whether its temporary file has a name there or not.
inline bool SavingInto(pid_t pid, const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::path inside = std::filesystem::canonical(folder, error) / "";
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.starts_with(inside.string()))
            return true;
    }
    return false;
}

namespace fs = std::filesystem;
using platform::text::ByteBuffer;
using platform::text::Text;
using namespace std::chrono_literals;

// How long a slow page of the site keeps the programs waiting.
constexpr auto SlowPageDelay = 1500ms;

using lyrafen_test::OpenDialog;
using lyrafen_test::WaitForWorkers;
using lyrafen_test::WaitUntil;

// The demo site of the test program; its slow pages answer after SlowPageDelay.
inline demo_site::DemoSite& TestSite()
{
    demo_site::SiteOptions options;
    options.slowFirstByteDelay = SlowPageDelay;
    return lyrafen_test::TestSite(options);
}

inline bool SiteReceived(const std::string& path) { return TestSite().Received(path); }

inline Text Gbk(const char* utf8)
{
    return platform::text::Utf8ToGbk(utf8);
}

// A message box as the user saw it (texts in GBK).
struct ShownBox {
    Text text;
    Text title;
    std::vector<Text> buttons;

    bool operator==(const ShownBox&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ShownBox& box)
{
    return out << platform::text::GbkToUtf8(box.title) << ": " << platform::text::GbkToUtf8(box.text);
}

// Answers the modal windows as the user would, from a timer (a modal window
// runs an event loop of its own): each save dialog with the next planned path
// typed into its name box and Enter (Escape when the plan is empty or used
// up), any other question with Yes (or No), and each result box with its
// first button, noting what it showed.
class ModalAnswerer : public QObject {
public:
    explicit ModalAnswerer(std::vector<std::string> typedPaths = {}) : typedPaths_(std::move(typedPaths))
    {
        connect(&poll_, &QTimer::timeout, this, [this] { AnswerOpenModal(); });
        poll_.start(5);
    }

    // Holds the answers back until `ready` holds.
    void AnswerOnlyWhen(std::function<bool()> ready) { ready_ = std::move(ready); }
    // Answers the questions with No from now on.
    void RefuseQuestions() { questionAnswer_ = QMessageBox::No; }

    std::vector<std::string> offeredNames;  // the name box of each dialog as it opened
    std::vector<ShownBox> boxes;            // the result boxes
    std::vector<std::string> questions;     // the other questions, as asked

private:
    void AnswerOpenModal()
    {
        QWidget* modal = OpenDialog();
        if (modal == nullptr || !modal->isVisible() || modal == answered_ || !ready_()) {
            return;
        }
        answered_ = modal;
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            AnswerDialog(*dialog);
        } else if (auto* question = qobject_cast<QMessageBox*>(modal)) {
            questions.push_back(question->text().toStdString());
            QTest::mouseClick(question->button(questionAnswer_), Qt::LeftButton);
        } else if (auto* text = modal->findChild<QLabel*>(QStringLiteral("KitBoxText"))) {
            AnswerBox(*modal, *text);
        }
    }

    void AnswerDialog(QFileDialog& dialog)
    {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        offeredNames.push_back(name->text().toStdString());
        const std::string path = next_ < typedPaths_.size() ? typedPaths_[next_++] : std::string();
        if (path.empty()) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
            return;
        }
        name->setText(QString::fromStdString(path));
        QTest::keyClick(name, Qt::Key_Return);
    }

    void AnswerBox(QWidget& box, const QLabel& text)
    {
        ShownBox shown{platform::ui::FromQString(text.text()), platform::ui::FromQString(box.windowTitle()), {}};
        const auto buttons = box.findChildren<QPushButton*>();
        for (const QPushButton* button : buttons) {
            shown.buttons.push_back(platform::ui::FromQString(button->text()));
        }
        boxes.push_back(shown);
        QTest::mouseClick(buttons.front(), Qt::LeftButton);
    }

    QTimer poll_;
    std::vector<std::string> typedPaths_;
    std::size_t next_ = 0;
    std::function<bool()> ready_ = [] { return true; };
    QMessageBox::StandardButton questionAnswer_ = QMessageBox::Yes;
    QPointer<QWidget> answered_;
};

inline ByteBuffer ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return ByteBuffer(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A shown downloader window on a fresh global, and an empty folder of the
// test's own that is also the current directory.
class DownloaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestSite(); }

    void SetUp() override
    {
        startFolder_ = fs::current_path();
        folder_ = fs::temp_directory_path() /
                  ("downloader_test_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::current_path(folder_);
        TestSite().ClearFaults();
        TestSite().ClearRequests();
        downloader::FreeDownloaderGlobals();
        window_ = std::make_unique<downloader::DownloaderWindow>();
        platform::ui::LoadStartWindow(*window_);
    }

    void TearDown() override
    {
        EXPECT_TRUE(WaitForWorkers());
        window_.reset();
        downloader::FreeDownloaderGlobals();
        fs::current_path(startFolder_);
        fs::remove_all(folder_);
        TestSite().ClearFaults();
    }

    downloader::DownloaderWindow& Window() { return *window_; }

    void Click(QWidget& button) { QTest::mouseClick(&button, Qt::LeftButton); }

    // Clicks a button that starts a worker and waits until it has ended.
    void ClickAndWait(QWidget& button)
    {
        Click(button);
        EXPECT_TRUE(WaitForWorkers());
    }

    // The user replaces the song number with `number`.
    void TypeSongNumber(const char* number)
    {
        auto& box = Window().编辑框EX1;
        QTest::mouseClick(box.viewport(), Qt::LeftButton);
        QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&box, QString::fromLatin1(number));
    }

    fs::path folder_;

private:
    fs::path startFolder_;
    std::unique_ptr<downloader::DownloaderWindow> window_;
};

}  // namespace downloader_test
