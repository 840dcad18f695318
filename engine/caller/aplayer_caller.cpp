#include "engine/caller/aplayer_caller.h"

#include <mpv/client.h>

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/media/audio_player.h"

namespace {

// Play states, as documented in the header.
enum PlayState : std::int32_t { Closed = 0, Opening = 1, Paused = 2, Playing = 5, Ended = 6 };

constexpr std::int32_t MediaLengthConfig = 5;
constexpr std::int32_t BufferedLengthConfig = 29;

enum class Media { None, Opening, Loaded };

// A seek is carried out after the call that asks for it has returned; until
// then libmpv still shows the state from before it (at the end, say).
enum class Seek {
    None,    // none on its way
    Asked,   // asked for, not yet taken in by libmpv
    Queued,  // taken in; done when playback restarts
};

struct MpvDestroyer {
    void operator()(mpv_handle* mpv) const { mpv_terminate_destroy(mpv); }
};
using MpvPointer = std::unique_ptr<mpv_handle, MpvDestroyer>;

// One engine instance: its player, its window and its kept texts.
struct Instance {
    MpvPointer mpv;
    QPointer<QWidget> window;
    std::intptr_t windowHandle = 0;
    Media media = Media::None;
    // libmpv numbers every file it is given (its playlist entry). Events name
    // the file they belong to, or come after the start of it.
    std::int64_t openedFile = 0;  // the file of the current opening
    std::int64_t eventFile = 0;   // the file the events being read belong to
    Seek seek = Seek::None;
    std::uint64_t lastSeek = 0;  // the reply number of the last seek asked for
    std::int32_t logo = 0;
    std::map<std::int32_t, std::string> config;
    std::string handedOut;  // the last text given out; valid until the next call

    ~Instance()
    {
        delete window.data();
    }

    const char* HandOut(std::string text)
    {
        handedOut = std::move(text);
        return handedOut.c_str();
    }
};

struct Registry {
    std::mutex lock;
    std::int32_t lastHandle = 0;
    std::map<std::int32_t, std::unique_ptr<Instance>> instances;
};

Registry& Instances()
{
    static Registry registry;
    return registry;
}

// --- libmpv helpers ------------------------------------------------------

double DoubleProperty(mpv_handle* mpv, const char* name)
{
    double value = 0;
    return mpv_get_property(mpv, name, MPV_FORMAT_DOUBLE, &value) >= 0 ? value : 0.0;
}

bool FlagProperty(mpv_handle* mpv, const char* name)
{
    int value = 0;
    return mpv_get_property(mpv, name, MPV_FORMAT_FLAG, &value) >= 0 && value != 0;
}

void SetFlagProperty(mpv_handle* mpv, const char* name, bool on)
{
    int value = on ? 1 : 0;
    mpv_set_property(mpv, name, MPV_FORMAT_FLAG, &value);
}

// The playlist entry that a "loadfile" command's result names; 0 for none.
std::int64_t FileNumber(const mpv_node& result)
{
    if (result.format != MPV_FORMAT_NODE_MAP) {
        return 0;
    }
    const mpv_node_list& map = *result.u.list;
    for (int i = 0; i < map.num; ++i) {
        if (std::string_view(map.keys[i]) == "playlist_entry_id" && map.values[i].format == MPV_FORMAT_INT64) {
            return map.values[i].u.int64;
        }
    }
    return 0;
}

std::int32_t Milliseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0) {
        return 0;
    }
    return static_cast<std::int32_t>(std::min<long long>(std::llround(seconds * 1000.0), INT32_MAX));
}

// Takes in what happened since the last call: the current file loaded or
// failed, a seek taken in or done. Events of files opened before the current
// one, and of seeks asked for before the last, change nothing.
void TakeEvents(Instance& instance)
{
    for (;;) {
        const mpv_event* event = mpv_wait_event(instance.mpv.get(), 0);
        switch (event->event_id) {
        case MPV_EVENT_NONE:
            return;
        case MPV_EVENT_START_FILE:
            instance.eventFile = static_cast<const mpv_event_start_file*>(event->data)->playlist_entry_id;
            break;
        case MPV_EVENT_FILE_LOADED:
            if (instance.media == Media::Opening && instance.eventFile == instance.openedFile) {
                instance.media = Media::Loaded;
            }
            break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event->data);
            if (end->playlist_entry_id != instance.openedFile) {
                break;
            }
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                instance.media = Media::None;
            } else if (end->reason == MPV_END_FILE_REASON_REDIRECT && end->playlist_insert_id > 0) {
                instance.openedFile = end->playlist_insert_id;  // a list: its first entry plays
            }
            break;
        }
        case MPV_EVENT_SET_PROPERTY_REPLY:
            if (instance.seek == Seek::Asked && event->reply_userdata == instance.lastSeek) {
                instance.seek = event->error < 0 ? Seek::None : Seek::Queued;
            }
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            if (instance.seek == Seek::Queued) {
                instance.seek = Seek::None;
            }
            break;
        default:
            break;
        }
    }
}

