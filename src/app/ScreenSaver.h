// Holding the desktop's screensaver off, and letting it come again.
#pragma once

#include <SDL.h>

namespace app {

// Holds the screensaver off while `hold` (through SDL: X11's screensaver extension or the
// desktop's inhibit service, Wayland's idle inhibit), and lets it come again when not.
// `window` is the program's window, whose display connection SDL uses.
void HoldScreenSaver(SDL_Window* window, bool hold);

}  // namespace app
