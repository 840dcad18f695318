// Placing the caller library next to the program.
#pragma once

#include <cstdint>

#include "platform/text/text.h"

namespace engine {

// The caller library's file name, kept from the engine's own platform.
inline constexpr const char* CallerLibraryName = "APlayerCaller.dll";

// The packed caller library (magic, unpacked size, zlib stream), generated
// at build time from the built caller library.
extern const platform::text::ByteBuffer PackedCallerLibrary;

// Writes the unpacked caller library as APlayerCaller.dll into the program's
// directory when nothing of that name is there. Reports nothing; gives 0.
std::int32_t DeployCallerLibrary();

// Does the same for `directory` (GBK text, no trailing separator).
std::int32_t DeployCallerLibraryInto(const platform::text::Text& directory);

// Runs last in DeployCallerLibrary, on both paths; does nothing.
void DeployCallerLibraryHook();

}  // namespace engine
