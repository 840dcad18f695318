#include "engine/player_config.h"

#include "engine/caller_functions.h"
#include "platform/text/text_ops.h"

namespace engine {

namespace text = platform::text;

PlayerConfig::~PlayerConfig()
{
    OnDestroy();
}

void PlayerConfig::OnDestroy()
{
    engineHandle = 0;
}

std::unique_ptr<PlayerConfig> PlayerConfig::Clone() const
{
    auto copy = std::make_unique<PlayerConfig>();
    copy->engineHandle = engineHandle;
    return copy;
}

void PlayerConfig::SetHandle(std::int32_t handle)
{
    engineHandle = handle;
}

std::int32_t PlayerConfig::SetConfig(std::int32_t number, const Text& value)
{
    return CALLER_FUNCTION(APlayer_SetConfigA)(engineHandle, number, value.c_str());
}

Text PlayerConfig::GetConfig(std::int32_t number)
{
    const char* value = CALLER_FUNCTION(APlayer_GetConfigA)(engineHandle, number);
    return value != nullptr ? Text(value) : Text();
}

// --- The kinds of accessor, all through the two raw operations -----------

Text PlayerConfig::GetText(std::int32_t number)
{
    return GetConfig(number);
}

void PlayerConfig::SetText(std::int32_t number, const Text& value)
{
    SetConfig(number, value);
}

std::int32_t PlayerConfig::GetInt(std::int32_t number)
{
    return text::ToInt32Wrapped(text::ToNumber(GetConfig(number)));
}

void PlayerConfig::SetInt(std::int32_t number, std::int32_t value)
{
    SetConfig(number, text::ToText(static_cast<std::int64_t>(value)));
}

bool PlayerConfig::GetFlag(std::int32_t number)
{
    return GetConfig(number) == "1";
}

void PlayerConfig::SetFlag(std::int32_t number, std::int32_t value)
{
    SetConfig(number, value == 1 ? "1" : "0");
}

bool PlayerConfig::OptionalFlag(std::int32_t number, std::optional<std::int32_t> value)
{
    if (value) {
        SetFlag(number, *value);
    }
    return GetFlag(number);
}

// --- The accessors, in table order ---------------------------------------

Text PlayerConfig::GetConfig1() { return GetText(1); }
void PlayerConfig::SetConfig2(const Text& value) { SetText(2, value); }
Text PlayerConfig::GetConfig2() { return GetText(2); }
void PlayerConfig::SetConfig3(const Text& value) { SetText(3, value); }
Text PlayerConfig::GetConfig3() { return GetText(3); }
Text PlayerConfig::GetConfig4() { return GetText(4); }
std::int32_t PlayerConfig::GetConfig5AsInt() { return GetInt(5); }
void PlayerConfig::SetConfig6FromInt(std::int32_t value) { SetInt(6, value); }
std::int32_t PlayerConfig::GetConfig6AsInt() { return GetInt(6); }
std::int32_t PlayerConfig::GetConfig7AsInt() { return GetInt(7); }
void PlayerConfig::SetConfig8FromBool(std::int32_t value) { SetFlag(8, value); }
bool PlayerConfig::GetConfig8AsBool() { return GetFlag(8); }
void PlayerConfig::SetConfig9FromBool(std::int32_t value) { SetFlag(9, value); }

std::int32_t PlayerConfig::GetConfig10List(TextArray& items)
{
    // The appended separator keeps an empty last piece as an item.
    items = text::SplitText(GetConfig(10) + ";", Text(";"));
    return items.Count();
}

Text PlayerConfig::GetConfig11() { return GetText(11); }
void PlayerConfig::SetConfig11(const Text& value) { SetText(11, value); }
void PlayerConfig::SetConfig12FromBool(std::int32_t value) { SetFlag(12, value); }
bool PlayerConfig::GetConfig12AsBool() { return GetFlag(12); }
void PlayerConfig::SetConfig13FromInt(std::int32_t value) { SetInt(13, value); }
std::int32_t PlayerConfig::GetConfig13AsInt() { return GetInt(13); }
bool PlayerConfig::Config14Flag(std::optional<std::int32_t> value) { return OptionalFlag(14, value); }
bool PlayerConfig::Config15Flag(std::optional<std::int32_t> value) { return OptionalFlag(15, value); }
bool PlayerConfig::Config16Flag(std::optional<std::int32_t> value) { return OptionalFlag(16, value); }
bool PlayerConfig::Config17Flag(std::optional<std::int32_t> value) { return OptionalFlag(17, value); }
void PlayerConfig::SetConfig18FromInt(std::int32_t value) { SetInt(18, value); }
void PlayerConfig::SetConfig19(const Text& value) { SetText(19, value); }
void PlayerConfig::ClearConfig21() { SetText(21, Text()); }
Text PlayerConfig::GetConfig22() { return GetText(22); }
void PlayerConfig::SetConfig23(const Text& value) { SetText(23, value); }
Text PlayerConfig::GetConfig23() { return GetText(23); }
std::int32_t PlayerConfig::SetConfig24(const Text& value) { return SetConfig(24, value); }
std::int32_t PlayerConfig::SetConfig25(const Text& value) { return SetConfig(25, value); }
void PlayerConfig::EnableConfig26() { SetText(26, "1"); }
void PlayerConfig::DisableConfig26() { SetText(26, "0"); }
bool PlayerConfig::Config27Flag(std::optional<std::int32_t> value) { return OptionalFlag(27, value); }
bool PlayerConfig::Config28Flag(std::optional<std::int32_t> value) { return OptionalFlag(28, value); }
std::int32_t PlayerConfig::GetConfig29AsInt() { return GetInt(29); }
std::int32_t PlayerConfig::GetConfig30AsInt() { return GetInt(30); }
std::int32_t PlayerConfig::GetConfig31AsInt() { return GetInt(31); }
std::int32_t PlayerConfig::GetConfig32AsInt() { return GetInt(32); }

}  // namespace engine
