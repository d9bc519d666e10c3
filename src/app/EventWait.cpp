#include "app/EventWait.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>

#include "app/ProcessExit.h"

namespace app {

namespace {

// The longest slice of SDL's own wait, where there is no connection to watch.
constexpr int SliceMs = 100;

}  // namespace

TEventWait::TEventWait(SDL_Window* window, int wakeFd) : WakeFd_(wakeFd) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info)) return;
    if (info.subsystem == SDL_SYSWM_X11) {
        Fd_ = ConnectionNumber(info.info.x11.display);
    } else if (info.subsystem == SDL_SYSWM_WAYLAND) {
        Wayland_ = info.info.wl.display;
        Surface_ = info.info.wl.surface;
        Fd_ = wl_display_get_fd(Wayland_);
    }
}

bool TEventWait::Poll(SDL_Event& event) {
    if (!SDL_PollEvent(&event)) return false;
    Delivered_ = true;
    // SDL turns a broken Wayland connection into a request to quit.
    if (event.type == SDL_QUIT && Wayland_ && wl_display_get_error(Wayland_) != 0) DisplayLost();
    return true;
}

bool TEventWait::Next(SDL_Event& event, int timeoutMs) {
    if (Poll(event)) return true;
    if (Fd_ < 0) {
        const int slice = timeoutMs < 0 ? SliceMs : std::min(timeoutMs, SliceMs);
        return SDL_WaitEventTimeout(&event, slice) != 0;
    }
    // SDL_PollEvent has just read everything the connection held into SDL's queue; Xlib has
    // sent its requests. Wayland's client library may have read events that wait in its own
    // queue (then SDL handles them first), and requests that SDL made while handling events
    // must reach the compositor before the sleep, or it would wait for them.
    //
    // The window's decorations (libdecor's, where the compositor draws none) are surfaces of
    // their own, drawn when SDL handles the compositor's events (a configure, a change of
    // focus) and shown only with the window's next commit, which a frame makes. A window that
    // waits draws no frame, so after events the window is committed here, as it stands:
    // without it a new window could wait without its title bar. Not after every wake-up: a
    // commit carries the frame callback SDL keeps asking for, whose answer wakes the loop, and
    // would commit again at the display's rate.
    if (Wayland_) {
        if (Surface_ && Delivered_) wl_surface_commit(Surface_);
        Delivered_ = false;
        if (wl_display_prepare_read(Wayland_) != 0) return Poll(event);
        if (wl_display_flush(Wayland_) < 0 && errno != EAGAIN) DisplayLost();
    }
    // poll() passes over a descriptor of -1.
    pollfd fds[3] = {{Fd_, POLLIN, 0}, {WakeFd_, POLLIN, 0}, {DeviceFd_, POLLIN, 0}};
    const int ready = poll(fds, 3, timeoutMs);
    // SDL reads what came itself.
    if (Wayland_) wl_display_cancel_read(Wayland_);
    // Woken by the deadline, a signal or the pipe with nothing come in, there is nothing for
    // SDL to read: the caller looks at the clock and the end request.
    if (ready <= 0) return false;
    if (fds[0].revents & (POLLHUP | POLLERR)) DisplayLost();
    if (!(fds[0].revents & POLLIN)) return false;
    return Poll(event);
}

}  // namespace app
