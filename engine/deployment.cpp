#include "engine/deployment.h"

#include "platform/sys/decompress.h"
#include "platform/sys/files.h"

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
        sys::WriteToFile(target, sys::DecompressData(PackedCallerLibrary));
    }
    DeployCallerLibraryHook();
    return 0;
}

void DeployCallerLibraryHook() {}

}  // namespace engine