// A native child widget of the widget whose native handle is `parent`, made
// only on the window thread of a widget application.
QWidget* MakeChildWindow(std::intptr_t parent, int x, int y, int width, int height)
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr || parent == 0 || QThread::currentThread() != application->thread()) {
        return nullptr;
    }
    QWidget* parentWidget = QWidget::find(static_cast<WId>(parent));
    if (parentWidget == nullptr) {
        return nullptr;
    }
    auto* window = new QWidget(parentWidget);
    window->setAttribute(Qt::WA_NativeWindow);
    window->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
    window->show();
    return window;
}

// Runs `action` on the instance behind `handle` under the registry's lock,
// after taking in its events; gives `none` for 0 and unknown handles.
template <typename Result, typename Action>
Result WithInstance(std::int32_t handle, Result none, Action action)
{
    Registry& registry = Instances();
    std::lock_guard guard(registry.lock);
    const auto found = registry.instances.find(handle);
    if (handle <= 0 || found == registry.instances.end()) {
        return none;
    }
    Instance& instance = *found->second;
    TakeEvents(instance);
    return action(instance);
}

template <typename Action>
void WithInstance(std::int32_t handle, Action action)
{
    WithInstance(handle, 0, [&](Instance& instance) {
        action(instance);
        return 0;
    });
}

std::int32_t StateOf(Instance& instance)
{
    switch (instance.media) {
    case Media::None:
        return Closed;
    case Media::Opening:
        return Opening;
    case Media::Loaded:
        break;
    }
    // A seek on its way leaves the end: the state is the one it leads to.
    if (instance.seek == Seek::None && FlagProperty(instance.mpv.get(), "eof-reached")) {
        return Ended;
    }
    return FlagProperty(instance.mpv.get(), "pause") ? Paused : Playing;
}

std::int32_t PropertyMilliseconds(Instance& instance, const char* name)
{
    return instance.media == Media::Loaded ? Milliseconds(DoubleProperty(instance.mpv.get(), name)) : 0;
}

std::string ConfigText(Instance& instance, std::int32_t number)
{
    if (number == MediaLengthConfig) {
        return std::to_string(PropertyMilliseconds(instance, "duration"));
    }
    if (number == BufferedLengthConfig) {
        return std::to_string(PropertyMilliseconds(instance, "demuxer-cache-time"));
    }
    const auto found = instance.config.find(number);
    return found != instance.config.end() ? found->second : std::string();
}

}  // namespace

std::int32_t APlayer_Create(std::intptr_t parent, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                            std::int32_t, std::int32_t, std::int32_t)
{
    auto instance = std::make_unique<Instance>();
    // Left at the end, libmpv keeps the pause as it was: a seek from there
    // plays on, unless playing was paused before.
    instance->mpv = MpvPointer(platform::media::CreateAudioPlayer({{"keep-open-pause", "no"}}));
    if (!instance->mpv) {
        return 0;
    }
    instance->window = MakeChildWindow(parent, x, y, width, height);
    instance->windowHandle = instance->window ? static_cast<std::intptr_t>(instance->window->winId()) : 0;
    Registry& registry = Instances();
    std::lock_guard guard(registry.lock);
    if (registry.lastHandle == INT32_MAX) {
        return 0;
    }
    const std::int32_t handle = ++registry.lastHandle;
    registry.instances.emplace(handle, std::move(instance));
    return handle;
}

std::intptr_t APlayer_GetWindow(std::int32_t handle)
{
    return WithInstance(handle, std::intptr_t{0}, [](Instance& instance) {
        return instance.window ? instance.windowHandle : std::intptr_t{0};
    });
}

std::int32_t APlayer_OpenA(std::int32_t handle, const char* address)
{
    return WithInstance(handle, 0, [address](Instance& instance) {
        if (address == nullptr || !platform::media::IsWebAddress(address)) {
            return 0;
        }
        const std::string target = platform::media::WithLowerCaseScheme(address);
        const char* command[] = {"loadfile", target.c_str(), "replace", nullptr};
        SetFlagProperty(instance.mpv.get(), "pause", false);
        mpv_node result{};
        if (mpv_command_ret(instance.mpv.get(), command, &result) < 0) {
            return 0;
        }
        instance.openedFile = FileNumber(result);
        mpv_free_node_contents(&result);
        instance.media = Media::Opening;
        instance.seek = Seek::None;
        return 1;
    });
}

void APlayer_Close(std::int32_t handle)
{
    WithInstance(handle, [](Instance& instance) {
        const char* command[] = {"stop", nullptr};
        mpv_command(instance.mpv.get(), command);
        instance.media = Media::None;
        instance.openedFile = 0;
        instance.seek = Seek::None;
    });
}

