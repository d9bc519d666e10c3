// Colours, gradients and transforms handed to Cairo, and the premultiplied pixels Cairo makes
// of a colour.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "scene/Shapes.h"

namespace render {

inline bool IsOpaque(scene::TAlphaColor c) { return (c >> 24) == 0xFF; }

// Whether a brush paints every pixel of its area with an opaque colour.
bool OpaqueBrush(const scene::TBrush& b);

// Makes a colour at an opacity (0 to 1) Cairo's source.
void SetColor(cairo_t* cr, scene::TAlphaColor c, double opacity);

// Makes `brush` the source over `area` (the filled area of the shape); false when it paints
// nothing.
bool SetBrush(cairo_t* cr, const scene::TBrush& brush, const scene::TRectD& area, double opacity);

void SetMatrix(cairo_t* cr, const scene::TMatrix& m);

// The premultiplied ARGB pixel that Cairo paints for a colour at an opacity (0 to 1).
std::uint32_t PremultipliedPixel(scene::TAlphaColor c, double opacity);
// The same for a colour of channels 0 to 1 at an alpha of 0 to 1.
std::uint32_t PremultipliedPixel(double r, double g, double b, double alpha);

}  // namespace render
