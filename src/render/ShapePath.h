// Shapes and button faces as Cairo paths, filled and stroked by Cairo the way a plain Cairo
// program would.
#pragma once

#include <cairo.h>

#include "render/DrawKind.h"
#include "scene/Shapes.h"
#include "scene/Text.h"

namespace render {

// The outline of a shape's fill in its own coordinates: a rectangle, or an arc of the ellipse
// with centre (Cx, Cy) and radii Rx, Ry from angle A0 turning by Sweep (radians), closed
// through the centre unless Whole. Area is what its brush spans; empty when the shape has no
// outline.
struct TShapeGeometry {
    bool Rectangle = false;
    scene::TRectD Area;
    double Cx = 0, Cy = 0, Rx = 0, Ry = 0;
    double A0 = 0, Sweep = 0;
    bool Whole = true;
};

TShapeGeometry GeometryOf(const scene::TShape& s, TDrawKind kind);

// Adds the shape's outline to the path and returns its filled area; empty when the shape
// has no outline.
scene::TRectD AddShapePath(cairo_t* cr, const scene::TShape& s, TDrawKind kind);

// Sets the line width and join with which the shape's outline is stroked.
void SetStrokeStyle(cairo_t* cr, const scene::TShape& s, TDrawKind kind);

// Paints a shape the way a plain Cairo program would: a fill and a stroke of its path.
void PaintShape(cairo_t* cr, const scene::TShape& s, TDrawKind kind, double opacity);

// A plain face in the manner of current Linux desktops: a rounded rectangle with a light fill
// and a soft border, a touch brighter under the pointer and darker while pressed.
void PaintButtonFace(cairo_t* cr, const scene::TButton& b, double opacity);

}  // namespace render
