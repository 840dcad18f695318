#include "platform/media/audio_player.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>

#include "platform/text/text_ops.h"

namespace platform::media {
namespace {

constexpr const char* AudioOutputVariable = "LYRAFEN_AUDIO_OUTPUT";
constexpr const char* DefaultAudioOutput = "pulse,alsa,null";
constexpr const char* CertificateAuthoritiesVariable = "LYRAFEN_CA_FILE";

// The value of the environment variable `name`; null when unset or empty.
const char* Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

const char* AudioOutput()
{
    const char* output = Setting(AudioOutputVariable);
    return output != nullptr ? output : DefaultAudioOutput;
}

}  // namespace

bool IsWebAddress(std::string_view address)
{
    const text::Text scheme = text::ToLowerCase(text::Text(address.substr(0, std::min<std::size_t>(address.size(), 8))));
    const auto opens = [&](std::string_view prefix) {
        return address.size() > prefix.size() && scheme.starts_with(prefix);
    };
    return opens("http://") || opens("https://");
}

std::string WithLowerCaseScheme(std::string_view address)
{
    const std::size_t schemeEnd = std::min(address.find(':'), address.size());
    return text::ToLowerCase(text::Text(address.substr(0, schemeEnd))) + std::string(address.substr(schemeEnd));
}

mpv_handle* CreateAudioPlayer(std::initializer_list<PlayerOption> extraOptions)
{
    // libmpv refuses to start under a locale that writes numbers differently.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* player = mpv_create();
    if (player == nullptr) {
        return nullptr;
    }
    const PlayerOption options[] = {
        {"config", "no"},         {"load-scripts", "no"},           {"ytdl", "no"},
        {"vid", "no"},            {"audio-display", "no"},          {"terminal", "no"},
        {"input-default-bindings", "no"}, {"input-vo-keyboard", "no"}, {"osc", "no"},
        {"load-unsafe-playlists", "no"},  {"idle", "yes"},          {"keep-open", "yes"},
        {"audio-client-name", "Lyrafen"}, {"ao", AudioOutput()},
        // An https server must show a certificate for its host name from an
        // authority the system trusts, as it must for a song being saved.
        {"tls-verify", "yes"},
    };
    for (const auto& [name, value] : options) {
        mpv_set_option_string(player, name, value);
    }
    if (const char* authorities = Setting(CertificateAuthoritiesVariable); authorities != nullptr) {
        mpv_set_option_string(player, "tls-ca-file", authorities);
    }
    for (const auto& [name, value] : extraOptions) {
        mpv_set_option_string(player, name, value);
    }
    if (mpv_initialize(player) < 0) {
        mpv_terminate_destroy(player);
        return nullptr;
    }
    return player;
}

}  // namespace platform::media
