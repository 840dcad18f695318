#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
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
                          EXPECT_EQ(box->windowModality(), Qt::NonModal) << "a worker has no window to block";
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

// The program's window, with a button that counts the clicks reaching it.
class MainWindow : public FormWindow {
public:
    MainWindow() : FormWindow(Gbk("主窗口"), 50, 50, 301, 174)
    {
        按钮EX1.BindEvent(ButtonEx::ClickEvent, [this] { ++clicks; });
        ui_test::Show(*this);
    }

    // A click on the button as the pointer gives it, through the window
    // system, which holds it back from a window that a modal one blocks.
    void ClickButton() { QTest::mouseClick(windowHandle(), Qt::LeftButton, {}, 按钮EX1.geometry().center()); }

    ButtonEx 按钮EX1{this, 10, 40, 80, 26, Gbk("播放")};
    int clicks = 0;
};

TEST(InfoBox, ShownForTheWindowThreadItIsModal)
{
    MainWindow window;
    ui_test::WhenOpen<QMessageBox>([&](QMessageBox* box) {
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        window.ClickButton();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(InfoBox(Gbk("搜索不到内容！"), ButtonsOk, Gbk("搜索不到内容！")), AnswerOk);
    EXPECT_EQ(window.clicks, 0);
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

// The kit box as the user sees it: the title bar band at the top in the
// title-bar colour, with the title and the close cross painted in it, and the
// message under the band on the box's background.
TEST(KitMessageBox, PaintsItsTitleBarAndTheMessageUnderIt)
{
    const QColor titleBar(0x16, 0x18, 0x1d);
    const QColor text(0xdc, 0xdc, 0xdc);
    const QColor cross(0x8a, 0x92, 0x9e);
    const QColor background(0x1d, 0x20, 0x26);
    const auto near = [](QRgb pixel, const QColor& colour) {
        return std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green()) +
                   std::abs(qBlue(pixel) - colour.blue()) <= 60;
    };
    const auto count = [&](const QImage& image, const QRect& area, const QColor& colour) {
        int found = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                found += near(image.pixel(x, y), colour);
        return found;
    };
    QImage image;
    QRect messageArea;
    ui_test::WhenOpen<QDialog>([&](QDialog* box) {
        image = box->grab().toImage();
        if (const QLabel* message = box->findChild<QLabel*>(QStringLiteral("KitBoxText")))
            messageArea = message->geometry();
        QTest::keyClick(box, Qt::Key_Return);
    });
    ui_test::OnWorker([] { exui_xinxikuangEX_qitamingling(Gbk("下载成功"), 1, "Tavik"); });

    // The band: the rows under the top border painted in the title-bar colour.
    int band = 1;
    while (band < image.height() && image.pixel(4, band) == titleBar.rgb())
        ++band;
    ASSERT_GE(band, 16);
    ASSERT_LT(band, image.height() / 2);
    const int width = image.width();
    const QRect titleArea(0, 0, width - band, band);
    const QRect closeArea(width - band, 0, band, band);
    EXPECT_GT(count(image, titleArea, titleBar), titleArea.width() * titleArea.height() / 2);
    EXPECT_GE(count(image, titleArea, text), 10) << "the title in the bar";
    EXPECT_GE(count(image, closeArea, cross), 6) << "the close cross";

    ASSERT_FALSE(messageArea.isEmpty());
    EXPECT_GT(messageArea.top(), band);
    EXPECT_GE(count(image, messageArea, text), 10) << "the message";
    EXPECT_GT(count(image, messageArea, background), messageArea.width() * messageArea.height() / 2);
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

TEST_F(CommonDlgTest, AWorkersBoxOrDialogLeavesTheMainWindowUsable)
{
    MainWindow window;
    CommonDlg dialog(&window, SaveSettings());
    const std::vector<std::pair<const char*, std::function<bool()>>> calls{
        {"InfoBox", [] { return InfoBox("x", ButtonsOkCancel, "t") == AnswerCancel; }},
        {"kit box", [] { return exui_xinxikuangEX_qitamingling("x", 1, "t") == AnswerCancel; }},
        {"save dialog", [&] { return !OpenCommonDialog(dialog); }},
    };
    for (const auto& [name, call] : calls) {
        std::atomic<bool> cancelled{false};
        ui_test::WorkerCall worker([&, call = call] { cancelled = call(); });
        ASSERT_TRUE(ui_test::WaitUntil([] { return ui_test::OpenWindow<QDialog>() != nullptr; })) << name;
        QDialog* box = ui_test::OpenWindow<QDialog>();
        const int clicks = window.clicks;
        window.ClickButton();
        window.ClickButton();
        EXPECT_EQ(window.clicks, clicks + 2) << name;
        EXPECT_TRUE(box->isVisible()) << name;
        EXPECT_FALSE(worker.Done()) << name;
        QTest::keyClick(box, Qt::Key_Escape);
        ASSERT_TRUE(worker.WaitDone()) << name;
        EXPECT_TRUE(cancelled) << name;
    }
}

// The contrast ratio of two colours (WCAG 2): from 1 (the same lightness) to 21
// (black on white); 4.5 is the least that reads well as small text.
double Contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// A text colour and the background that it is drawn on.
struct ColourPair {
    QString where;
    QColor text;
    QColor background;
};

// The pairs that `widget` draws its texts with once polished, in every state:
// normal, selected and disabled, in the active and the inactive window.
// `selects`: the widget shows selected text.
std::vector<ColourPair> PairsOf(QWidget* widget, const QString& name, QPalette::ColorRole text,
                                QPalette::ColorRole background, bool selects = true)
{
    widget->ensurePolished();
    const QPalette palette = widget->palette();
    std::vector<ColourPair> pairs;
    for (const auto& [group, state] : {std::pair{QPalette::Active, "active"}, std::pair{QPalette::Inactive, "inactive"}}) {
        pairs.push_back({name + " " + state, palette.color(group, text), palette.color(group, background)});
        if (selects)
            pairs.push_back({name + " selected " + state, palette.color(group, QPalette::HighlightedText),
                             palette.color(group, QPalette::Highlight)});
    }
    pairs.push_back({name + " disabled", palette.color(QPalette::Disabled, text),
                     palette.color(QPalette::Disabled, background)});
    return pairs;
}

// The pairs of the labels that show a text and of the buttons in `window`.
std::vector<ColourPair> LabelAndButtonPairs(const QWidget& window)
{
    std::vector<ColourPair> pairs;
    const auto add = [&](const std::vector<ColourPair>& more) { pairs.insert(pairs.end(), more.begin(), more.end()); };
    for (QLabel* label : window.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            add(PairsOf(label, label->text(), QPalette::WindowText, QPalette::Window, false));
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        add(PairsOf(button, button->objectName() + " " + button->text(), QPalette::ButtonText, QPalette::Button, false));
    return pairs;
}

// The most frequent colour in `area` of `image` (the background) and the
// colour that stands out most from it (the text).
std::pair<QColor, QColor> DrawnColours(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    const QColor background(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first);
    QColor text = background;
    for (const auto& [pixel, count] : counts)
        if (Contrast(QColor(pixel), background) > Contrast(text, background))
            text = QColor(pixel);
    return {background, text};
}

// Every text of the save dialog reads well on what it is drawn on: the file
// list in both views, the folder box, the name field, the type box, their
// popups, the labels and the buttons; the questions it asks too.
TEST_F(CommonDlgTest, EveryTextOfTheDialogIsReadable)
{
    for (const char* name : {"第一首歌.mp3", "第二首歌.mp3"})
        std::ofstream(Path(QString::fromUtf8(name)).toStdString()) << "x";
    CommonDlg dialog(nullptr, SaveSettings());
    ui_test::WorkerCall worker([&] { OpenCommonDialog(dialog); });
    ASSERT_TRUE(ui_test::WaitUntil([] { return ui_test::OpenWindow<QFileDialog>() != nullptr; }));
    QFileDialog* box = ui_test::OpenWindow<QFileDialog>();
    auto* list = box->findChild<QListView*>(QStringLiteral("listView"));
    auto* tree = box->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* folderBox = box->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    auto* typeBox = box->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* sidebar = box->findChild<QListView*>(QStringLiteral("sidebar"));
    ASSERT_TRUE(list != nullptr && tree != nullptr && folderBox != nullptr && typeBox != nullptr && sidebar != nullptr);

    std::vector<ColourPair> pairs;
    const auto add = [&](const std::vector<ColourPair>& more) { pairs.insert(pairs.end(), more.begin(), more.end()); };
    add(PairsOf(list, "file list", QPalette::Text, QPalette::Base));
    add(PairsOf(tree, "detail list", QPalette::Text, QPalette::Base));
    add(PairsOf(sidebar, "sidebar", QPalette::Text, QPalette::Base));
    add(PairsOf(NameBox(box), "file name", QPalette::Text, QPalette::Base));
    add(PairsOf(NameBox(box), "file name hint", QPalette::PlaceholderText, QPalette::Base));
    for (QComboBox* combo : {folderBox, typeBox}) {
        add(PairsOf(combo, combo->objectName(), QPalette::ButtonText, QPalette::Button, false));
        add(PairsOf(combo->view(), combo->objectName() + " popup", QPalette::Text, QPalette::Base));
    }
    add(LabelAndButtonPairs(*box));
    // The entries as drawn in either view, once the first is clicked.
    for (const auto& [mode, view] : {std::pair<QFileDialog::ViewMode, QAbstractItemView*>{QFileDialog::List, list},
                                     std::pair<QFileDialog::ViewMode, QAbstractItemView*>{QFileDialog::Detail, tree}}) {
        box->setViewMode(mode);
        ASSERT_TRUE(ui_test::WaitUntil([&] { return view->isVisible() && view->model()->rowCount(view->rootIndex()) == 2; }));
        const auto entry = [&](int row) { return view->model()->index(row, 0, view->rootIndex()); };
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(entry(0)).center());
        const QImage image = view->viewport()->grab().toImage();
        const int icon = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
        for (int row = 0; row < 2; ++row) {
            const bool chosen = row == 0;
            EXPECT_EQ(view->selectionModel()->isSelected(entry(row)), chosen) << mode << " " << row;
            // The entry's name, right of its icon.
            const QRect name = view->visualRect(entry(row)).adjusted(icon + 8, 2, -2, -2);
            const auto [background, text] = DrawnColours(image, name);
            EXPECT_EQ(background, view->palette().color(chosen ? QPalette::Highlight : QPalette::Base)) << mode << " " << row;
            EXPECT_GE(Contrast(text, background), 4.5)
                << mode << " " << row << ": " << text.name().toStdString() << " on " << background.name().toStdString();
        }
    }
    // The question before the file clicked last is replaced.
    ASSERT_EQ(NameBox(box)->text(), QStringLiteral("第一首歌.mp3"));
    QTest::keyClick(NameBox(box), Qt::Key_Return);
    ASSERT_TRUE(ui_test::WaitUntil([] { return ui_test::OpenWindow<QMessageBox>() != nullptr; }));
    auto* question = ui_test::OpenWindow<QMessageBox>();
    add(LabelAndButtonPairs(*question));
    QTest::keyClick(question, Qt::Key_Escape);

    for (const ColourPair& pair : pairs)
        EXPECT_GE(Contrast(pair.text, pair.background), 4.5)
            << pair.where.toStdString() << ": " << pair.text.name().toStdString() << " on "
            << pair.background.name().toStdString();

    QTest::keyClick(NameBox(box), Qt::Key_Escape);
    ASSERT_TRUE(worker.WaitDone());
}

// The detail view at the dialog's own size shows each column's title and
// cells whole (size, type and date of a song, a text file and a folder), in
// English and in Chinese.
TEST(SaveDialogColumns, ShowTheirTextsWholeInEitherLanguage)
{
    for (const auto& [language, titles] : {std::pair{"C", "Name,Size,Type,Date Modified"},
                                           std::pair{"zh_CN.UTF-8", "名称,体积,类型,修改日期"}}) {
        SCOPED_TRACE(language);
        QTemporaryDir folder;
        const ui_test::ChildRun run = ui_test::RunInLanguage(
            QStringLiteral(DIALOG_TEXTS_PROGRAM), {folder.path(), QStringLiteral("columns")}, language);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, std::string(titles) + "\n12 cells\n");
    }
}

// The visible save dialog not among `known`, or null.
QFileDialog* NewDialog(const std::vector<QPointer<QFileDialog>>& known)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        if (dialog != nullptr && dialog->isVisible() && std::find(known.begin(), known.end(), dialog) == known.end())
            return dialog;
    }
    return nullptr;
}

