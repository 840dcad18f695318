#include <cstdint>
#include <filesystem>
#include <fstream>

#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>

#include "platform/text/code_page.h"
#include "platform/ui/kit.h"
#include "ui_test_support.h"

namespace {

using namespace platform::ui;
using platform::text::Text;
using ui_test::Gbk;

QStringList ButtonTexts(const QWidget& box)
{
    QStringList texts;
    for (const QPushButton* button : box.findChildren<QPushButton*>())
        texts << button->text();
    return texts;
}

QPushButton* ButtonNamed(const QWidget& box, const QString& text)
{
    for (QPushButton* button : box.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Shows InfoBox on a worker thread and answers it with a key.
std::int32_t AnswerInfoBoxWith(Qt::Key key, std::int32_t buttons, QStringList* texts = nullptr)
{
    std::int32_t answer = -1;
    ui_test::WhenOpen<QMessageBox>([&](QMessageBox* box) {
                          EXPECT_EQ(box->windowTitle(), QStringLiteral("Tavik"));
                          EXPECT_EQ(box->text(), QStringLiteral("下载成功"));
                          EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
                          EXPECT_EQ(box->parent(), nullptr);
                          if (texts != nullptr)
                              *texts = ButtonTexts(*box);
                          QTest::keyClick(box, key);
                      });
    ui_test::OnWorker([&] { answer = InfoBox(Gbk("下载成功"), buttons, "Tavik"); });
    return answer;
}

TEST(InfoBox, AnsweredFromAWorkerByKeys)
{
    struct Case {
        std::int32_t buttons;
        Qt::Key key;
        std::int32_t answer;
    };
    for (const Case& c : {Case{ButtonsOk, Qt::Key_Return, AnswerOk}, Case{ButtonsOk, Qt::Key_Escape, AnswerOk},
                          Case{ButtonsOkCancel, Qt::Key_Return, AnswerOk},
                          Case{ButtonsOkCancel, Qt::Key_Escape, AnswerCancel},
                          Case{ButtonsOkCancel | 0x2000, Qt::Key_Escape, AnswerCancel}})
        EXPECT_EQ(AnswerInfoBoxWith(c.key, c.buttons), c.answer) << c.buttons << " " << c.key;

    QStringList texts;
    AnswerInfoBoxWith(Qt::Key_Return, ButtonsOkCancel, &texts);
    EXPECT_THAT(texts, testing::UnorderedElementsAre(QStringLiteral("确定"), QStringLiteral("取消")));
}

TEST(InfoBox, ShownOnTheWindowThreadToo)
{
    ui_test::WhenOpen<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    EXPECT_EQ(InfoBox(Gbk("搜索不到内容！"), ButtonsOk, Gbk("搜索不到内容！")), AnswerOk);
}

TEST(KitMessageBox, ShowsTheKitsButtonsAndGivesThePressedOne)
{
    for (const auto& [pressed, answer] :
         std::vector<std::pair<QString, std::int32_t>>{{QStringLiteral("确定"), AnswerOk},
                                                       {QStringLiteral("取消"), AnswerCancel}}) {
        std::int32_t result = -1;
        ui_test::WhenOpen<QDialog>([&, pressed = pressed](QDialog* box) {
                              EXPECT_EQ(box->windowTitle(), QStringLiteral("Tavik"));
                              EXPECT_EQ(box->findChild<QLabel*>()->text(), QStringLiteral("下载失败"));
                              EXPECT_THAT(ButtonTexts(*box), testing::ElementsAre(QStringLiteral("确定"),
                                                                                 QStringLiteral("取消")));
                              QTest::mouseClick(ButtonNamed(*box, pressed), Qt::LeftButton);
                          });
        ui_test::OnWorker([&] { result = exui_xinxikuangEX_qitamingling(Gbk("下载失败"), 1, "Tavik"); });
        EXPECT_EQ(result, answer);
    }
    ui_test::WhenOpen<QDialog>([](QDialog* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(exui_xinxikuangEX_qitamingling("x", 1, "t"), AnswerCancel);
}

// Each test starts in a folder of its own and gets its current directory back.
class CommonDlgTest : public testing::Test {
protected:
    CommonDlgTest() : startFolder(QDir::currentPath()) { QDir::setCurrent(folder.path()); }
    ~CommonDlgTest() override { QDir::setCurrent(startFolder); }

    // The player's save dialog.
    static CommonDlgSettings SaveSettings()
    {
        CommonDlgSettings settings;
        settings.type = CommonDlgType::Save;
        settings.filter = "*.mp3";
        settings.overwritePrompt = true;
        settings.pathMustExist = true;
        settings.fileMustExist = true;
        return settings;
    }

    QString Path(const QString& name) const { return folder.filePath(name); }

    // Shows the dialog from a worker; `answer` drives it.
    bool Show(CommonDlg& dialog, const std::function<void(QFileDialog*)>& answer)
    {
        bool confirmed = false;
        ui_test::WhenOpen<QFileDialog>(answer);
        ui_test::OnWorker([&] { confirmed = OpenCommonDialog(dialog); });
        return confirmed;
    }

    static QLineEdit* NameBox(QFileDialog* box) { return box->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

    // Types `text` into the name box and presses Enter.
    static void Enter(QFileDialog* box, const QString& text)
    {
        QLineEdit* edit = NameBox(box);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        ui_test::Type(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Enters the sub-folder `folder` of the one shown (its name and Enter),
    // then types `name` and presses Enter. An empty `folder` stays.
    static void ChooseIn(QFileDialog* box, const QString& folder, const QString& name)
    {
        if (!folder.isEmpty())
            Enter(box, folder);
        Enter(box, name);
    }

    QTemporaryDir folder;
    QString startFolder;
};

TEST_F(CommonDlgTest, OffersTheFileNameAndLeavesTheCurrentDirectoryInTheChosenFolder)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("歌曲")));
    CommonDlg dialog(nullptr, SaveSettings());
    dialog.FileName(Gbk("月光.mp3"));
    const bool confirmed = Show(dialog, [&](QFileDialog* box) {
        EXPECT_EQ(NameBox(box)->text(), QStringLiteral("月光.mp3"));
        EXPECT_EQ(QDir(box->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
        EXPECT_EQ(box->nameFilters(), QStringList{QStringLiteral("*.mp3 (*)")});
        ChooseIn(box, QStringLiteral("歌曲"), QStringLiteral("新歌"));
    });
    ASSERT_TRUE(confirmed);
    const QString chosen = Path(QStringLiteral("歌曲/新歌"));
    EXPECT_EQ(dialog.FileName(), platform::text::Utf8ToGbk(chosen.toStdString()));
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(Path(QStringLiteral("歌曲"))).canonicalPath());

    // Shown again, it offers the path chosen before.
    const bool again = Show(dialog, [&](QFileDialog* box) {
        EXPECT_EQ(NameBox(box)->text(), QStringLiteral("新歌"));
        EXPECT_EQ(QDir(box->directory()).canonicalPath(), QDir(Path(QStringLiteral("歌曲"))).canonicalPath());
        QTest::keyClick(NameBox(box), Qt::Key_Escape);
    });
    EXPECT_FALSE(again);
    EXPECT_EQ(dialog.FileName(), platform::text::Utf8ToGbk(chosen.toStdString())) << "kept when cancelled";
}

TEST_F(CommonDlgTest, KeepCurrentDirectoryAndFilterPairs)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    CommonDlgSettings settings = SaveSettings();
    settings.keepCurrentDirectory = true;
    settings.filter = "MP3|*.mp3;*.MP3|All|*";
    settings.initialFilter = 1;
    CommonDlg dialog(nullptr, settings);
    const bool confirmed = Show(dialog, [&](QFileDialog* box) {
        EXPECT_EQ(box->nameFilters(),
                  (QStringList{QStringLiteral("MP3 (*.mp3 *.MP3)"), QStringLiteral("All (*)")}));
        EXPECT_EQ(box->selectedNameFilter(), QStringLiteral("All"));  // shown without its patterns
        ChooseIn(box, QStringLiteral("sub"), QStringLiteral("a.mp3"));
    });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(QDir::currentPath(), folder.path());
}

TEST_F(CommonDlgTest, AnExistingFileIsReplacedOnlyAfterTheQuestion)
{
    std::ofstream(Path(QStringLiteral("abc.mp3")).toStdString()) << "old";
    CommonDlg dialog(nullptr, SaveSettings());
    dialog.FileName("abc.mp3");
    for (const auto& [key, confirmedExpected] : {std::pair{Qt::Key_Escape, false}, std::pair{Qt::Key_Y, true}}) {
        bool asked = false;
        const bool confirmed = Show(dialog, [&](QFileDialog* box) {
            ui_test::WhenOpen<QMessageBox>([&, key = key, box](QMessageBox* question) {
                asked = true;
                if (key == Qt::Key_Escape) {
                    QTest::keyClick(question, Qt::Key_Escape);  // "No": the dialog stays
                    QTimer::singleShot(0, box, [box] { QTest::keyClick(NameBox(box), Qt::Key_Escape); });
                } else {
                    question->button(QMessageBox::Yes)->click();
                }
            });
            QTest::keyClick(NameBox(box), Qt::Key_Return);
        });
        EXPECT_TRUE(asked);
        EXPECT_EQ(confirmed, confirmedExpected);
    }
}

TEST_F(CommonDlgTest, AFolderThatDoesNotExistIsRefused)
{
    CommonDlg dialog(nullptr, SaveSettings());
    bool warned = false;
    const bool confirmed = Show(dialog, [&](QFileDialog* box) {
        ui_test::WhenOpen<QMessageBox>([&, box](QMessageBox* warning) {
            warned = true;
            QTest::keyClick(warning, Qt::Key_Return);
            QTimer::singleShot(0, box, [box] { QTest::keyClick(NameBox(box), Qt::Key_Escape); });
        });
        ChooseIn(box, {}, QStringLiteral("missing/x.mp3"));
    });
    EXPECT_TRUE(warned);
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(dialog.FileName(), "");
}

class MenuTest : public testing::Test {
protected:
    MenuTest()
    {
        menu.AddItem(Gbk("下载本首歌曲"), [this] { chosen.push_back(1); });
        menu.AddItem("-");
        menu.AddItem(Gbk("加载下一列表"), [this] { chosen.push_back(3); });
        ui_test::Show(window);
        QCursor::setPos(QPoint(200, 240));
    }

    FormWindow window{Gbk("菜单"), 50, 50, 380, 540};
    Menu menu{Gbk("菜单")};
    std::vector<int> chosen;
};

TEST_F(MenuTest, PopsUpBesideTheCursorAndRunsTheChosenEntryAfterwards)
{
    QPoint shownAt;
    QStringList entries;
    ui_test::WhenOpen<QMenu>([&](QMenu* popup) {
        shownAt = popup->pos();
        for (const QAction* action : popup->actions())
            entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);  // over the separator
        QTest::keyClick(popup, Qt::Key_Return);
    });
    PopupMenu(window, menu);
    EXPECT_EQ(shownAt, QPoint(203, 243));
    EXPECT_THAT(entries, testing::ElementsAre(QStringLiteral("下载本首歌曲"), QStringLiteral("-"),
                                              QStringLiteral("加载下一列表")));
    EXPECT_TRUE(chosen.empty()) << "the entry's handler runs after the call";
    ASSERT_TRUE(ui_test::WaitUntil([&] { return !chosen.empty(); }));
    EXPECT_THAT(chosen, testing::ElementsAre(3));
}

TEST_F(MenuTest, ClosedWithoutAChoiceRunsNothingAndWorksFromAWorker)
{
    ui_test::WhenOpen<QMenu>([](QMenu* popup) {
        EXPECT_EQ(popup->pos(), QPoint(10, 20));
        QTest::keyClick(popup, Qt::Key_Escape);
    });
    ui_test::OnWorker([&] { PopupMenu(window, menu, QPoint(10, 20)); });
    QTest::qWait(20);
    EXPECT_TRUE(chosen.empty());
}

}  // namespace
