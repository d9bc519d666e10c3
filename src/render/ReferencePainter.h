// The reference drawing of a form: its display list painted whole, item by item, with no cache
// and no knowledge of earlier frames. The incremental renderer must give these pixels byte for
// byte.
#pragma once

#include <cairo.h>

#include "render/DisplayList.h"
#include "render/Pixels.h"

namespace render {

// Paints `items` over the form's background into `target`, an image whose pixels are the
// device pixels of `frame` (its corner at the origin): each item's sprite painted anew and
// composited pixel for pixel over its box, the rest of it drawn with Cairo through that box.
void PaintDisplayList(cairo_surface_t* target, const scene::TBoxI& frame,
                      const TDisplayList& items);

// Draws the whole form anew into `target` (an image of DeviceSize) at `scale`: every sprite is
// painted and every text laid out again, and every control is painted whole, hidden or not.
void PaintFromScratch(const scene::TForm& form, double scale, cairo_surface_t* target);

// The whole form drawn from scratch into a new RGB24 image at `scale`.
TSurfacePtr DrawForm(const scene::TForm& form, double scale);

}  // namespace render
