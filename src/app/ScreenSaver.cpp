#include "app/ScreenSaver.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace app {

namespace {

// SDL 2.26 lets X11's screensaver come again only when it had held it off through the
// desktop's inhibit service: where there is none and it suspended the screensaver extension
// instead, the suspension stays. The extension's library is the one SDL loaded; the
// suspension is undone on SDL's own connection, which made it. Where SDL did not suspend,
// undoing does nothing.
void ResumeX11ScreenSaver(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    void* library = dlopen("libXss.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!library) return;
    using TSuspend = void (*)(Display*, Bool);
    if (auto* suspend = reinterpret_cast<TSuspend>(dlsym(library, "XScreenSaverSuspend"))) {
        suspend(info.info.x11.display, False);
        XFlush(info.info.x11.display);
    }
    dlclose(library);
}

}  // namespace

void HoldScreenSaver(SDL_Window* window, bool hold) {
    if (hold) {
        SDL_DisableScreenSaver();
        return;
    }
    SDL_EnableScreenSaver();
    ResumeX11ScreenSaver(window);
}

}  // namespace app
