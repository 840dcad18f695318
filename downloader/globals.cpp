#include "downloader/globals.h"

namespace downloader {

player::SharedText ResolvedAddress;

void InitDownloaderGlobals() {}

void FreeDownloaderGlobals()
{
    ResolvedAddress.Clear();
}

}  // namespace downloader
