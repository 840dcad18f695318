// The player's hold on one instance of the playback engine.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/player_config.h"
#include "platform/text/text.h"

namespace engine {

using platform::text::ByteBuffer;

using OptionalInt = std::optional<std::int32_t>;

// Turns each operation into one call of the caller library APlayerCaller.dll
// (bound by name at its first call); keeps the engine handle, the engine's
// child window, its last placement and the configuration accessor. No
// operation checks the handle: the engine ignores 0 and unknown handles.
class PlayerObject {
public:
    // Every field 0; a new accessor with handle 0. No engine call.
    PlayerObject();
    PlayerObject(const PlayerObject&) = delete;
    PlayerObject& operator=(const PlayerObject&) = delete;

    // Runs OnDestroy (destroying the engine instance), then the accessor.
    virtual ~PlayerObject();
    // A new object with the same handle, window and placement and a copy of
    // the accessor; both then refer to the same engine instance.
    virtual std::unique_ptr<PlayerObject> Clone() const;
    // Creates the engine inside `parent` (a native window handle); stores the
    // window, placement and handle when the engine gives a handle above 0.
    virtual std::int32_t Create(std::intptr_t parent, OptionalInt x = {}, OptionalInt y = {},
                                OptionalInt width = {}, OptionalInt height = {}, OptionalInt extra1 = {},
                                OptionalInt extra2 = {}, OptionalInt extra3 = {}, OptionalInt extra4 = {},
                                OptionalInt extra5 = {}, OptionalInt extra6 = {}, OptionalInt extra7 = {},
                                OptionalInt extra8 = {});
    virtual std::int32_t Open(const Text& address);
    virtual void Close();
    virtual void Play();
    virtual void Pause();
    virtual Text GetVersion();
    virtual std::int32_t SetCustomLogo(const ByteBuffer& picture);
    virtual std::int32_t GetState();
    virtual std::int32_t GetDuration();
    virtual Text GetDurationText();
    virtual std::int32_t GetPosition();
    virtual Text GetPositionText();
    virtual void SetPosition(std::int32_t position);
    virtual std::int32_t GetVideoWidth();
    virtual std::int32_t GetVideoHeight();
    virtual std::int32_t GetVolume();
    virtual void SetVolume(std::int32_t volume);
    virtual std::int32_t IsSeeking();
    virtual std::int32_t GetBufferProgress();
    virtual Text GetConfig(std::int32_t number);
    virtual std::int32_t SetConfig(std::int32_t number, const Text& value);
    virtual std::int32_t GetHandle();
    virtual std::intptr_t GetWindow();
    // Stores each given value in its field and moves the window to the stored
    // placement, also when nothing was given.
    virtual void Move(OptionalInt x = {}, OptionalInt y = {}, OptionalInt width = {}, OptionalInt height = {});
    virtual std::int32_t Left(OptionalInt value = {});
    virtual std::int32_t Top(OptionalInt value = {});
    virtual std::int32_t Width(OptionalInt value = {});
    virtual std::int32_t Height(OptionalInt value = {});
    // Destroys the engine instance and clears the six fields; the accessor
    // keeps its copy of the handle.
    virtual void Destroy();
    // The configuration value 29 as a percentage of value 5 (100 / c5 * c29).
    virtual std::int32_t GetConfigPercent();
    virtual void SetConfig2(const Text& value);
    virtual void SetConfig3(const Text& value);

    // Destroy hook, run by the destructor.
    void OnDestroy();

    // The configuration accessor this object owns.
    PlayerConfig& Config() { return *config; }

private:
    std::int32_t& StorePlacement(std::int32_t& field, OptionalInt value);

    std::int32_t engineHandle = 0;
    std::intptr_t engineWindow = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::unique_ptr<PlayerConfig> config;
};

// Milliseconds as hours:minutes:seconds, unpadded ("1:2:5"); negative parts
// keep their sign ("0:-1:-1").
Text FormatTime(std::int32_t milliseconds);

// Decodes picture bytes into a bitmap through runtime service 1003; 0 when
// they are no picture.
std::int32_t BitmapFromPictureBytes(const ByteBuffer& picture);

}  // namespace engine
