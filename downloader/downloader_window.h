// DownloaderWindow, the downloader's one window, with its controls as the form
// defines them.
#pragma once

#include "platform/media/media_play.h"
#include "platform/text/text.h"
#include "platform/ui/kit.h"

namespace downloader {

// The window's title and its place and size on the screen.
inline const platform::text::Text DownloaderWindowTitle = "lyrafen\xCF\xC2\xD4\xD8";  // lyrafen下载
inline constexpr int DownloaderWindowLeft = 50;
inline constexpr int DownloaderWindowTop = 50;
inline constexpr int DownloaderWindowWidth = 301;
inline constexpr int DownloaderWindowHeight = 174;

// The song number that the window offers at start.
inline const platform::text::Text DefaultSongNumber = "3473926";

// Captions of the buttons (GBK).
inline const platform::text::Text GetAddressCaption = "\xBB\xF1\xC8\xA1\xB5\xD8\xD6\xB7";  // 获取地址
inline const platform::text::Text DownloadCaption = "\xCF\xC2\xD4\xD8\xB5\xD8\xD6\xB7";    // 下载地址
inline const platform::text::Text PlayCaption = "\xB2\xA5\xB7\xC5\xB8\xE8\xC7\xFA";        // 播放歌曲
inline const platform::text::Text PauseCaption = "\xD4\xDD\xCD\xA3\xB8\xE8\xC7\xFA";       // 暂停歌曲
inline const platform::text::Text StopCaption = "\xBD\xE1\xCA\xF8\xB8\xE8\xC7\xFA";        // 结束歌曲

// The save dialog of the download, as the form sets it up.
platform::ui::CommonDlgSettings SongSaveDialogSettings();

class DownloaderWindow : public platform::ui::FormWindow {
public:
    // Builds the form and binds every event to its handler. The window becomes
    // CurrentDownloaderWindow() until it is destroyed.
    DownloaderWindow();
    DownloaderWindow(const DownloaderWindow&) = delete;
    DownloaderWindow& operator=(const DownloaderWindow&) = delete;

    // Skinned frame of the window.
    platform::ui::WindowEx 窗口EX1{this, 0, 0, 60, 60};
    // The song number, typed by the user.
    platform::ui::EditboxEx 编辑框EX1{this, 8, 40, 112, 26, DefaultSongNumber};
    // Looks the address up.
    platform::ui::ButtonEx 按钮EX1{this, 128, 40, 80, 26, GetAddressCaption};
    // Saves the song.
    platform::ui::ButtonEx 按钮EX5{this, 216, 40, 72, 26, DownloadCaption};
    // Shows the address found by the last look-up.
    platform::ui::EditboxEx 编辑框EX2{this, 8, 72, 288, 64, {}, true};
    // Plays the address.
    platform::ui::ButtonEx 按钮EX2{this, 8, 144, 80, 26, PlayCaption};
    // Pauses and resumes in turn.
    platform::ui::ButtonEx 按钮EX3{this, 111, 144, 80, 26, PauseCaption};
    // Stops and goes back to the start.
    platform::ui::ButtonEx 按钮EX4{this, 214, 144, 80, 26, StopCaption};
    // The media-play unit that plays the address; the form places it at
    // 88,8 (26x26), and it shows nothing at run time.
    platform::media::MediaPlay 媒体播放1;
    // Save dialog of the download; the form places it at 144,8 (26x26).
    platform::ui::CommonDlg 通用对话框1{this, SongSaveDialogSettings()};

private:
    void BindEvents();

    platform::ui::CurrentForm<DownloaderWindow> current_{this};
};

// The downloader window while one exists, else null. The worker routines
// reach the window through it; the window outlives every worker
// (DownloaderMain waits for them before it ends the window).
DownloaderWindow* CurrentDownloaderWindow();

}  // namespace downloader
