// The message loop's sleep: until the next event, a timeout or an end signal, without a busy
// loop.
//
// On X11 and Wayland it sleeps in poll() on the display connection, on the end signals'
// pipe and on the input devices' watch, and lets SDL read the events after waking. SDL's own event
// wait cannot be woken by that pipe, and on X11 it also leaves a wake-up pending that the next
// event queued on the loop's own thread sends to a window over a second connection to the server;
// at exit that message can arrive after the window's destruction, and the X error it then earns
// ends the process with status 1. Elsewhere SDL's own wait is used, in slices short enough for an
// end signal to be seen.
//
// A connection that the display server has closed ends the process through DisplayLost
// before anything else uses it.
#pragma once

#include <SDL.h>

struct wl_display;
struct wl_surface;

namespace app {

class TEventWait {
public:
    // Watches the display connection of `window` where it is an X11 or Wayland one, and
    // `wakeFd` (-1: none).
    TEventWait(SDL_Window* window, int wakeFd);
    // Watches `deviceFd` too, from now on (-1: none).
    void WatchDevices(int deviceFd) { DeviceFd_ = deviceFd; }

    // Takes the next event, waiting up to `timeoutMs` for one (-1: as long as it takes).
    // Returns false when none came in time or `wakeFd` or `deviceFd` became readable.
    bool Next(SDL_Event& event, int timeoutMs);
    // Takes an event that has come in already.
    bool Poll(SDL_Event& event);

private:
    int Fd_ = -1;
    int WakeFd_ = -1;
    int DeviceFd_ = -1;
    wl_display* Wayland_ = nullptr;
    wl_surface* Surface_ = nullptr;
    // Whether events were taken since the last sleep.
    bool Delivered_ = false;
};

}  // namespace app
