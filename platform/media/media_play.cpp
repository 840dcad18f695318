#include "platform/media/media_play.h"

#include <mpv/client.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "platform/media/audio_player.h"
#include "platform/text/text_ops.h"

namespace platform::media {
namespace {

// How long an open may take before it is given up: the network time-out
// handed to libmpv, and a little more for the whole open.
constexpr const char* NetworkTimeoutSeconds = "20";
constexpr auto OpenTimeout = std::chrono::seconds(30);

}  // namespace

Text DeviceTypeFor(const Text& address)
{
    struct Entry {
        std::string_view extension;
        const char* type;
    };
    static constexpr std::array<Entry, 5> DeviceTypes{{
        {"wav", "waveaudio"},
        {"mid", "sequencer"},
        {"rmi", "sequencer"},
        {"avi", "avivideo"},
        {"cda", "cdaudio"},
    }};
    const auto dot = address.rfind('.');
    Text extension = dot == Text::npos ? address.substr(0, 3) : address.substr(dot + 1, 3);
    extension = text::ToLowerCase(extension);
    for (const auto& entry : DeviceTypes) {
        if (entry.extension == extension) {
            return entry.type;
        }
    }
    return "MPEGvideo";
}

Text NewDeviceAlias()
{
    static std::mutex lock;
    static std::mt19937_64 generator{std::random_device{}()};
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    {
        std::lock_guard guard(lock);
        high = generator();
        low = generator();
    }
    // A version 4 GUID: the version in the third group, the variant in the fourth.
    high = (high & ~0xF000ULL) | 0x4000ULL;
    low = (low & ~(0xC0ULL << 56)) | (0x80ULL << 56);
    char text[33];
    std::snprintf(text, sizeof text, "%016llX%016llX", static_cast<unsigned long long>(high),
                  static_cast<unsigned long long>(low));
    return text;
}

MediaPlay::MediaPlay() : alias_(NewDeviceAlias()) {}

MediaPlay::~MediaPlay()
{
    if (player_ != nullptr) {
        mpv_terminate_destroy(player_);
    }
}

bool MediaPlay::Open(const Text& address)
{
    Close();
    address_ = address;
    deviceType_ = DeviceTypeFor(address);
    if (!IsWebAddress(address) || !EnsurePlayer()) {
        return false;
    }
    open_ = Load(address);
    return open_;
}

bool MediaPlay::Play(std::int32_t position)
{
    pausedFlag_ = false;
    if (!open_ || position < -1) {
        return false;
    }
    if (position != -1 && !SeekTo(position)) {
        return false;
    }
    return SetPause(false);
}

bool MediaPlay::PauseResume()
{
    const bool succeeded = open_ && SetPause(!pausedFlag_);
    pausedFlag_ = !pausedFlag_;
    return succeeded;
}

bool MediaPlay::Stop()
{
    if (!open_ || !SetPause(true)) {
        return false;
    }
    SeekTo(0);
    return true;
}

bool MediaPlay::IsPlaying() const
{
    return open_ && !FlagProperty("pause") && !FlagProperty("eof-reached") &&
           !FlagProperty("idle-active");
}

std::int32_t MediaPlay::Position() const
{
    double seconds = 0;
    if (!open_ || mpv_get_property(player_, "time-pos", MPV_FORMAT_DOUBLE, &seconds) < 0 ||
        !(seconds > 0)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::min(seconds * 1000.0, 2147483647.0));
}

bool MediaPlay::EnsurePlayer()
{
    if (player_ != nullptr) {
        return true;
    }
    mpv_handle* player = CreateAudioPlayer({{"pause", "yes"}, {"network-timeout", NetworkTimeoutSeconds}});
    if (player == nullptr) {
        return false;
    }
    player_ = player;
    return true;
}

void MediaPlay::Close()
{
    open_ = false;
    if (player_ != nullptr) {
        const char* stop[] = {"stop", nullptr};
        mpv_command(player_, stop);
    }
}

bool MediaPlay::Load(const Text& address)
{
    DrainEvents();
    SetPause(true);
    const std::string target = WithLowerCaseScheme(address);
    const char* load[] = {"loadfile", target.c_str(), "replace", nullptr};
    if (mpv_command(player_, load) < 0) {
        return false;
    }
    // The file has been opened when it reports loaded; it has failed when
    // its entry ends (a playlist that redirects to other entries goes on).
    std::int64_t entry = -1;
    const auto deadline = std::chrono::steady_clock::now() + OpenTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const mpv_event* event = mpv_wait_event(player_, 0.5);
        if (event->event_id == MPV_EVENT_START_FILE) {
            entry = static_cast<const mpv_event_start_file*>(event->data)->playlist_entry_id;
        } else if (event->event_id == MPV_EVENT_FILE_LOADED && entry >= 0) {
            return true;
        } else if (event->event_id == MPV_EVENT_END_FILE) {
            const auto* end = static_cast<const mpv_event_end_file*>(event->data);
            if (end->playlist_entry_id == entry && end->reason != MPV_END_FILE_REASON_REDIRECT) {
                return false;
            }
        } else if (event->event_id == MPV_EVENT_SHUTDOWN) {
            return false;
        }
    }
    Close();
    return false;
}

bool MediaPlay::SetPause(bool pause)
{
    int flag = pause ? 1 : 0;
    return mpv_set_property(player_, "pause", MPV_FORMAT_FLAG, &flag) >= 0;
}

bool MediaPlay::SeekTo(std::int32_t position)
{
    double seconds = position / 1000.0;
    return mpv_set_property(player_, "time-pos", MPV_FORMAT_DOUBLE, &seconds) >= 0;
}

bool MediaPlay::FlagProperty(const char* name) const
{
    int flag = 0;
    return mpv_get_property(player_, name, MPV_FORMAT_FLAG, &flag) >= 0 && flag != 0;
}

void MediaPlay::DrainEvents()
{
    while (mpv_wait_event(player_, 0)->event_id != MPV_EVENT_NONE) {
    }
}

}  // namespace platform::media
