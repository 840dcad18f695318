#include "downloader/downloader_window.h"

#include "downloader/downloader_main.h"
#include "downloader/song_actions.h"

namespace downloader {

namespace ui = platform::ui;

ui::CommonDlgSettings SongSaveDialogSettings()
{
    ui::CommonDlgSettings settings;
    settings.type = ui::CommonDlgType::Save;
    settings.filter = "*.MP3";
    settings.overwritePrompt = true;
    settings.pathMustExist = true;
    settings.fileMustExist = true;
    settings.createPrompt = false;
    settings.keepCurrentDirectory = false;
    return settings;
}

DownloaderWindow::DownloaderWindow()
    : FormWindow(DownloaderWindowTitle, DownloaderWindowLeft, DownloaderWindowTop, DownloaderWindowWidth,
                 DownloaderWindowHeight)
{
    BindEvents();
}

void DownloaderWindow::BindEvents()
{
    BindEvent(CreatedEvent, [this] { OnDownloaderWindowCreated(*this); });
    按钮EX1.BindEvent(ui::ButtonEx::ClickEvent, OnGetAddressButtonClick);
    按钮EX5.BindEvent(ui::ButtonEx::ClickEvent, OnDownloadButtonClick);
    按钮EX2.BindEvent(ui::ButtonEx::ClickEvent, [this] { OnPlayButtonClick(*this); });
    按钮EX3.BindEvent(ui::ButtonEx::ClickEvent, [this] { OnPauseButtonClick(*this); });
    按钮EX4.BindEvent(ui::ButtonEx::ClickEvent, [this] { OnStopButtonClick(*this); });
}

DownloaderWindow* CurrentDownloaderWindow()
{
    return ui::CurrentForm<DownloaderWindow>::Get();
}

}  // namespace downloader
