// Where a new window goes: the window manager's choice, not the program's.
#pragma once

#include <SDL.h>

namespace app {

// Takes back the position that SDL gives every new window (it centres one whose place is
// left open) from what the window manager is told, so that the manager places the window by
// its own policy. Call it before the window is first shown. Only X11 carries such a hint; on
// other window systems the compositor places every window and this does nothing.
void LeavePlacementToWindowManager(SDL_Window* window);

}  // namespace app
