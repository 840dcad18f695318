// The player's start routine, its start-up routines and the main window's
// created handler.
#pragma once

#include <cstdint>

namespace player {

class PlayerWindow;

// Sets up the runtime, the globals and the caller library, shows the main
// window and runs the message loop until it closes; gives 0. Every worker
// has ended when it returns; the runtime then runs FreePlayerGlobals.
int PlayerMain();

// Start-up routines that do nothing but call their hook; each gives 0.
std::int32_t ModuleStartupA();
std::int32_t ModuleStartupB();
void ModuleStartupHookA();
void ModuleStartupHookB();

// The main window's created event: starts the category load on a worker,
// adds the song list's one column and creates the engine inside the window.
void OnPlayerWindowCreated(PlayerWindow& window);

}  // namespace player
