#include "downloader/globals.h"

namespace downloader {

platform::text::SharedText ResolvedAddress;

void InitDownloaderGlobals() {}

void FreeDownloaderGlobals()
{
    ResolvedAddress.Clear();
}

}  // namespace downloader
