// PlayerWindow, the player's main window, with its controls and its song menu
// as the form defines them.
#pragma once

#include "platform/text/text.h"
#include "platform/ui/kit.h"

namespace player {

// The window's title and its place and size on the screen.
inline const platform::text::Text PlayerWindowTitle = "Lyrafen Player V1.0";
inline constexpr int PlayerWindowLeft = 50;
inline constexpr int PlayerWindowTop = 50;
inline constexpr int PlayerWindowWidth = 380;
inline constexpr int PlayerWindowHeight = 540;

// The one line of the credit label 标签EX3.
inline const platform::text::Text CreditText = "Lyrafen Player by Tavik";

// Texts of the song menu (GBK).
inline const platform::text::Text SongMenuText = "\xB2\xCB\xB5\xA5";  // 菜单
inline const platform::text::Text DownloadSongItemText =
    "\xCF\xC2\xD4\xD8\xB1\xBE\xCA\xD7\xB8\xE8\xC7\xFA";  // 下载本首歌曲
inline const platform::text::Text LoadNextListItemText =
    "\xBC\xD3\xD4\xD8\xCF\xC2\xD2\xBB\xC1\xD0\xB1\xED";  // 加载下一列表
inline const platform::text::Text MenuSeparatorText = "-";

// The save dialog of the download, as the form sets it up.
platform::ui::CommonDlgSettings SongSaveDialogSettings();

class PlayerWindow : public platform::ui::FormWindow {
public:
    // Builds the form and binds every event to its handler. The window becomes
    // CurrentPlayerWindow() until it is destroyed.
    PlayerWindow();
    PlayerWindow(const PlayerWindow&) = delete;
    PlayerWindow& operator=(const PlayerWindow&) = delete;

    // Skinned frame of the window.
    platform::ui::WindowEx 窗口EX1{this, 0, 0, 60, 60};
    // Category list: item text = category name, item value = category number.
    platform::ui::ListboxEx 列表框EX1{this, 2, 45, 86, 427};
    // Song list: cell (row, 1) holds the song name and, as its value, the song number.
    platform::ui::SuperlistboxEx 超级列表框EX1{this, 89, 45, 289, 427};
    // Playback progress and seeking, 0 to ProgressScale.
    platform::ui::SliderbarEx 滑块条EX1{this, 2, 472, 376, 10};
    // Play/pause toggle; Checked 1 = playing.
    platform::ui::ImagebuttonEx 图片按钮EX1{this, 9, 492, 34, 34, platform::ui::ButtonGlyph::PlayPause};
    // Credit line; its colour blinks while the progress timer runs.
    platform::ui::LabelEx 标签EX3{this, 72, 500, 176, 16, CreditText};
    // Mute toggle; Checked 1 = muted.
    platform::ui::ImagebuttonEx 图片按钮EX2{this, 280, 500, 16, 16, platform::ui::ButtonGlyph::Sound};
    // Volume, 0 to 100.
    platform::ui::SliderbarEx 滑块条EX2{this, 296, 500, 72, 16};
    // Progress timer; period 0 (stopped) until a song plays.
    platform::ui::Timer 时钟1{this};
    // Save dialog of the download.
    platform::ui::CommonDlg 通用对话框1{this, SongSaveDialogSettings()};
    // Context menu of the song list: 下载本首歌曲, a separator, 加载下一列表.
    platform::ui::Menu SongMenu{SongMenuText};

private:
    void BindEvents();
    void BuildSongMenu();

    platform::ui::CurrentForm<PlayerWindow> current_{this};
};

// The player window while one exists, else null. The worker routines reach
// the window through it; the window outlives every worker (PlayerMain waits
// for them before it ends the window).
PlayerWindow* CurrentPlayerWindow();

}  // namespace player
