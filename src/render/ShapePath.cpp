/*
 * Turns a shape into a Cairo path and paints it, and draws a button's face. GeometryOf reduces the
 * shape to a rectangle or an elliptic arc, AddShapePath puts that on the path, and PaintShape
 * fills and then strokes it with brushes spanning the returned area. An empty area passed up this
 * chain means there is nothing to draw. Coordinates are the control's own, so the caller sets the
 * matrix first.
 */
#include "render/ShapePath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/Brush.h"

using scene::TPie;
using scene::TRectD;
using scene::TShape;

namespace render {

namespace {

// Scales a unit circle to the radii, which must not be zero, or the matrix cannot be inverted. The
// path outlives cairo_restore, so a later stroke has an even width rather than one stretched by rx
// and ry.
void AddEllipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_close_path(cr);
    cairo_restore(cr);
}

}  // namespace

TShapeGeometry GeometryOf(const TShape& s, TDrawKind kind) {
    const scene::TRectF r = s.ShapeRect();
    const TRectD rect{r.Left, r.Top, r.Right, r.Bottom};
    const double w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    TShapeGeometry g;
    // Written as negations so that a NaN size is turned away too, with Area still empty.
    if (!(w > 0) || !(h > 0)) return g;
    g.Cx = rect.Left + w / 2;
    g.Cy = rect.Top + h / 2;
    g.Rx = w / 2;
    g.Ry = h / 2;
    g.Sweep = 2 * std::numbers::pi;
    switch (kind) {
        case TDrawKind::Rectangle:
            g.Rectangle = true;
            g.Area = rect;
            return g;
        case TDrawKind::Ellipse: g.Area = rect; return g;
        case TDrawKind::Circle:
            // In a 40 by 20 rectangle the radius is 10, and the brush spans the middle 20 by 20
            // square.
            g.Rx = g.Ry = std::min(w, h) / 2;
            g.Area = {g.Cx - g.Rx, g.Cy - g.Ry, g.Cx + g.Rx, g.Cy + g.Ry};
            return g;
        case TDrawKind::Pie: {
            const auto& pie = static_cast<const TPie&>(s);
            const double sweep = pie.Sweep();
            // NaN compares unequal to zero, so it needs a test of its own.
            if (!(sweep != 0) || std::isnan(sweep)) return g;
            float cx, cy, rx, ry;
            pie.ArcGeometry(cx, cy, rx, ry);
            if (!(rx > 0) || !(ry > 0)) return g;
            g = {false, rect, cx, cy, rx, ry, 0, g.Sweep, true};
            // A turn of 360 degrees or more, either way, stays a whole ellipse without lines to
            // the centre. A start of 90 and a sweep of -90 give A0 = pi/2 and Sweep = -pi/2.
            if (std::fabs(sweep) < 360) {
                g.Whole = false;
                g.A0 = static_cast<double>(pie.StartAngle()) * std::numbers::pi / 180;
                g.Sweep = sweep * std::numbers::pi / 180;
            }
            return g;
        }
        case TDrawKind::Label:
        case TDrawKind::Button: break;
    }
    return g;
}

TRectD AddShapePath(cairo_t* cr, const TShape& s, TDrawKind kind) {
    const TShapeGeometry g = GeometryOf(s, kind);
    if (g.Area.Empty()) return {};
    if (g.Rectangle) {
        cairo_rectangle(cr, g.Area.Left, g.Area.Top, g.Area.Right - g.Area.Left,
                        g.Area.Bottom - g.Area.Top);
    } else if (g.Whole) {
        AddEllipse(cr, g.Cx, g.Cy, g.Rx, g.Ry);
    } else {
        cairo_save(cr);
        cairo_translate(cr, g.Cx, g.Cy);
        cairo_scale(cr, g.Rx, g.Ry);
        cairo_move_to(cr, 0, 0);
        // cairo_arc raises an end angle below the start by full turns, so a sweep of -90 degrees
        // would come out as 270 the other way.
        if (g.Sweep > 0)
            cairo_arc(cr, 0, 0, 1, g.A0, g.A0 + g.Sweep);
        else
            cairo_arc_negative(cr, 0, 0, 1, g.A0, g.A0 + g.Sweep);
        cairo_close_path(cr);
        cairo_restore(cr);
    }
    return g.Area;
}

void SetStrokeStyle(cairo_t* cr, const TShape& s, TDrawKind kind) {
    cairo_set_line_width(cr, s.Stroke().Thickness());
    // An ellipse's outline is a smooth closed curve, flattened into many short segments:
    // bevelled joins between them look the same as mitred ones and cost less.
    const bool smooth =
        kind == TDrawKind::Ellipse || kind == TDrawKind::Circle ||
        (kind == TDrawKind::Pie && std::fabs(static_cast<const TPie&>(s).Sweep()) >= 360);
    cairo_set_line_join(cr, smooth ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER);
}

namespace {

// Strokes the shape's outline, already in the path, with Cairo.
void StrokeShape(cairo_t* cr, const TShape& s, TDrawKind kind, const TRectD& area, double opacity) {
    if (!(s.Stroke().Thickness() > 0) || !SetBrush(cr, s.Stroke(), area, opacity)) return;
    SetStrokeStyle(cr, s, kind);
    cairo_stroke_preserve(cr);
}

}  // namespace

void PaintShape(cairo_t* cr, const TShape& s, TDrawKind kind, double opacity) {
    cairo_new_path(cr);
    const TRectD area = AddShapePath(cr, s, kind);
    if (area.Empty()) return;
    if (SetBrush(cr, s.Fill(), area, opacity)) cairo_fill_preserve(cr);
    StrokeShape(cr, s, kind, area, opacity);
    // Filling and stroking both preserve the path, so it is dropped here.
    cairo_new_path(cr);
}

void PaintButtonFace(cairo_t* cr, const scene::TButton& b, double opacity) {
    constexpr scene::TAlphaColor normal = 0xFFF6F5F4, hovered = 0xFFFBFAFA, pressed = 0xFFDEDDDA;
    constexpr scene::TAlphaColor border = 0xFFC0BCB7;
    // The half-pixel inset puts the one-unit border on whole units: at width 80 the path runs from
    // 0.5 to 79.5 and the line covers 0 to 80.
    const double x = 0.5, y = 0.5, w = b.Width() - 1.0, h = b.Height() - 1.0;
    const double r = std::min({4.0, w / 2, h / 2});
    const double pi = std::numbers::pi;
    cairo_new_path(cr);
    // Cairo joins each arc to the end of the one before, which draws the straight sides.
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
    SetColor(cr, b.IsPressed() ? pressed : b.IsHovered() ? hovered : normal, opacity);
    cairo_fill_preserve(cr);
    SetColor(cr, border, opacity);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

}  // namespace render
