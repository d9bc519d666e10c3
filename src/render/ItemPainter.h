// Painting one display-list item, or the form's background, straight onto a frame with Cairo.
#pragma once

#include <cairo.h>

#include "render/DisplayList.h"

namespace render {

// What shows where nothing is painted.
inline constexpr scene::TAlphaColor FormBackground = scene::TAlphaColors::White;

// Fills the boxes [first, last) of the target of `cr` with the form's background colour.
void PaintBackground(cairo_t* cr, const scene::TBoxI* first, const scene::TBoxI* last);

// Paints the part of an item that is not its sprite through `cr`, whose transform is the
// identity on the frame's device pixels: its shape when `shape` (an upright solid rectangle),
// and the text when `withText`. Cairo draws these the same through any whole-pixel clip.
void PaintDirect(cairo_t* cr, const TDrawItem& item, bool shape, bool withText);

// Paints the whole item through `cr`, whose transform is the identity on the frame's device
// pixels, the way a plain Cairo program would: shape or face and text straight onto the frame.
void PaintWhole(cairo_t* cr, const TDrawItem& item);

}  // namespace render
