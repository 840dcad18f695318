#include "player/playback.h"

#include "engine/player_object.h"
#include "platform/text/text_ops.h"
#include "platform/ui/window_thread.h"
#include "player/globals.h"
#include "player/player_window.h"
#include "site_client/resolve_song_address.h"

namespace player {
namespace {

// Writes a slider's position and keeps its second mark on it.
void SetSliderPosition(platform::ui::SliderbarEx& slider, std::int32_t position)
{
    slider.Position(position);
    slider.SecondPosition(slider.Position());
}

}  // namespace

std::int32_t ProgressSliderValue(std::int32_t position, std::int32_t duration)
{
    const auto ratio = static_cast<float>(static_cast<double>(position) / static_cast<double>(duration));
    return platform::text::ToInt32Wrapped(static_cast<double>(ratio) * static_cast<double>(ProgressScale));
}

std::int32_t SeekTarget(std::int32_t sliderPosition, std::int32_t duration)
{
    const double ratio = static_cast<double>(sliderPosition) / static_cast<double>(ProgressScale);
    return platform::text::ToInt32Wrapped(ratio * static_cast<double>(duration));
}

std::uint32_t NextCreditLabelColour(std::uint32_t colour)
{
    return colour == CreditLabelRed ? CreditLabelWhite : CreditLabelRed;
}

platform::text::Text ResolveSongForWindow(const platform::text::Text& songId)
{
    platform::text::Text address;
    platform::ui::RunOffWindowThread([&] { address = site_client::ResolveSongAddress(songId); });
    return address;
}

void OnSongListActivate(PlayerWindow& window, std::int32_t row, std::int32_t column)
{
    PlayingSongId.Set(platform::text::ToText(
        static_cast<std::int64_t>(platform::ui::exui_qushuzhi_SuperlistboxEx(window.超级列表框EX1, row, column))));
    ResolvedSongAddress.Set(ResolveSongForWindow(PlayingSongId.Get()));
    const platform::text::Text address = ResolvedSongAddress.Get();
    PlayerInstance->Open(address);
    window.图片按钮EX1.Checked(1);
    window.时钟1.Period(ProgressTimerPeriod);
    PlayerInstance->SetVolume(window.滑块条EX2.Position());
}

void OnPlayPauseButtonClick(PlayerWindow& window, std::int32_t, std::int32_t)
{
    if (window.图片按钮EX1.Checked() == 1) {
        PlayerInstance->Pause();
        window.图片按钮EX1.Checked(0);
    } else {
        PlayerInstance->Play();
        window.图片按钮EX1.Checked(1);
    }
}

void OnProgressSliderChange(PlayerWindow& window)
{
    window.时钟1.Period(0);
    window.滑块条EX1.SecondPosition(window.滑块条EX1.Position());
    const std::int32_t sliderPosition = window.滑块条EX1.Position();
    PlayerInstance->SetPosition(SeekTarget(sliderPosition, PlayerInstance->GetDuration()));
    if (PlayerInstance->GetState() == EnginePlayingState) {
        window.时钟1.Period(ProgressTimerPeriod);
    }
}

void OnProgressTimerTick(PlayerWindow& window)
{
    const std::int32_t position = PlayerInstance->GetPosition();
    const std::int32_t duration = PlayerInstance->GetDuration();
    SetSliderPosition(window.滑块条EX1, ProgressSliderValue(position, duration));
    window.标签EX3.TextColor(NextCreditLabelColour(window.标签EX3.TextColor()));
}

void OnMuteButtonClick(PlayerWindow& window, std::int32_t, std::int32_t)
{
    if (const std::int32_t volume = PlayerInstance->GetVolume(); volume != 0) {
        SavedVolume = volume;
    }
    const bool muted = window.图片按钮EX2.Checked() == 1;
    const std::int32_t volume = muted ? SavedVolume : 0;
    window.滑块条EX2.Position(volume);
    PlayerInstance->SetVolume(volume);
    window.滑块条EX2.SecondPosition(volume);
    window.图片按钮EX2.Checked(muted ? 0 : 1);
}

void OnVolumeSliderChange(PlayerWindow& window)
{
    PlayerInstance->SetVolume(window.滑块条EX2.Position());
    window.滑块条EX2.SecondPosition(window.滑块条EX2.Position());
    if (window.滑块条EX2.Position() != 0) {
        window.图片按钮EX2.Checked(0);
    }
}

}  // namespace player
