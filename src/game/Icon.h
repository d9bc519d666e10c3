// The game's icon: its own bird (its shapes and colours) on the sky's grey, drawn with Cairo at
// any size, so the window icon and the installed theme icons come from one drawing.
#pragma once

#include <cairo.h>

namespace PlumwickUnit1 {

// Draws the icon into the square (0, 0, size, size) of `cr`, over a transparent background.
void PaintIcon(cairo_t* cr, int size);

}  // namespace PlumwickUnit1
