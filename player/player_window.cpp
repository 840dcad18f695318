#include "player/player_window.h"

#include "player/playback.h"
#include "player/player_main.h"
#include "player/song_download.h"
#include "player/song_list.h"

namespace player {

namespace ui = platform::ui;

ui::CommonDlgSettings SongSaveDialogSettings()
{
    return {.type = ui::CommonDlgType::Save,
            .title = {},
            .fileName = {},
            .filter = "*.mp3",
            .initialFilter = 0,
            .initialFolder = {},
            .defaultExtension = {},
            .overwritePrompt = true,
            .pathMustExist = true,
            .fileMustExist = true,
            .createPrompt = false,
            .keepCurrentDirectory = false};
}

PlayerWindow::PlayerWindow()
    : FormWindow(PlayerWindowTitle, PlayerWindowLeft, PlayerWindowTop, PlayerWindowWidth, PlayerWindowHeight)
{
    滑块条EX1.Range(0, ProgressScale);
    滑块条EX1.Position(0);
    滑块条EX2.Range(0, 100);
    滑块条EX2.Position(50);
    BuildSongMenu();
    BindEvents();
}

void PlayerWindow::BindEvents()
{
    BindEvent(CreatedEvent, [this] { OnPlayerWindowCreated(*this); });
    列表框EX1.BindEvent(ui::ListboxEx::SelectEvent,
                        [this](std::int32_t index) { OnCategoryListSelect(*this, index); });
    超级列表框EX1.BindEvent(ui::SuperlistboxEx::ActivateEvent,
                            [this](std::int32_t row, std::int32_t column) { OnSongListActivate(*this, row, column); });
    超级列表框EX1.BindEvent(ui::SuperlistboxEx::ContextEvent, [this](std::int32_t row, std::int32_t column) {
        OnSongListContextMenu(*this, row, column);
    });
    滑块条EX1.BindEvent(ui::SliderbarEx::ChangeEvent, [this] { OnProgressSliderChange(*this); });
    图片按钮EX1.BindEvent(ui::ImagebuttonEx::PressEvent,
                          [this](std::int32_t x, std::int32_t y) { OnPlayPauseButtonClick(*this, x, y); });
    图片按钮EX2.BindEvent(ui::ImagebuttonEx::PressEvent,
                          [this](std::int32_t x, std::int32_t y) { OnMuteButtonClick(*this, x, y); });
    滑块条EX2.BindEvent(ui::SliderbarEx::ChangeEvent, [this] { OnVolumeSliderChange(*this); });
    时钟1.BindEvent(ui::Timer::TickEvent, [this] { OnProgressTimerTick(*this); });
}

void PlayerWindow::BuildSongMenu()
{
    SongMenu.AddItem(DownloadSongItemText, [this] { OnDownloadMenuSelect(*this); });
    SongMenu.AddItem(MenuSeparatorText);
    SongMenu.AddItem(LoadNextListItemText, [this] { OnNextListMenuSelect(*this); });
}

PlayerWindow* CurrentPlayerWindow()
{
    return ui::CurrentForm<PlayerWindow>::Get();
}

}  // namespace player
