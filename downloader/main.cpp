// The downloader program.
#include "downloader/downloader_main.h"
#include "platform/ui/runtime.h"

int main()
{
    return platform::ui::RunProgram(downloader::DownloaderMain);
}
