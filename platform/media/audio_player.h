// The libmpv player that every audio playback of the programs runs on.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include <mpv/client.h>

namespace platform::media {

// An option of libmpv: name and value.
using PlayerOption = std::pair<const char*, const char*>;

// True for an "http://" or "https://" address (the scheme in any letter case)
// with something after the scheme: the only addresses the players open.
bool IsWebAddress(std::string_view address);

// `address` as the player is handed it: the scheme (before the first ":")
// in lower case, the rest byte for byte. Schemes are case-insensitive, but
// libmpv knows "http" and "https" only in lower case.
std::string WithLowerCaseScheme(std::string_view address);

// A new, initialised libmpv player for audio from web addresses: no user
// configuration, scripts, external downloaders, video or unsafe playlists;
// idle without media, kept open at the end. Audio goes to the output named by
// LYRAFEN_AUDIO_OUTPUT, else PulseAudio, ALSA, or nowhere when neither is
// there. An https address plays only when its server's certificate names its
// host and comes from an authority the system trusts; LYRAFEN_CA_FILE, when
// set, names a PEM file of the authorities trusted in place of the system's.
// `extraOptions` are set after these. Null when libmpv cannot start.
// The caller destroys it with mpv_terminate_destroy.
mpv_handle* CreateAudioPlayer(std::initializer_list<PlayerOption> extraOptions = {});

}  // namespace platform::media
