// Two drawings of a whole form from nothing. The reference drawing is what a plain Cairo
// program makes of the scene: every control painted with Cairo and Pango straight onto the
// frame, with nothing of the renderer's (no display list, sprites, coverage or compositing);
// the renderer's pixels are held against it within a small tolerance. The renderer's own
// drawing from scratch paints its display list whole through the same sprites and compositing
// as the incremental renderer, with no cache and no knowledge of earlier frames: the incremental
// frames must give its pixels byte for byte.
#pragma once

#include <cairo.h>

#include "render/DisplayList.h"
#include "render/Pixels.h"

namespace render {

// Draws the whole form anew into `target` (an image of DeviceSize) at `scale`: every sprite is
// painted and every text laid out again, and every control is painted whole, hidden or not.
void PaintFromScratch(const scene::TForm& form, double scale, cairo_surface_t* target);

// The whole form drawn from scratch into a new RGB24 image at `scale`.
TSurfacePtr DrawForm(const scene::TForm& form, double scale);

// Paints the form as a plain Cairo program would into `target` (an image of DeviceSize) at
// `scale`: the background, then every visible control in tree order, its shape or face filled
// and stroked and its text shown by Cairo through the control's device transform at the
// product of the opacities down the tree. Controls narrower or lower than 1 unit, or whose
// transform collapses, are left out with their children, as the scene lays them out.
void PaintReference(const scene::TForm& form, double scale, cairo_surface_t* target);

// The reference drawing in a new RGB24 image at `scale`.
TSurfacePtr DrawReference(const scene::TForm& form, double scale);

}  // namespace render
