// The program's icon, painted by the game (see TGameBinding::PaintIcon): the window's, and the
// installed theme's, from one drawing at any size.
#pragma once

#include <SDL.h>
#include <cairo.h>

#include "binding/GameBinding.h"

namespace app {

// The icon that `paint` draws as a new ARGB32 image of size × size pixels; the caller
// destroys it.
cairo_surface_t* NewAppIconImage(const binding::TIconPainter& paint, int size);

// Gives `window` the icon that `paint` draws, at size × size pixels, which desktops scale for
// their task lists; none when `paint` is empty.
void SetAppIcon(SDL_Window* window, const binding::TIconPainter& paint, int size);

}  // namespace app
