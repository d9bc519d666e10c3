// The message loop's sleep: until the next event or a timeout, without a busy loop.
//
// On X11 it sleeps in poll() on the display connection and lets SDL read the events after
// waking. SDL's own event wait would do the same, but it also leaves a wake-up pending that the
// next event queued on the loop's own thread sends to a window over a second connection to the
// server; at exit that message can arrive after the window's destruction, and the X error it
// then earns ends the process with status 1. Elsewhere SDL's own wait is used.
#pragma once

#include <SDL.h>

namespace app {

class TEventWait {
public:
    // Uses the display connection of `window` where it is an X11 one.
    explicit TEventWait(SDL_Window* window);

    // Takes the next event, waiting up to `timeoutMs` for one (-1: as long as it takes).
    // Returns false when none came in time.
    bool Next(SDL_Event& event, int timeoutMs);

private:
    int Fd_ = -1;
};

}  // namespace app
