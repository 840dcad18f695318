// Playing the chosen song and the playback controls of the player's window:
// the play/pause button, the progress slider with its one-second timer, the
// volume slider and the mute button. Every handler runs on the window thread.
#pragma once

#include <cstdint>

#include "platform/text/text.h"

namespace player {

class PlayerWindow;

// Full scale of the progress slider: a position/duration ratio of 1.0.
inline constexpr std::int32_t ProgressScale = 10000;
// Period of the progress timer while the position is shown, in milliseconds.
inline constexpr std::int32_t ProgressTimerPeriod = 1000;
// The engine's playing state; a seek restarts the timer only in this state.
inline constexpr std::int32_t EnginePlayingState = 5;
// The credit label's two colours (COLORREF, 0x00BBGGRR).
inline constexpr std::uint32_t CreditLabelRed = 0x0000FF;
inline constexpr std::uint32_t CreditLabelWhite = 0xFFFFFF;

// The progress slider's position for a playing position and duration (ms):
// the quotient is taken in double precision, rounded to single precision,
// scaled by ProgressScale and truncated. Not clamped; 0 when the quotient is
// not finite (duration 0).
std::int32_t ProgressSliderValue(std::int32_t position, std::int32_t duration);

// The engine position (ms) for a progress slider position: the slider
// position is divided by ProgressScale first, then multiplied by the
// duration, and truncated.
std::int32_t SeekTarget(std::int32_t sliderPosition, std::int32_t duration);

// The credit label's next colour: white after red, red after anything else.
std::uint32_t NextCreditLabelColour(std::uint32_t colour);

// The address of song `songId` (site_client::ResolveSongAddress), for a
// handler on the window thread. The site may answer slowly: the window
// thread waits in a loop of its own, which draws the window and serves a
// close at once (ending the run, the resolve's transfer aborted); the user's
// input waits until the song is resolved.
platform::text::Text ResolveSongForWindow(const platform::text::Text& songId);

// 超级列表框EX1, event 0: resolve the song of the activated row and play it.
void OnSongListActivate(PlayerWindow& window, std::int32_t row, std::int32_t column);
// 图片按钮EX1, event 4: pause when playing, play when paused.
void OnPlayPauseButtonClick(PlayerWindow& window, std::int32_t, std::int32_t);
// 滑块条EX1, event 0: seek to the slider's position.
void OnProgressSliderChange(PlayerWindow& window);
// 时钟1, each tick: show the playing position and blink the credit label.
void OnProgressTimerTick(PlayerWindow& window);
// 图片按钮EX2, event 4: mute, or bring back the saved volume.
void OnMuteButtonClick(PlayerWindow& window, std::int32_t, std::int32_t);
// 滑块条EX2, event 0: give the slider's volume to the engine.
void OnVolumeSliderChange(PlayerWindow& window);

}  // namespace player
