#include "player/player_main.h"

#include "engine/deployment.h"
#include "engine/player_object.h"
#include "platform/sys/threads.h"
#include "platform/ui/kit.h"
#include "player/category_list.h"
#include "player/globals.h"
#include "player/player_window.h"
#include "player/song_list.h"
#include "web/worker_thread.h"

namespace player {

namespace ui = platform::ui;

namespace {

// Runs the window until it closes, then waits for every worker, so that no
// worker outlives the window it fills.
void RunWindow()
{
    PlayerWindow window;
    ui::LoadStartWindow(window);
    ui::RunMessageLoop();
    // Shutdown has begun once the last window closed; begun here too for a
    // loop that ended otherwise, so no waiting worker blocks on the window.
    platform::sys::BeginShutdown();
    platform::sys::JoinCountedThreads();
}

}  // namespace

int PlayerMain()
{
    ui::LoadWindowTemplates();
    ui::ResetFloatingPointUnit();
    InitPlayerGlobals();
    ui::RegisterExitCallback(FreePlayerGlobals);
    ModuleStartupA();
    ModuleStartupB();
    engine::DeployCallerLibrary();
    RunWindow();
    return 0;
}

std::int32_t ModuleStartupA()
{
    ModuleStartupHookA();
    return 0;
}

std::int32_t ModuleStartupB()
{
    ModuleStartupHookB();
    return 0;
}

void ModuleStartupHookA() {}
void ModuleStartupHookB() {}

void OnPlayerWindowCreated(PlayerWindow& window)
{
    web::CreateWorkerThread(LoadCategoryListThread);
    ui::exui_charulie_SuperlistboxEx(window.超级列表框EX1, 1, SongNameColumnWidth, SongNameColumnTitle);
    PlayerInstance->Create(ui::WindowHandle(window), 0, 0, 0, 0);
}

}  // namespace player
