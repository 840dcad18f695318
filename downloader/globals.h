// The downloader's one global.
#pragma once

#include "platform/text/shared_text.h"

namespace downloader {

// The real MP3 address of the song resolved last, exactly as the resolver
// returned it; empty before the first look-up. Written by the look-up
// workers, read as a copy by the download workers and the play button.
extern platform::text::SharedText ResolvedAddress;

// The global set-up: nothing to make.
void InitDownloaderGlobals();
// The exit routine, run after every worker has ended: frees ResolvedAddress.
void FreeDownloaderGlobals();

}  // namespace downloader