// Two selections of the player's download entry: two workers, each with its
// own dialog on the one CommonDlg. The one answered first confirms a name,
// the other is cancelled; each worker gets its own answer when its dialog
// closes, whichever opened first.
TEST_F(CommonDlgTest, TwoWorkersDialogsAreOpenAtOnceAndAnsweredInEitherOrder)
{
    for (const int first : {0, 1}) {
        CommonDlg dialog(nullptr, SaveSettings());
        std::array<std::atomic<int>, 2> confirmed{-1, -1};
        std::vector<std::unique_ptr<ui_test::WorkerCall>> workers;
        std::vector<QPointer<QFileDialog>> dialogs;
        for (int i = 0; i < 2; ++i) {
            workers.push_back(std::make_unique<ui_test::WorkerCall>(
                [&, i] { confirmed[i] = OpenCommonDialog(dialog) ? 1 : 0; }));
            ASSERT_TRUE(ui_test::WaitUntil([&] { return NewDialog(dialogs) != nullptr; }));
            dialogs.emplace_back(NewDialog(dialogs));
        }
        const int second = 1 - first;
        Enter(dialogs[first], QStringLiteral("one.mp3"));
        ASSERT_TRUE(workers[first]->WaitDone()) << first;
        EXPECT_FALSE(workers[second]->Done()) << first;
        ASSERT_FALSE(dialogs[second].isNull());
        EXPECT_TRUE(dialogs[second]->isVisible()) << first;
        QTest::keyClick(NameBox(dialogs[second]), Qt::Key_Escape);
        ASSERT_TRUE(workers[second]->WaitDone()) << first;

        EXPECT_EQ(confirmed[first], 1) << first;
        EXPECT_EQ(confirmed[second], 0) << first;
        EXPECT_EQ(dialog.FileName(), platform::text::Utf8ToGbk(Path(QStringLiteral("one.mp3")).toStdString()));
    }
}

TEST_F(CommonDlgTest, ADialogGoneWithItsOwnerWindowReleasesTheWorker)
{
    auto owner = std::make_unique<QWidget>();
    CommonDlg dialog(owner.get(), SaveSettings());
    std::atomic<bool> confirmed{true};
    ui_test::WorkerCall worker([&] { confirmed = OpenCommonDialog(dialog); });
    ASSERT_TRUE(ui_test::WaitUntil([] { return ui_test::OpenWindow<QFileDialog>() != nullptr; }));
    owner.reset();
    ASSERT_TRUE(worker.WaitDone());
    EXPECT_FALSE(confirmed);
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

TEST_F(MenuTest, PopsUpBesideTheCursorAndRunsTheChosenEntryBeforeItReturns)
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
    EXPECT_THAT(chosen, testing::ElementsAre(3)) << "the entry's handler runs when it is chosen";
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
