#include "app/WindowPlacement.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace app {

SDL_Window* NewFormWindow(bool openGL) {
    // The form's own default client size until a layout gives one.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (openGL) flags |= SDL_WINDOW_OPENGL;
    SDL_Window* window =
        SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480, flags);
    if (!window) throw std::runtime_error(std::string("cannot create a window: ") + SDL_GetError());
    return window;
}

void LeavePlacementToWindowManager(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    const ::Window handle = info.info.x11.window;
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    long supplied = 0;
    // A window manager honours a position marked as the user's or the program's (ICCCM's
    // USPosition and PPosition) and places the window only when neither is set; SDL sets
    // the first even for a window whose place the program left open.
    if (XGetWMNormalHints(display, handle, hints, &supplied) &&
        (hints->flags & (USPosition | PPosition))) {
        hints->flags &= ~(USPosition | PPosition);
        XSetWMNormalHints(display, handle, hints);
        XFlush(display);
    }
    XFree(hints);
}

void FitWindowToScreen(SDL_Window* window, double width, double height) {
    SDL_Rect usable{0, 0, 0, 0};
    const int display = SDL_GetWindowDisplayIndex(window);
    const bool bounded = display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) == 0 &&
                         usable.w > 0 && usable.h > 0;
    const double fit = bounded && width > 0 && height > 0
                           ? std::min({1.0, usable.w / width, usable.h / height})
                           : 1.0;
    const int w = std::max(1, static_cast<int>(std::lround(width * fit)));
    const int h = std::max(1, static_cast<int>(std::lround(height * fit)));
    SDL_SetWindowSize(window, w, h);
    if (!bounded) return;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    const int inX = std::max(usable.x, std::min(x, usable.x + usable.w - w));
    const int inY = std::max(usable.y, std::min(y, usable.y + usable.h - h));
    if (inX != x || inY != y) SDL_SetWindowPosition(window, inX, inY);
}

}  // namespace app
