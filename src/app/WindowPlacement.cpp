#include "app/WindowPlacement.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace app {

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

}  // namespace app
