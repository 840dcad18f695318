// The media-play unit: one media device per control, driven by MCI-style
// commands (open, play, pause/resume, stop) and played by libmpv, audio only.
//
// Audio output: chosen automatically (PulseAudio, then ALSA) with a silent
// null output as fallback. The environment variable LYRAFEN_AUDIO_OUTPUT,
// read when a unit opens its first address, names the output list instead
// (for instance "null").
//
// An https address opens only when its server's certificate names its host
// and comes from an authority the system trusts, or one of those in the PEM
// file named by LYRAFEN_CA_FILE (read at the same moment) when that is set.
#pragma once

#include <cstdint>

#include "platform/text/text.h"

struct mpv_handle;

namespace platform::media {

using platform::text::Text;

// The device type an address opens as, chosen from the three characters after
// its last dot (its first three characters when it has no dot), in lower case.
// Anything outside the device-type list opens as "MPEGvideo".
Text DeviceTypeFor(const Text& address);

// The text of a new GUID without its dashes: 32 upper-case hexadecimal digits.
Text NewDeviceAlias();

class MediaPlay {
public:
    MediaPlay();
    ~MediaPlay();
    MediaPlay(const MediaPlay&) = delete;
    MediaPlay& operator=(const MediaPlay&) = delete;

    // Closes whatever the unit had open, then opens `address` (http or https
    // only) under the unit's alias and waits until the open has finished.
    // True when the address could be opened; the device is paused at its start.
    bool Open(const Text& address);

    // Clears the paused flag and plays from the current position when
    // `position` is -1, else from `position` milliseconds. Returns at once
    // while the device plays. True when the command succeeded.
    bool Play(std::int32_t position = -1);

    // Pauses when the paused flag is clear, resumes when it is set, and flips
    // the flag whether or not the command succeeded.
    bool PauseResume();

    // Stops the device and, when that succeeded, sets it back to its start.
    bool Stop();

    const Text& Alias() const { return alias_; }
    // The address and device type opened last (kept after a failed open).
    const Text& Address() const { return address_; }
    const Text& DeviceType() const { return deviceType_; }

    bool IsOpen() const { return open_; }
    // True while an open device runs: not paused, not stopped, not at its end.
    bool IsPlaying() const;
    // The paused flag kept by the unit for PauseResume.
    bool IsPaused() const { return pausedFlag_; }
    // The device's position in milliseconds; 0 when nothing is open.
    std::int32_t Position() const;

private:
    bool EnsurePlayer();
    void Close();
    bool Load(const Text& address);
    bool SetPause(bool pause);
    bool SeekTo(std::int32_t position);
    bool FlagProperty(const char* name) const;
    void DrainEvents();

    Text alias_;
    Text address_;
    Text deviceType_;
    bool open_ = false;
    bool pausedFlag_ = false;
    mpv_handle* player_ = nullptr;
};

}  // namespace platform::media
