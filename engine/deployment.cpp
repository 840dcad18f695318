#include "engine/deployment.h"

#include "platform/sys/decompress.h"
#include "platform/sys/files.h"
#include "platform/sys/safe_file.h"

namespace engine {

namespace sys = platform::sys;

std::int32_t DeployCallerLibrary()
{
    return DeployCallerLibraryInto(sys::RunDirectory());
}

std::int32_t DeployCallerLibraryInto(const platform::text::Text& directory)
{
    const platform::text::Text target = directory + "/" + CallerLibraryName;
    if (!sys::FileExists(target)) {
        // Written whole or not at all: another program starting from the same
        // folder at the same moment never loads a half-written library.
        sys::WriteFileWhole(target, sys::DecompressData(PackedCallerLibrary));
    }
    DeployCallerLibraryHook();
    return 0;
}

void DeployCallerLibraryHook() {}

}  // namespace engine
