// Test access to the recording caller library: points the library loader at
// its folder and reaches its FakeCaller_ controls.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/sys/library_loader.h"

namespace engine::testing {

class FakeCaller {
public:
    FakeCaller()
    {
        platform::sys::SetLibraryDirectory(FAKE_CALLER_DIRECTORY);
        library_ = ::dlopen(FAKE_CALLER_DIRECTORY "/APlayerCaller.dll", RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) {
            ADD_FAILURE() << "cannot load the recording caller library: " << ::dlerror();
            return;
        }
        TakeLog();
        SetCreateResult(1);
        SetWindow(0);
        SetResult(0);
        SetVersion(nullptr);
    }
    ~FakeCaller()
    {
        if (library_ != nullptr) {
            ::dlclose(library_);
        }
    }
    FakeCaller(const FakeCaller&) = delete;
    FakeCaller& operator=(const FakeCaller&) = delete;

    // The calls since the last TakeLog, one line each: "APlayer_GetState(3)".
    std::string TakeLog() { return Control<const char* (*)()>("FakeCaller_TakeLog")(); }
    void SetCreateResult(std::int32_t handle) { Control<void (*)(std::int32_t)>("FakeCaller_SetCreateResult")(handle); }
    void SetWindow(std::intptr_t window) { Control<void (*)(std::intptr_t)>("FakeCaller_SetWindow")(window); }
    // The result of every integer engine function.
    void SetResult(std::int32_t result) { Control<void (*)(std::int32_t)>("FakeCaller_SetResult")(result); }
    // The text of configuration `number`; nullptr makes the engine give none.
    void SetConfigText(std::int32_t number, const char* text)
    {
        Control<void (*)(std::int32_t, const char*)>("FakeCaller_SetConfigText")(number, text);
    }
    void SetVersion(const char* text) { Control<void (*)(const char*)>("FakeCaller_SetVersion")(text); }

private:
    template <typename Function>
    Function Control(const char* name)
    {
        return reinterpret_cast<Function>(::dlsym(library_, name));
    }

    void* library_ = nullptr;
};

}  // namespace engine::testing
