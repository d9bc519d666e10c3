// How the desktop wants the window scaled and which display server the program talks to.
//
// On Wayland the compositor scales: SDL's window coordinates are units, and the drawable has
// the output's scale in device pixels. On X11 every coordinate is a device pixel, and the
// desktop tells its scale through GDK_SCALE and the Xft.dpi resource, which the program
// applies itself.
#pragma once

#include <SDL.h>

#include <string>

namespace app {

// Asks SDL for Wayland first, then X11, when the session is a Wayland one (WAYLAND_DISPLAY
// is set) and the user named no driver (SDL_VIDEODRIVER). Before SDL_Init.
void PreferWaylandSession();

// The scales a desktop may ask for: beyond 8 the window's pixels would not fit the memory of
// most machines, and no screen is that dense.
inline constexpr double kMinDesktopScale = 1;
inline constexpr double kMaxDesktopScale = 8;

// Device pixels per unit on an X11 desktop: GDK_SCALE when it is a whole number of at least
// 1, as GTK takes it, else the Xft.dpi resource over 96 (fractional scales kept); 1 without
// either, or for a dpi below 96. A scale above kMaxDesktopScale is taken as that, and
// `warning`, when given, says so. `gdkScale` and `resources` (the server's resource string,
// one "name:\tvalue" a line) may be null.
double DesktopScale(const char* gdkScale, const char* resources, std::string* warning = nullptr);

// The desktop's scale for `window` when it is on X11, from GDK_SCALE and the resources of
// the X connection SDL opened; 1 on every other window system, which scales for us.
double WindowDesktopScale(SDL_Window* window);

}  // namespace app
