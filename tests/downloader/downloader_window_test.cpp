// The downloader's window as the form defines it: title, place, controls with
// their places, captions and start texts, and the save dialog's settings.
#include "downloader/downloader_window.h"

#include "tests/downloader/downloader_test_support.h"

namespace downloader_test {
namespace {

using DownloaderWindowTest = DownloaderTest;

TEST_F(DownloaderWindowTest, ShowsTheFormWithItsTitleAtItsPlace)
{
    EXPECT_EQ(Window().Title(), "lyrafen" + Gbk("下载"));
    EXPECT_EQ(Window().windowTitle(), QStringLiteral("lyrafen下载"));
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Window().geometry(), QRect(50, 50, 301, 174));
    EXPECT_EQ(downloader::CurrentDownloaderWindow(), &Window());
}

TEST_F(DownloaderWindowTest, HoldsEveryControlAtItsPlaceWithItsText)
{
    auto& window = Window();
    struct Control {
        const char* name;
        QWidget* widget;
        QRect place;
        Text text;  // caption or start content
    };
    const Control controls[] = {
        {"编辑框EX1", &window.编辑框EX1, {8, 40, 112, 26}, window.编辑框EX1.Content()},
        {"按钮EX1", &window.按钮EX1, {128, 40, 80, 26}, window.按钮EX1.Caption()},
        {"按钮EX5", &window.按钮EX5, {216, 40, 72, 26}, window.按钮EX5.Caption()},
        {"编辑框EX2", &window.编辑框EX2, {8, 72, 288, 64}, window.编辑框EX2.Content()},
        {"按钮EX2", &window.按钮EX2, {8, 144, 80, 26}, window.按钮EX2.Caption()},
        {"按钮EX3", &window.按钮EX3, {111, 144, 80, 26}, window.按钮EX3.Caption()},
        {"按钮EX4", &window.按钮EX4, {214, 144, 80, 26}, window.按钮EX4.Caption()},
    };
    const Text expected[] = {"3473926", Gbk("获取地址"), Gbk("下载地址"), "",
                             Gbk("播放歌曲"), Gbk("暂停歌曲"), Gbk("结束歌曲")};
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        SCOPED_TRACE(controls[i].name);
        EXPECT_EQ(controls[i].widget->geometry(), controls[i].place);
        EXPECT_TRUE(controls[i].widget->isVisible());
        EXPECT_EQ(controls[i].text, expected[i]);
    }
    EXPECT_TRUE(window.窗口EX1.isVisible());
    EXPECT_FALSE(window.媒体播放1.IsOpen());
    EXPECT_EQ(window.媒体播放1.Alias().size(), 32u);
}

TEST_F(DownloaderWindowTest, StartsNothingWhenCreated)
{
    // A worker is counted from the moment it is started.
    EXPECT_EQ(platform::sys::RunningThreadCount(), 0);
    EXPECT_TRUE(TestSite().Requests().empty());
    EXPECT_EQ(downloader::ResolvedAddress.Get(), "");
}

TEST_F(DownloaderWindowTest, SaveDialogHasTheFormsSettings)
{
    namespace ui = platform::ui;
    const ui::CommonDlgSettings& settings = Window().通用对话框1.Settings();
    EXPECT_EQ(settings.type, ui::CommonDlgType::Save);
    EXPECT_EQ(settings.filter, "*.MP3");
    EXPECT_EQ(settings.initialFilter, 0);
    for (const Text* empty : {&settings.title, &settings.fileName, &settings.initialFolder,
                              &settings.defaultExtension}) {
        EXPECT_EQ(*empty, "");
    }
    EXPECT_TRUE(settings.overwritePrompt);
    EXPECT_TRUE(settings.pathMustExist);
    EXPECT_TRUE(settings.fileMustExist);
    EXPECT_FALSE(settings.createPrompt);
    EXPECT_FALSE(settings.keepCurrentDirectory);
    EXPECT_EQ(Window().通用对话框1.Owner(), &Window());
}

}  // namespace
}  // namespace downloader_test
