#include "engine/player_object.h"

#include <cmath>

#include "engine/caller_functions.h"
#include "platform/sys/runtime_services.h"
#include "platform/text/text_ops.h"
#include "platform/ui/native_window.h"

namespace engine {

namespace text = platform::text;

namespace {

Text CopyEngineText(const char* value)
{
    return value != nullptr ? Text(value) : Text();
}

}  // namespace

PlayerObject::PlayerObject() : config(std::make_unique<PlayerConfig>()) {}

PlayerObject::~PlayerObject()
{
    OnDestroy();
}

void PlayerObject::OnDestroy()
{
    Destroy();
}

std::unique_ptr<PlayerObject> PlayerObject::Clone() const
{
    auto copy = std::make_unique<PlayerObject>();
    copy->engineHandle = engineHandle;
    copy->engineWindow = engineWindow;
    copy->left = left;
    copy->top = top;
    copy->width = width;
    copy->height = height;
    copy->config = config->Clone();
    return copy;
}

std::int32_t PlayerObject::Create(std::intptr_t parent, OptionalInt x, OptionalInt y, OptionalInt width,
                                  OptionalInt height, OptionalInt extra1, OptionalInt extra2, OptionalInt extra3,
                                  OptionalInt extra4, OptionalInt extra5, OptionalInt extra6, OptionalInt extra7,
                                  OptionalInt extra8)
{
    engineHandle = CALLER_FUNCTION(APlayer_Create)(
        parent, x.value_or(0), y.value_or(0), width.value_or(0), height.value_or(0), extra1.value_or(0),
        extra2.value_or(0), extra3.value_or(0), extra4.value_or(0), extra5.value_or(0), extra6.value_or(0),
        extra7.value_or(0), extra8.value_or(0));
    if (engineHandle > 0) {
        engineWindow = CALLER_FUNCTION(APlayer_GetWindow)(engineHandle);
        left = x.value_or(0);
        top = y.value_or(0);
        this->width = width.value_or(0);
        this->height = height.value_or(0);
        config->SetHandle(engineHandle);
    }
    return engineHandle;
}

std::int32_t PlayerObject::Open(const Text& address)
{
    return CALLER_FUNCTION(APlayer_OpenA)(engineHandle, address.c_str());
}

void PlayerObject::Close() { CALLER_FUNCTION(APlayer_Close)(engineHandle); }
void PlayerObject::Play() { CALLER_FUNCTION(APlayer_Play)(engineHandle); }
void PlayerObject::Pause() { CALLER_FUNCTION(APlayer_Pause)(engineHandle); }

Text PlayerObject::GetVersion()
{
    return CopyEngineText(CALLER_FUNCTION(APlayer_GetVersion)(engineHandle));
}

std::int32_t PlayerObject::SetCustomLogo(const ByteBuffer& picture)
{
    return CALLER_FUNCTION(APlayer_SetCustomLogo)(engineHandle, BitmapFromPictureBytes(picture));
}

std::int32_t PlayerObject::GetState() { return CALLER_FUNCTION(APlayer_GetState)(engineHandle); }
std::int32_t PlayerObject::GetDuration() { return CALLER_FUNCTION(APlayer_GetDuration)(engineHandle); }
Text PlayerObject::GetDurationText() { return FormatTime(GetDuration()); }
std::int32_t PlayerObject::GetPosition() { return CALLER_FUNCTION(APlayer_GetPosition)(engineHandle); }
Text PlayerObject::GetPositionText() { return FormatTime(GetPosition()); }
void PlayerObject::SetPosition(std::int32_t position) { CALLER_FUNCTION(APlayer_SetPosition)(engineHandle, position); }
std::int32_t PlayerObject::GetVideoWidth() { return CALLER_FUNCTION(APlayer_GetVideoWidth)(engineHandle); }
std::int32_t PlayerObject::GetVideoHeight() { return CALLER_FUNCTION(APlayer_GetVideoHeight)(engineHandle); }
std::int32_t PlayerObject::GetVolume() { return CALLER_FUNCTION(APlayer_GetVolume)(engineHandle); }
void PlayerObject::SetVolume(std::int32_t volume) { CALLER_FUNCTION(APlayer_SetVolume)(engineHandle, volume); }
std::int32_t PlayerObject::IsSeeking() { return CALLER_FUNCTION(APlayer_IsSeeking)(engineHandle); }
std::int32_t PlayerObject::GetBufferProgress() { return CALLER_FUNCTION(APlayer_GetBufferProgress)(engineHandle); }

Text PlayerObject::GetConfig(std::int32_t number)
{
    return CopyEngineText(CALLER_FUNCTION(APlayer_GetConfigA)(engineHandle, number));
}

std::int32_t PlayerObject::SetConfig(std::int32_t number, const Text& value)
{
    return CALLER_FUNCTION(APlayer_SetConfigA)(engineHandle, number, value.c_str());
}

std::int32_t PlayerObject::GetHandle() { return engineHandle; }
std::intptr_t PlayerObject::GetWindow() { return engineWindow; }

void PlayerObject::Move(OptionalInt x, OptionalInt y, OptionalInt width, OptionalInt height)
{
    left = x.value_or(left);
    top = y.value_or(top);
    this->width = width.value_or(this->width);
    this->height = height.value_or(this->height);
    platform::ui::MoveWindow(engineWindow, left, top, this->width, this->height, true);
}

std::int32_t& PlayerObject::StorePlacement(std::int32_t& field, OptionalInt value)
{
    if (value) {
        field = *value;
        Move();
    }
    return field;
}

std::int32_t PlayerObject::Left(OptionalInt value) { return StorePlacement(left, value); }
std::int32_t PlayerObject::Top(OptionalInt value) { return StorePlacement(top, value); }
std::int32_t PlayerObject::Width(OptionalInt value) { return StorePlacement(width, value); }
std::int32_t PlayerObject::Height(OptionalInt value) { return StorePlacement(height, value); }

void PlayerObject::Destroy()
{
    CALLER_FUNCTION(APlayer_Destroy)(engineHandle);
    engineHandle = 0;
    engineWindow = 0;
    left = 0;
    top = 0;
    width = 0;
    height = 0;
}

std::int32_t PlayerObject::GetConfigPercent()
{
    // The quotient comes first, so its rounding shows (97 of 97 gives 99).
    const double quotient = 100.0 / config->GetConfig5AsInt();
    return text::ToInt32Wrapped(quotient * config->GetConfig29AsInt());
}

void PlayerObject::SetConfig2(const Text& value) { config->SetConfig2(value); }
void PlayerObject::SetConfig3(const Text& value) { config->SetConfig3(value); }

Text FormatTime(std::int32_t milliseconds)
{
    const double seconds = std::trunc(milliseconds / 1000.0);
    const double hours = std::trunc(seconds / 3600.0);
    const double minutes = std::trunc((seconds - hours * 3600) / 60.0);
    const double rest = seconds - minutes * 60 - hours * 3600;
    const auto part = [](double value) { return text::ToText(static_cast<std::int64_t>(value)); };
    return part(hours) + ":" + part(minutes) + ":" + part(rest);
}

std::int32_t BitmapFromPictureBytes(const ByteBuffer& picture)
{
    const auto address = picture.empty() ? std::intptr_t{0} : reinterpret_cast<std::intptr_t>(picture.data());
    return platform::sys::InvokeRuntimeFunction(platform::sys::PictureToBitmapService, address,
                                                static_cast<std::intptr_t>(picture.size()));
}

}  // namespace engine
