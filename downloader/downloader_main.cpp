#include "downloader/downloader_main.h"

#include "downloader/downloader_window.h"
#include "downloader/globals.h"
#include "platform/ui/runtime.h"

namespace downloader {

namespace ui = platform::ui;

int DownloaderMain()
{
    ui::LoadWindowTemplates();
    ui::ResetFloatingPointUnit();
    InitDownloaderGlobals();
    ui::RegisterExitCallback(FreeDownloaderGlobals);
    DownloaderModuleStartup();
    ui::RunStartWindow<DownloaderWindow>();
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
