#include "app/EventWait.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace app {

TEventWait::TEventWait(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        Fd_ = ConnectionNumber(info.info.x11.display);
}

bool TEventWait::Next(SDL_Event& event, int timeoutMs) {
    if (SDL_PollEvent(&event)) return true;
    if (Fd_ < 0) return SDL_WaitEventTimeout(&event, timeoutMs) != 0;
    // SDL_PollEvent has just read everything the connection held into SDL's queue, and
    // nothing has used the connection since, so no event can be waiting unseen in Xlib.
    pollfd fd{Fd_, POLLIN, 0};
    // Woken by the deadline with nothing come in, there is nothing for SDL to read: the next
    // call looks again (a signal that asks to quit interrupts the wait and is looked at now).
    if (poll(&fd, 1, timeoutMs) == 0) return false;
    return SDL_PollEvent(&event);
}

}  // namespace app
