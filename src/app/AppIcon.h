// The program's icon: the game's own bird (its shapes and colours) on the sky's grey, drawn
// with Cairo at any size, so the window icon and the installed theme icons come from one
// drawing.
#pragma once

#include <SDL.h>
#include <cairo.h>

namespace app {

// Draws the icon into the square (0, 0, size, size) of `cr`, over a transparent background.
void DrawAppIcon(cairo_t* cr, int size);

// The icon as a new ARGB32 image of size × size pixels; the caller destroys it.
cairo_surface_t* NewAppIconImage(int size);

// Gives `window` the icon at size × size pixels, which desktops scale for their task lists.
void SetAppIcon(SDL_Window* window, int size);

}  // namespace app
