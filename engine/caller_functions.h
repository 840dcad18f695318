// The caller library's functions, each bound by name at its first call and
// kept for the run.
#pragma once

#include <algorithm>
#include <cstddef>

#include "engine/caller/aplayer_caller.h"
#include "engine/deployment.h"
#include "platform/sys/library_loader.h"

namespace engine {

// A function name usable as a template argument.
template <std::size_t N>
struct FunctionName {
    constexpr FunctionName(const char (&name)[N]) { std::copy_n(name, N, text); }
    char text[N];
};

// The function `Name` of the caller library, bound once; a missing library or
// function ends the program through the fatal error box.
template <FunctionName Name, typename Function>
Function* BoundCallerFunction()
{
    static Function* const function =
        reinterpret_cast<Function*>(platform::sys::BindLibraryFunction(CallerLibraryName, Name.text));
    return function;
}

}  // namespace engine

// The bound caller-library function `name`, for instance
// CALLER_FUNCTION(APlayer_GetState)(handle).
#define CALLER_FUNCTION(name) (::engine::BoundCallerFunction<#name, decltype(::name)>())
