#include <cstdint>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>
#include <gmock/gmock.h>

#include "platform/ui/kit.h"
#include "ui_test_support.h"

namespace {

using namespace platform::ui;
using platform::text::Text;
using ui_test::Gbk;

// The player's control strip and the downloader's boxes on one form.
class ControlForm : public FormWindow {
public:
    ControlForm() : FormWindow(Gbk("控件"), 50, 50, 380, 540)
    {
        滑块条EX1.Range(0, 10000);
        滑块条EX1.BindEvent(SliderbarEx::ChangeEvent, [this] { seeks.push_back(滑块条EX1.Position()); });
        图片按钮EX1.BindEvent(ImagebuttonEx::PressEvent, [this](std::int32_t, std::int32_t) { ++presses; });
        按钮EX1.BindEvent(ButtonEx::ClickEvent, [this] { ++clicks; });
        ui_test::Show(*this);
    }

    WindowEx 窗口EX1{this, 0, 0, 60, 60};
    SliderbarEx 滑块条EX1{this, 2, 472, 376, 10};           // progress
    ImagebuttonEx 图片按钮EX1{this, 9, 492, 34, 34, ButtonGlyph::PlayPause};
    LabelEx 标签EX3{this, 72, 500, 176, 16, Gbk("Lyrafen 音乐")};
    EditboxEx 编辑框EX1{this, 8, 40, 112, 26, "3473926"};
    EditboxEx 编辑框EX2{this, 8, 72, 288, 64, {}, true};
    ButtonEx 按钮EX1{this, 128, 40, 80, 26, Gbk("获取地址")};

    std::vector<std::int32_t> seeks;
    int presses = 0;
    int clicks = 0;
};

QPoint SliderPoint(const SliderbarEx& slider, double ratio)
{
    // The track runs between the knob's centre at either end (5 pixels in).
    return QPoint(5 + static_cast<int>(ratio * (slider.width() - 10)), slider.height() / 2);
}

TEST(WindowEx, MakesTheFormFramelessAndCoversIt)
{
    ControlForm form;
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    ASSERT_NE(form.windowHandle(), nullptr);
    EXPECT_TRUE(form.windowHandle()->flags() & Qt::FramelessWindowHint) << "the shown window has a frame";
    EXPECT_EQ(form.窗口EX1.geometry(), form.rect());
    EXPECT_EQ(form.geometry(), QRect(50, 50, 380, 540));
    EXPECT_EQ(form.Title(), Gbk("控件"));
    EXPECT_EQ(form.滑块条EX1.geometry(), QRect(2, 472, 376, 10));
}

TEST(SliderbarEx, UserClicksAndDragsRaiseTheEventProgramWritesDoNot)
{
    ControlForm form;
    SliderbarEx& slider = form.滑块条EX1;
    slider.Position(1234);
    slider.SecondPosition(2000);
    EXPECT_TRUE(form.seeks.empty());
    EXPECT_EQ(slider.Position(), 1234);
    EXPECT_EQ(slider.SecondPosition(), 2000);

    QTest::mouseClick(&slider, Qt::LeftButton, {}, SliderPoint(slider, 0.5));
    ASSERT_EQ(form.seeks.size(), 1u);
    EXPECT_NEAR(form.seeks.back(), 5000, 30);
    EXPECT_EQ(slider.SecondPosition(), 2000) << "the second mark is the program's";

    QTest::mousePress(&slider, Qt::LeftButton, {}, SliderPoint(slider, 0.25));
    QTest::mouseMove(&slider, SliderPoint(slider, 0.75));
    QMouseEvent drag(QEvent::MouseMove, QPointF(slider.width() + 40, 5), slider.mapToGlobal(QPointF(slider.width() + 40, 5)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &drag);  // beyond the end: held at the maximum
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, SliderPoint(slider, 1.0));
    EXPECT_EQ(slider.Position(), 10000);
    EXPECT_EQ(form.seeks.back(), 10000);

    QTest::keyClick(&slider, Qt::Key_Home);
    EXPECT_EQ(form.seeks.back(), 0);
    const std::size_t count = form.seeks.size();
    QTest::keyClick(&slider, Qt::Key_Left);  // already at the start: no move, no event
    EXPECT_EQ(form.seeks.size(), count);
}

TEST(SliderbarEx, WritesAreKeptInsideTheRange)
{
    ControlForm form;
    SliderbarEx& slider = form.滑块条EX1;
    for (const auto& [written, read] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {-5, 0}, {10001, 10000}, {6999, 6999}, {INT32_MIN, 0}, {INT32_MAX, 10000}}) {
        slider.Position(written);
        slider.SecondPosition(written);
        EXPECT_EQ(slider.Position(), read) << written;
        EXPECT_EQ(slider.SecondPosition(), read) << written;
    }
    slider.Range(0, 100);
    EXPECT_EQ(slider.Position(), 100);
    EXPECT_EQ(slider.Minimum(), 0);
    EXPECT_EQ(slider.Maximum(), 100);
}