void APlayer_Play(std::int32_t handle)
{
    WithInstance(handle, [](Instance& instance) { SetFlagProperty(instance.mpv.get(), "pause", false); });
}

void APlayer_Pause(std::int32_t handle)
{
    WithInstance(handle, [](Instance& instance) { SetFlagProperty(instance.mpv.get(), "pause", true); });
}

const char* APlayer_GetVersion(std::int32_t handle)
{
    return WithInstance(handle, static_cast<const char*>(nullptr), [](Instance& instance) {
        const unsigned long api = mpv_client_api_version();
        return instance.HandOut("Lyrafen engine 1.0 (libmpv " + std::to_string(api >> 16) + "." +
                                std::to_string(api & 0xFFFF) + ")");
    });
}

std::int32_t APlayer_SetCustomLogo(std::int32_t handle, std::int32_t bitmap)
{
    return WithInstance(handle, 0, [bitmap](Instance& instance) {
        instance.logo = bitmap;
        return 1;
    });
}

std::int32_t APlayer_GetState(std::int32_t handle)
{
    return WithInstance(handle, 0, StateOf);
}

std::int32_t APlayer_GetDuration(std::int32_t handle)
{
    return WithInstance(handle, 0, [](Instance& instance) { return PropertyMilliseconds(instance, "duration"); });
}

std::int32_t APlayer_GetPosition(std::int32_t handle)
{
    return WithInstance(handle, 0, [](Instance& instance) { return PropertyMilliseconds(instance, "time-pos"); });
}

void APlayer_SetPosition(std::int32_t handle, std::int32_t position)
{
    WithInstance(handle, [position](Instance& instance) {
        double seconds = std::max(position, 0) / 1000.0;
        // libmpv refuses seeks in a file that cannot seek, without a word.
        const bool seeks = instance.media == Media::Loaded && FlagProperty(instance.mpv.get(), "seekable");
        const std::uint64_t reply = ++instance.lastSeek;
        const bool asked = mpv_set_property_async(instance.mpv.get(), reply, "time-pos", MPV_FORMAT_DOUBLE, &seconds) >= 0;
        instance.seek = seeks && asked ? Seek::Asked : Seek::None;
    });
}

std::int32_t APlayer_GetVideoWidth(std::int32_t handle)
{
    return WithInstance(handle, 0, [](Instance&) { return 0; });
}

std::int32_t APlayer_GetVideoHeight(std::int32_t handle)
{
    return WithInstance(handle, 0, [](Instance&) { return 0; });
}

std::int32_t APlayer_GetVolume(std::int32_t handle)
{
    return WithInstance(handle, 0, [](Instance& instance) {
        return static_cast<std::int32_t>(std::lround(DoubleProperty(instance.mpv.get(), "volume")));
    });
}

void APlayer_SetVolume(std::int32_t handle, std::int32_t volume)
{
    WithInstance(handle, [volume](Instance& instance) {
        double value = std::clamp(volume, 0, 100);
        mpv_set_property(instance.mpv.get(), "volume", MPV_FORMAT_DOUBLE, &value);
    });
}

std::int32_t APlayer_IsSeeking(std::int32_t handle)
{
    return WithInstance(handle, 0, [](Instance& instance) {
        return instance.media == Media::Loaded && FlagProperty(instance.mpv.get(), "seeking") ? 1 : 0;
    });
}

std::int32_t APlayer_GetBufferProgress(std::int32_t handle)
{
    return WithInstance(handle, 0, [](Instance& instance) {
        if (instance.media != Media::Loaded) {
            return 0;
        }
        std::int64_t percent = 100;
        mpv_get_property(instance.mpv.get(), "cache-buffering-state", MPV_FORMAT_INT64, &percent);
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(percent, 0, 100));
    });
}

const char* APlayer_GetConfigA(std::int32_t handle, std::int32_t number)
{
    return WithInstance(handle, static_cast<const char*>(nullptr),
                        [number](Instance& instance) { return instance.HandOut(ConfigText(instance, number)); });
}

std::int32_t APlayer_SetConfigA(std::int32_t handle, std::int32_t number, const char* value)
{
    return WithInstance(handle, 0, [number, value](Instance& instance) {
        if (number == MediaLengthConfig || number == BufferedLengthConfig) {
            return 0;
        }
        instance.config[number] = value != nullptr ? value : "";
        return 1;
    });
}

void APlayer_Destroy(std::int32_t handle)
{
    std::unique_ptr<Instance> instance;
    {
        Registry& registry = Instances();
        std::lock_guard guard(registry.lock);
        const auto found = registry.instances.find(handle);
        if (found == registry.instances.end()) {
            return;
        }
        instance = std::move(found->second);
        registry.instances.erase(found);
    }
}
