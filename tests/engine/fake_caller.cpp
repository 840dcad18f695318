// A recording stand-in for the caller library, built as APlayerCaller.dll in
// a folder of its own. Every engine function appends one line to a log; the
// FakeCaller_ functions let a test set results and take the log.
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "engine/caller/aplayer_caller.h"

namespace {

struct FakeState {
    std::ostringstream log;
    std::string takenLog;
    std::int32_t createResult = 1;
    std::intptr_t window = 0;
    std::int32_t result = 0;
    std::map<std::int32_t, std::optional<std::string>> configTexts;
    std::optional<std::string> version;
};

FakeState& State()
{
    static FakeState state;
    return state;
}

template <typename... Values>
void Record(const char* function, const Values&... values)
{
    std::ostringstream& log = State().log;
    log << function << '(';
    const char* separator = "";
    ((log << separator << values, separator = ","), ...);
    log << ")\n";
}

const char* TextOrNull(const std::optional<std::string>& text)
{
    return text ? text->c_str() : nullptr;
}

std::string Quoted(const char* text)
{
    return text != nullptr ? "\"" + std::string(text) + "\"" : "null";
}

}  // namespace

// --- Test controls -------------------------------------------------------

APLAYER_EXPORT const char* FakeCaller_TakeLog()
{
    FakeState& state = State();
    state.takenLog = state.log.str();
    state.log.str("");
    return state.takenLog.c_str();
}

APLAYER_EXPORT void FakeCaller_SetCreateResult(std::int32_t handle) { State().createResult = handle; }
APLAYER_EXPORT void FakeCaller_SetWindow(std::intptr_t window) { State().window = window; }
APLAYER_EXPORT void FakeCaller_SetResult(std::int32_t result) { State().result = result; }

// The text that APlayer_GetConfigA gives for `number`; nullptr: no text.
APLAYER_EXPORT void FakeCaller_SetConfigText(std::int32_t number, const char* text)
{
    State().configTexts[number] = text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

APLAYER_EXPORT void FakeCaller_SetVersion(const char* text)
{
    State().version = text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

// --- The engine interface ------------------------------------------------

std::int32_t APlayer_Create(std::intptr_t parent, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, std::int32_t e1, std::int32_t e2, std::int32_t e3, std::int32_t e4,
                            std::int32_t e5, std::int32_t e6, std::int32_t e7, std::int32_t e8)
{
    Record("APlayer_Create", parent, x, y, width, height, e1, e2, e3, e4, e5, e6, e7, e8);
    return State().createResult;
}

std::intptr_t APlayer_GetWindow(std::int32_t handle)
{
    Record("APlayer_GetWindow", handle);
    return State().window;
}

std::int32_t APlayer_OpenA(std::int32_t handle, const char* address)
{
    Record("APlayer_OpenA", handle, Quoted(address));
    return State().result;
}

void APlayer_Close(std::int32_t handle) { Record("APlayer_Close", handle); }
void APlayer_Play(std::int32_t handle) { Record("APlayer_Play", handle); }
void APlayer_Pause(std::int32_t handle) { Record("APlayer_Pause", handle); }

const char* APlayer_GetVersion(std::int32_t handle)
{
    Record("APlayer_GetVersion", handle);
    return TextOrNull(State().version);
}

std::int32_t APlayer_SetCustomLogo(std::int32_t handle, std::int32_t bitmap)
{
    Record("APlayer_SetCustomLogo", handle, bitmap);
    return State().result;
}

#define FAKE_INT_GETTER(name)                 \
    std::int32_t name(std::int32_t handle)    \
    {                                         \
        Record(#name, handle);                \
        return State().result;                \
    }

FAKE_INT_GETTER(APlayer_GetState)
FAKE_INT_GETTER(APlayer_GetDuration)
FAKE_INT_GETTER(APlayer_GetPosition)
FAKE_INT_GETTER(APlayer_GetVideoWidth)
FAKE_INT_GETTER(APlayer_GetVideoHeight)
FAKE_INT_GETTER(APlayer_GetVolume)
FAKE_INT_GETTER(APlayer_IsSeeking)
FAKE_INT_GETTER(APlayer_GetBufferProgress)

void APlayer_SetPosition(std::int32_t handle, std::int32_t position) { Record("APlayer_SetPosition", handle, position); }
void APlayer_SetVolume(std::int32_t handle, std::int32_t volume) { Record("APlayer_SetVolume", handle, volume); }

const char* APlayer_GetConfigA(std::int32_t handle, std::int32_t number)
{
    Record("APlayer_GetConfigA", handle, number);
    const auto found = State().configTexts.find(number);
    return found != State().configTexts.end() ? TextOrNull(found->second) : nullptr;
}

std::int32_t APlayer_SetConfigA(std::int32_t handle, std::int32_t number, const char* value)
{
    Record("APlayer_SetConfigA", handle, number, Quoted(value));
    return State().result;
}

void APlayer_Destroy(std::int32_t handle) { Record("APlayer_Destroy", handle); }