TEST(ImagebuttonEx, APressRaisesEventFourAndOnlyTheProgramChangesChecked)
{
    ControlForm form;
    ImagebuttonEx& button = form.图片按钮EX1;
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(&button, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(form.presses, 1);
    EXPECT_EQ(button.Checked(), 0);

    const QImage play = button.grab().toImage();
    button.Checked(1);
    EXPECT_EQ(button.Checked(), 1);
    EXPECT_NE(button.grab().toImage(), play) << "checked shows another picture";
    button.Checked(7);
    EXPECT_EQ(button.Checked(), 7);
    EXPECT_EQ(form.presses, 1) << "writes raise nothing";
}

TEST(LabelEx, TextColourIsAColorRefAndIsDrawn)
{
    ControlForm form;
    LabelEx& label = form.标签EX3;
    EXPECT_EQ(label.Caption(), Gbk("Lyrafen 音乐"));
    label.TextColor(0x0000FF);  // red in 0x00BBGGRR
    EXPECT_EQ(label.TextColor(), 0x0000FFu);
    const QImage image = label.grab().toImage();
    bool redInk = false;
    for (int y = 0; y < image.height() && !redInk; ++y)
        for (int x = 0; x < image.width() && !redInk; ++x)
            redInk = image.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_TRUE(redInk);
}

TEST(EditboxEx, ContentReadsBackByteForByteUntilTheUserEdits)
{
    ControlForm form;
    EXPECT_EQ(form.编辑框EX1.Content(), "3473926");
    const Text address = "http://example.test/a.mp3?x=1&y=%20\r\n";
    ui_test::OnWorker([&] { form.编辑框EX2.Content(address); });
    EXPECT_EQ(form.编辑框EX2.Content(), address);

    EditboxEx& number = form.编辑框EX1;
    number.setFocus();
    number.moveCursor(QTextCursor::End);
    QTest::keyClick(&number, Qt::Key_Backspace);
    QTest::keyClick(&number, Qt::Key_7);
    QTest::sendKeyEvent(QTest::Click, &number, Qt::Key_unknown, QStringLiteral("号"), Qt::NoModifier);
    QTest::keyClick(&number, Qt::Key_Return);  // one line: no line break
    EXPECT_EQ(number.Content(), Gbk("3473927号"));
}

// An answer far longer than the address box: the box shows it as Qt shows
// the whole line wrapped anywhere, and an edit or a copy gives the whole
// text back, its one line break included.
TEST(EditboxEx, AVeryLongLineIsShownEditedAndCopiedWhole)
{
    ControlForm form;
    Text answer = "http://127.0.0.1/";
    while (answer.size() < 20000)
        answer += static_cast<char>('a' + answer.size() % 26);
    answer += "\n.mp3";
    EditboxEx& box = form.编辑框EX2;
    box.Content(answer);
    QPlainTextEdit wholeLine(&form);
    wholeLine.setWordWrapMode(QTextOption::WrapAnywhere);
    PlaceControl(wholeLine, 8, 72, 288, 64);
    wholeLine.setPlainText(QString::fromStdString(answer));
    EXPECT_TRUE(box.viewport()->grab().toImage() == wholeLine.viewport()->grab().toImage());
    EXPECT_TRUE(box.Content() == answer);

    box.setFocus();
    box.moveCursor(QTextCursor::End);
    QTest::keyClick(&box, Qt::Key_Z);
    EXPECT_TRUE(box.Content() == answer + "z");
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().toStdString() == answer + "z");
}

TEST(ButtonEx, AClickRaisesItsOneEvent)
{
    ControlForm form;
    QTest::mouseClick(&form.按钮EX1, Qt::LeftButton);
    QTest::mouseClick(&form.按钮EX1, Qt::RightButton);
    EXPECT_EQ(form.clicks, 1);
    EXPECT_EQ(form.按钮EX1.Caption(), Gbk("获取地址"));
}

}  // namespace
