// The caller library APlayerCaller: a small audio engine over libmpv with C
// functions. Every function accepts the handle 0 and unknown or destroyed
// handles; it then does nothing and gives 0 or no text. Texts handed out stay
// valid until the next call on the same handle. Call from one thread at a
// time (the window thread); calls are serialised internally.
//
// Play states (APlayer_GetState):
//   0  closed: nothing open, or the last open failed
//   1  opening: the address is being fetched and read
//   2  paused
//   5  playing (including waiting for more data while playing)
//   6  ended: played to the end; position and duration stay readable
//
// Scales: times in milliseconds; volume 0 (silence) to 100; buffering
// progress 0 to 100; video width and height are 0 (audio only).
//
// Numbered configuration values (texts):
//   5   the open media's length in milliseconds (read only)
//   29  the media time buffered so far, in milliseconds (read only)
//   any other number keeps the text last set for it ("" before).
// APlayer_SetConfigA gives 1 when the text was kept, 0 for a read-only
// number or an unknown handle.
//
// Audio output: chosen automatically (PulseAudio, then ALSA) with a silent
// null output as fallback. The environment variable LYRAFEN_AUDIO_OUTPUT,
// read at APlayer_Create, names the output list instead (for instance "null").
//
// Only http:// and https:// addresses are opened, the scheme in any letter
// case; anything else is refused. An https address plays only when its
// server's certificate names its host and comes from an authority the system
// trusts, or one of those in the PEM file named by LYRAFEN_CA_FILE (read at
// APlayer_Create) when that is set; else its opening fails (state 0).
#pragma once

#include <cstdint>

#define APLAYER_EXPORT extern "C" __attribute__((visibility("default")))

// Makes an engine instance with a child window inside `parent` (a native
// window handle) at (x, y) with the given size. The eight further values are
// not used. Gives the new handle (above 0), or 0 when libmpv cannot start.
// The instance is made without a window when there is no widget application,
// the call is not on its window thread, or no widget has the handle `parent`.
APLAYER_EXPORT std::int32_t APlayer_Create(std::intptr_t parent, std::int32_t x, std::int32_t y,
                                           std::int32_t width, std::int32_t height, std::int32_t extra1,
                                           std::int32_t extra2, std::int32_t extra3, std::int32_t extra4,
                                           std::int32_t extra5, std::int32_t extra6, std::int32_t extra7,
                                           std::int32_t extra8);
// The native handle of the instance's child window, 0 when it has none.
APLAYER_EXPORT std::intptr_t APlayer_GetWindow(std::int32_t handle);
// Starts fetching and playing `address` at once. Gives 1 when opening began,
// 0 when the address was refused.
APLAYER_EXPORT std::int32_t APlayer_OpenA(std::int32_t handle, const char* address);
// Stops the media: the state is 0 from then on, also for a file still being
// opened, until the next open.
APLAYER_EXPORT void APlayer_Close(std::int32_t handle);
APLAYER_EXPORT void APlayer_Play(std::int32_t handle);
APLAYER_EXPORT void APlayer_Pause(std::int32_t handle);
APLAYER_EXPORT const char* APlayer_GetVersion(std::int32_t handle);
// Keeps `bitmap` (a handle made by the runtime's PictureToBitmap, 0 for none)
// as the instance's logo. Gives 1, or 0 for an unknown handle.
APLAYER_EXPORT std::int32_t APlayer_SetCustomLogo(std::int32_t handle, std::int32_t bitmap);
APLAYER_EXPORT std::int32_t APlayer_GetState(std::int32_t handle);
APLAYER_EXPORT std::int32_t APlayer_GetDuration(std::int32_t handle);
APLAYER_EXPORT std::int32_t APlayer_GetPosition(std::int32_t handle);
// Seeks to the absolute position `position` (milliseconds). Play goes on from
// there, also after the end (state 6), unless it was paused; the state reads
// 5 or 2 (not 6) as soon as this returns.
APLAYER_EXPORT void APlayer_SetPosition(std::int32_t handle, std::int32_t position);
APLAYER_EXPORT std::int32_t APlayer_GetVideoWidth(std::int32_t handle);
APLAYER_EXPORT std::int32_t APlayer_GetVideoHeight(std::int32_t handle);
APLAYER_EXPORT std::int32_t APlayer_GetVolume(std::int32_t handle);
// Sets the volume, clamped to 0 to 100.
APLAYER_EXPORT void APlayer_SetVolume(std::int32_t handle, std::int32_t volume);
APLAYER_EXPORT std::int32_t APlayer_IsSeeking(std::int32_t handle);
APLAYER_EXPORT std::int32_t APlayer_GetBufferProgress(std::int32_t handle);
APLAYER_EXPORT const char* APlayer_GetConfigA(std::int32_t handle, std::int32_t number);
APLAYER_EXPORT std::int32_t APlayer_SetConfigA(std::int32_t handle, std::int32_t number, const char* value);
// Ends the instance and its window; the handle is never given out again.
APLAYER_EXPORT void APlayer_Destroy(std::int32_t handle);
