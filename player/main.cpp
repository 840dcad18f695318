// The player program.
#include "platform/ui/runtime.h"
#include "player/player_main.h"

int main()
{
    return platform::ui::RunProgram(player::PlayerMain);
}
