// The player object's accessor for the engine's numbered configuration values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/text/text.h"

namespace engine {

using platform::text::Text;
using platform::text::TextArray;

// Reads and writes the engine's configuration values (texts numbered 1 to 32)
// through the caller library, with typed accessors: integers travel as plain
// decimal text, flags as "1" and "0", the list (number 10) as items separated
// by ";". Holds its own copy of the engine handle; makes no engine call of its
// own beyond the two raw operations.
class PlayerConfig {
public:
    PlayerConfig() = default;
    PlayerConfig(const PlayerConfig&) = delete;
    PlayerConfig& operator=(const PlayerConfig&) = delete;

    virtual ~PlayerConfig();
    virtual std::unique_ptr<PlayerConfig> Clone() const;
    virtual void SetHandle(std::int32_t handle);
    virtual std::int32_t SetConfig(std::int32_t number, const Text& value);
    virtual Text GetConfig(std::int32_t number);
    virtual Text GetConfig1();
    virtual void SetConfig2(const Text& value);
    virtual Text GetConfig2();
    virtual void SetConfig3(const Text& value);
    virtual Text GetConfig3();
    virtual Text GetConfig4();
    virtual std::int32_t GetConfig5AsInt();
    virtual void SetConfig6FromInt(std::int32_t value);
    virtual std::int32_t GetConfig6AsInt();
    virtual std::int32_t GetConfig7AsInt();
    virtual void SetConfig8FromBool(std::int32_t value);
    virtual bool GetConfig8AsBool();
    virtual void SetConfig9FromBool(std::int32_t value);
    virtual std::int32_t GetConfig10List(TextArray& items);
    virtual Text GetConfig11();
    virtual void SetConfig11(const Text& value);
    virtual void SetConfig12FromBool(std::int32_t value);
    virtual bool GetConfig12AsBool();
    virtual void SetConfig13FromInt(std::int32_t value);
    virtual std::int32_t GetConfig13AsInt();
    virtual bool Config14Flag(std::optional<std::int32_t> value = std::nullopt);
    virtual bool Config15Flag(std::optional<std::int32_t> value = std::nullopt);
    virtual bool Config16Flag(std::optional<std::int32_t> value = std::nullopt);
    virtual bool Config17Flag(std::optional<std::int32_t> value = std::nullopt);
    virtual void SetConfig18FromInt(std::int32_t value);
    virtual void SetConfig19(const Text& value);
    virtual void ClearConfig21();
    virtual Text GetConfig22();
    virtual void SetConfig23(const Text& value);
    virtual Text GetConfig23();
    virtual std::int32_t SetConfig24(const Text& value);
    virtual std::int32_t SetConfig25(const Text& value);
    virtual void EnableConfig26();
    virtual void DisableConfig26();
    virtual bool Config27Flag(std::optional<std::int32_t> value = std::nullopt);
    virtual bool Config28Flag(std::optional<std::int32_t> value = std::nullopt);
    virtual std::int32_t GetConfig29AsInt();
    virtual std::int32_t GetConfig30AsInt();
    virtual std::int32_t GetConfig31AsInt();
    virtual std::int32_t GetConfig32AsInt();

    // Destroy hook, run by the destructor: forgets the engine handle.
    void OnDestroy();

    // The engine handle this accessor passes to the engine.
    std::int32_t Handle() const { return engineHandle; }

private:
    Text GetText(std::int32_t number);
    void SetText(std::int32_t number, const Text& value);
    std::int32_t GetInt(std::int32_t number);
    void SetInt(std::int32_t number, std::int32_t value);
    bool GetFlag(std::int32_t number);
    void SetFlag(std::int32_t number, std::int32_t value);
    bool OptionalFlag(std::int32_t number, std::optional<std::int32_t> value);

    std::int32_t engineHandle = 0;
};

}  // namespace engine
