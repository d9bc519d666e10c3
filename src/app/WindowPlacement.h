// A new window, and where a window goes: a new one where the window manager chooses, not the
// program; one that is given a size fitted to its screen and kept on it.
#pragma once

#include <SDL.h>

namespace app {

// Makes a window for the form's frames, hidden, resizable, of device pixels on a high-density
// screen, at a place the system chooses; made for OpenGL when `openGL`, as SDL's renderer
// wants. Throws std::runtime_error when SDL cannot make it.
SDL_Window* NewFormWindow(bool openGL);

// Takes back the position that SDL gives every new window (it centres one whose place is
// left open) from what the window manager is told, so that the manager places the window by
// its own policy. Call it before the window is first shown. Only X11 carries such a hint; on
// other window systems the compositor places every window and this does nothing.
void LeavePlacementToWindowManager(SDL_Window* window);

// The share (at most 1) of a `width` × `height` window (in window coordinates) that fits the
// usable bounds of the window's screen with `frameWidth` × `frameHeight` of the window
// manager's frame around it; 1 where the screen's bounds are not known.
double ScreenFit(SDL_Window* window, double width, double height, int frameWidth = 0,
                 int frameHeight = 0);

// Moves a window that crosses the edge of the usable bounds of its screen back onto them, as
// far as it fits.
void KeepWindowOnScreen(SDL_Window* window);

// Moves a window, with the window manager's frame around it, to the middle of the usable
// bounds of its screen; on window systems where the compositor places every window, such as
// Wayland, this does nothing.
void CentreWindowOnScreen(SDL_Window* window);

// Asks for a `width` × `height` window (in window coordinates), scaled down to fit the usable
// bounds of the window's screen, and moves a window that would then cross the screen's edge
// back onto it.
void FitWindowToScreen(SDL_Window* window, double width, double height);

}  // namespace app
