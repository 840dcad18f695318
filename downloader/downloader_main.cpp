#include "downloader/downloader_main.h"

#include "downloader/downloader_window.h"
#include "downloader/globals.h"
#include "platform/sys/threads.h"
#include "platform/ui/runtime.h"

namespace downloader {

namespace ui = platform::ui;

namespace {

// Runs the window until it closes, then waits for every worker, so that no
// worker outlives the window or the address it uses.
void RunWindow()
{
    DownloaderWindow window;
    ui::LoadStartWindow(window);
    ui::RunMessageLoop();
    // Shutdown has begun once the last window closed; begun here too for a
    // loop that ended otherwise, so no waiting worker blocks on the window.
    platform::sys::BeginShutdown();
    platform::sys::JoinCountedThreads();
}

}  // namespace

int DownloaderMain()
{
    ui::LoadWindowTemplates();
    ui::ResetFloatingPointUnit();
    InitDownloaderGlobals();
    ui::RegisterExitCallback(FreeDownloaderGlobals);
    DownloaderModuleStartup();
    RunWindow();
    return 0;
}

std::int32_t DownloaderModuleStartup()
{
    DownloaderModuleStartupHook();
    return 0;
}

void DownloaderModuleStartupHook() {}

void OnDownloaderWindowCreated(DownloaderWindow&) {}

}  // namespace downloader
