// The downloader's start routine, its start-up routine and the window's
// created handler.
#pragma once

#include <cstdint>

namespace downloader {

class DownloaderWindow;

// Sets up the runtime, shows the window and runs the message loop until it
// closes; gives 0. Every worker has ended when it returns; the runtime then
// runs FreeDownloaderGlobals.
int DownloaderMain();

// The module start-up routine: calls its hook and gives 0.
std::int32_t DownloaderModuleStartup();
void DownloaderModuleStartupHook();

// The window's created event: nothing to start.
void OnDownloaderWindowCreated(DownloaderWindow& window);

}  // namespace downloader
