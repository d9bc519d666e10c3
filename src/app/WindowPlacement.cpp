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

namespace {

// The usable bounds of the window's screen; false where they are not known.
bool UsableBounds(SDL_Window* window, SDL_Rect& usable) {
    const int display = SDL_GetWindowDisplayIndex(window);
    return display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) == 0 && usable.w > 0 &&
           usable.h > 0;
}

}  // namespace

double ScreenFit(SDL_Window* window, double width, double height, int frameWidth, int frameHeight) {
    SDL_Rect usable{0, 0, 0, 0};
    if (!UsableBounds(window, usable) || !(width > 0) || !(height > 0)) return 1.0;
    const double fit =
        std::min({1.0, (usable.w - frameWidth) / width, (usable.h - frameHeight) / height});
    return fit > 0 ? fit : 1.0;
}

void KeepWindowOnScreen(SDL_Window* window) {
    SDL_Rect usable{0, 0, 0, 0};
    if (!UsableBounds(window, usable)) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    const int inX = std::max(usable.x + left, std::min(x, usable.x + usable.w - w - right));
    const int inY = std::max(usable.y + top, std::min(y, usable.y + usable.h - h - bottom));
    if (inX != x || inY != y) SDL_SetWindowPosition(window, inX, inY);
}

void CentreWindowOnScreen(SDL_Window* window) {
    SDL_Rect usable{0, 0, 0, 0};
    if (!UsableBounds(window, usable)) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    // Where it is larger than the screen, its top left stays on it.
    const int x = usable.x + left + std::max(0, (usable.w - w - left - right) / 2);
    const int y = usable.y + top + std::max(0, (usable.h - h - top - bottom) / 2);
    SDL_SetWindowPosition(window, x, y);
}

void FitWindowToScreen(SDL_Window* window, double width, double height) {
    const double fit = ScreenFit(window, width, height);
    SDL_SetWindowSize(window, std::max(1, static_cast<int>(std::lround(width * fit))),
                      std::max(1, static_cast<int>(std::lround(height * fit))));
    KeepWindowOnScreen(window);
}

}  // namespace app
