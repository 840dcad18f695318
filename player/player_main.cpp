#include "player/player_main.h"

#include "engine/deployment.h"
#include "engine/player_object.h"
#include "platform/ui/kit.h"
#include "player/category_list.h"
#include "player/globals.h"
#include "player/player_window.h"
#include "player/song_list.h"
#include "web/worker_thread.h"

namespace player {

namespace ui = platform::ui;

int PlayerMain()
{
    ui::LoadWindowTemplates();
    ui::ResetFloatingPointUnit();
    InitPlayerGlobals();
    ui::RegisterExitCallback(FreePlayerGlobals);
    ModuleStartupA();
    ModuleStartupB();
    engine::DeployCallerLibrary();
    ui::RunStartWindow<PlayerWindow>();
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
