#include "scene/Painter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "scene/Coverage.h"
#include "scene/Form.h"
#include "scene/Shapes.h"
#include "scene/Text.h"

namespace scene {

bool TDrawItem::SameAs(const TDrawItem& o) const {
    return Control == o.Control && Kind == o.Kind && Revision == o.Revision &&
           Device == o.Device && Opacity == o.Opacity && Box == o.Box;
}

namespace {

// ---- Collecting ------------------------------------------------------------------------------

struct TCoverFill;
bool CoverFills(const TShape& s, TDrawKind kind, const TMatrix& m, double opacity,
                std::vector<TCoverFill>* out);

// Classes are told apart through the scene's own type descriptions, which is a short walk up
// a chain of pointers; a dynamic_cast for every control of every frame costs more.
struct TKinds {
    const TTypeInfo* Control = &TControl::StaticTypeInfo();
    const TTypeInfo* Shape = &TShape::StaticTypeInfo();
    const TTypeInfo* Ellipse = &TEllipse::StaticTypeInfo();
    const TTypeInfo* Circle = &TCircle::StaticTypeInfo();
    const TTypeInfo* Pie = &TPie::StaticTypeInfo();
    const TTypeInfo* Text = &TTextControl::StaticTypeInfo();
    const TTypeInfo* Button = &TButton::StaticTypeInfo();
};

const TKinds& Kinds() {
    static const TKinds kinds;
    return kinds;
}

std::optional<TDrawKind> DrawKindOf(const TControl& c) {
    const TKinds& k = Kinds();
    const TTypeInfo& t = c.TypeInfo();
    if (t.InheritsFrom(*k.Shape)) {
        // Most derived first: a pie and a circle are ellipses too.
        if (t.InheritsFrom(*k.Pie)) return TDrawKind::Pie;
        if (t.InheritsFrom(*k.Circle)) return TDrawKind::Circle;
        if (t.InheritsFrom(*k.Ellipse)) return TDrawKind::Ellipse;
        return TDrawKind::Rectangle;
    }
    if (t.InheritsFrom(*k.Button)) return TDrawKind::Button;
    if (t.InheritsFrom(*k.Text)) return TDrawKind::Label;
    return std::nullopt;
}

bool IsShape(TDrawKind k) {
    return k == TDrawKind::Rectangle || k == TDrawKind::Ellipse || k == TDrawKind::Circle ||
           k == TDrawKind::Pie;
}

// Cairo refuses a transform that is not finite or not invertible, and nothing of such a
// control would show anyway.
bool Usable(const TMatrix& m) {
    const double det = m.A * m.D - m.B * m.C;
    return std::isfinite(m.A) && std::isfinite(m.B) && std::isfinite(m.C) && std::isfinite(m.D) &&
           std::isfinite(m.E) && std::isfinite(m.F) && std::isfinite(det) && det != 0;
}

bool Upright(const TMatrix& m) { return m.B == 0 && m.C == 0; }

int ClampToInt(double v) {
    constexpr double limit = 1 << 29;
    return static_cast<int>(std::clamp(v, -limit, limit));
}

// The device bounds of a local rectangle, in doubles.
TRectD MapBounds(const TMatrix& m, const TRectD& local) {
    const double xs[2] = {local.Left, local.Right};
    const double ys[2] = {local.Top, local.Bottom};
    TRectD out{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (double x : xs)
        for (double y : ys) {
            double dx, dy;
            m.Map(x, y, dx, dy);
            out = {std::min(out.Left, dx), std::min(out.Top, dy), std::max(out.Right, dx),
                   std::max(out.Bottom, dy)};
        }
    return out;
}

// The whole pixels a local rectangle touches, grown by `margin` pixels for antialiasing and
// rounding, shifted by (dx, dy).
TBoxI TouchedPixels(const TMatrix& m, const TRectD& local, int margin, double dx = 0, double dy = 0) {
    const TRectD r = MapBounds(m, local);
    return {ClampToInt(dx + std::floor(r.Left)) - margin, ClampToInt(dy + std::floor(r.Top)) - margin,
            ClampToInt(dx + std::ceil(r.Right)) + margin, ClampToInt(dy + std::ceil(r.Bottom)) + margin};
}

// The whole pixels a local rectangle covers entirely, shifted by (dx, dy). One pixel is given up
// on every side, so that rounding in the transform can never count a partly covered pixel.
TBoxI CoveredPixels(const TMatrix& m, const TRectD& local, double dx, double dy) {
    const TRectD r = MapBounds(m, local);
    return {ClampToInt(dx + std::ceil(r.Left)) + 1, ClampToInt(dy + std::ceil(r.Top)) + 1,
            ClampToInt(dx + std::floor(r.Right)) - 1, ClampToInt(dy + std::floor(r.Bottom)) - 1};
}

// The whole pixels inside an upright local rectangle, shifted by (dx, dy).
TBoxI InsidePixels(const TMatrix& m, const TRectD& local, double dx, double dy) {
    const TRectD r = MapBounds(m, local);
    return {ClampToInt(dx + std::ceil(r.Left)), ClampToInt(dy + std::ceil(r.Top)),
            ClampToInt(dx + std::floor(r.Right)), ClampToInt(dy + std::floor(r.Bottom))};
}

// Every point a shape may paint, in its own coordinates.
TRectD ShapeExtent(const TShape& s, TDrawKind kind) {
    double grow = 0;
    if (s.Stroke().Kind() != TBrushKind::None) {
        grow = s.Stroke().Thickness();
        // Mitred joins at a pie's centre and arc ends stick out up to half the miter limit
        // (Cairo's default of 10) times the thickness.
        if (kind == TDrawKind::Pie) grow *= 5;
    }
    return {-grow, -grow, s.Width() + grow, s.Height() + grow};
}

bool IsOpaque(TAlphaColor c) { return (c >> 24) == 0xFF; }

// Whether a brush paints every pixel of its area with an opaque colour.
bool OpaqueBrush(const TBrush& b) {
    switch (b.Kind()) {
        case TBrushKind::None: return false;
        case TBrushKind::Solid: return IsOpaque(b.Color());
        case TBrushKind::Gradient: break;
    }
    const TGradient& g = b.Gradient();
    if (g.Points().empty()) return false;
    for (const TGradientPoint& p : g.Points())
        if (!IsOpaque(p.Color)) return false;
    // A linear gradient without length is left to Cairo's judgement.
    return g.Style() == TGradientStyle::Radial ||
           !(g.StartPosition().Point() == g.StopPosition().Point());
}

// The part of a rectangle's own area that it paints opaque: its fill, and its stroke too
// when that is opaque.
TRectD OpaqueArea(const TShape& s) {
    if (!OpaqueBrush(s.Fill())) return {};
    const TStrokeBrush& stroke = s.Stroke();
    if (stroke.Kind() == TBrushKind::Solid && IsOpaque(stroke.Color()) && stroke.Thickness() > 0)
        return {0, 0, s.Width(), s.Height()};
    const TRectF r = s.ShapeRect();
    return {r.Left, r.Top, r.Right, r.Bottom};
}

// Places a sprite for the local rectangle `extent` grown by `margin` pixels. The sprite keeps
// the control's offset from the pixel grid, so that a control moved by whole pixels keeps the
// very same sprite, also while it slides out of the frame. Only a sprite larger than the whole
// frame, or wider or higher than an image may be, is cut to the frame.
void PlaceSprite(const TMatrix& device, const TRectD& extent, int margin, const TBoxI& frame,
                 TBoxI& box, TMatrix& matrix) {
    const double ox = std::floor(device.E), oy = std::floor(device.F);
    TMatrix grid = device;
    grid.E -= ox;
    grid.F -= oy;
    box = TouchedPixels(grid, extent, margin, ox, oy);
    constexpr int largestSide = 16384;
    if (static_cast<double>(box.Width()) * box.Height() >
            static_cast<double>(frame.Width()) * frame.Height() ||
        box.Width() > largestSide || box.Height() > largestSide)
        box = box.Intersect(frame);
    matrix = grid;
    matrix.E -= box.X0 - ox;
    matrix.F -= box.Y0 - oy;
}

void Collect(const TFmxObject& parent, const TMatrix& m, double opacity, const TBoxI& frame,
             std::vector<TDrawItem>& out, const TTextSource& text) {
    for (std::size_t i = 0; i < parent.ChildrenCount(); ++i) {
        const TFmxObject* child = parent.Children(i);
        if (!child->TypeInfo().InheritsFrom(*Kinds().Control)) continue;
        const auto* c = static_cast<const TControl*>(child);
        if (!c->Visible()) continue;
        if (!(c->Width() >= 1) || !(c->Height() >= 1)) continue;
        const double op = opacity * std::clamp(static_cast<double>(c->Opacity()), 0.0, 1.0);
        if (!(op > 0)) continue;
        const TMatrix device = m * c->LocalMatrix();
        if (!Usable(device)) continue;

        if (const auto kind = DrawKindOf(*c)) {
            TDrawItem item;
            item.Control = c;
            item.Kind = *kind;
            item.Revision = c->Revision();
            item.Device = device;
            item.Opacity = op;

            const auto* shape = IsShape(*kind) ? static_cast<const TShape*>(c) : nullptr;
            TRectD extent{0, 0, c->Width(), c->Height()};
            if (shape) {
                extent = ShapeExtent(*shape, *kind);
            } else {
                item.Text = &text(static_cast<const TTextControl&>(*c), device);
                extent = extent.Union(item.Text->Ink());
            }
            item.Sprite = *kind == TDrawKind::Button ||
                          (shape && !(*kind == TDrawKind::Rectangle && Upright(device) &&
                                      shape->Fill().Kind() != TBrushKind::Gradient &&
                                      shape->Stroke().Kind() != TBrushKind::Gradient));

            TRectD opaque;
            if (shape && *kind == TDrawKind::Rectangle && Upright(device) && op == 1)
                opaque = OpaqueArea(*shape);

            if (!item.Sprite) {
                item.Box = TouchedPixels(device, extent, 2).Intersect(frame);
                if (!opaque.Empty()) item.Opaque = CoveredPixels(device, opaque, 0, 0).Intersect(frame);
            } else {
                // A rectangle without a line is its fill's exact coverage, which reaches no
                // pixel outside it and covers every pixel inside it whole; curves and Cairo's
                // lines are given a pixel more all round.
                const bool exact = *kind == TDrawKind::Rectangle && shape->Stroke().Kind() == TBrushKind::None;
                PlaceSprite(device, extent, exact ? 0 : 1, frame, item.SpriteBox, item.SpriteMatrix);
                item.Covered = shape && CoverFills(*shape, *kind, item.SpriteMatrix, op, nullptr);
                item.Box = item.SpriteBox.Intersect(frame);
                if (!opaque.Empty())
                    item.Opaque = (exact ? InsidePixels(item.SpriteMatrix, opaque, item.SpriteBox.X0, item.SpriteBox.Y0)
                                         : CoveredPixels(item.SpriteMatrix, opaque, item.SpriteBox.X0, item.SpriteBox.Y0))
                                      .Intersect(frame);
            }
            // The text's sprite reaches as far beyond its ink as the control's box does.
            if (item.Text) PlaceSprite(device, item.Text->Ink(), 2, frame, item.TextBox, item.TextMatrix);
            // Most of a course lies beyond the frame at any time.
            if (!item.Box.Empty()) out.push_back(item);
        }
        Collect(*c, device, op, frame, out, text);
    }
}

// ---- Painting --------------------------------------------------------------------------------

void SetColor(cairo_t* cr, TAlphaColor c, double opacity) {
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                          (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0 * opacity);
}

void AddStop(cairo_pattern_t* p, double offset, TAlphaColor c, double opacity) {
    cairo_pattern_add_color_stop_rgba(p, std::clamp(offset, 0.0, 1.0), ((c >> 16) & 0xFF) / 255.0,
                                      ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                      ((c >> 24) & 0xFF) / 255.0 * opacity);
}

// Makes `brush` the source over `area` (the filled area of the shape); false when it paints
// nothing.
bool SetBrush(cairo_t* cr, const TBrush& brush, const TRectD& area, double opacity) {
    switch (brush.Kind()) {
        case TBrushKind::None: return false;
        case TBrushKind::Solid: SetColor(cr, brush.Color(), opacity); return true;
        case TBrushKind::Gradient: break;
    }
    const TGradient& g = brush.Gradient();
    if (g.Points().empty()) return false;
    const double w = area.Right - area.Left, h = area.Bottom - area.Top;
    cairo_pattern_t* p = nullptr;
    if (g.Style() == TGradientStyle::Linear) {
        p = cairo_pattern_create_linear(area.Left + w * g.StartPosition().X(),
                                        area.Top + h * g.StartPosition().Y(),
                                        area.Left + w * g.StopPosition().X(),
                                        area.Top + h * g.StopPosition().Y());
        for (const TGradientPoint& pt : g.Points()) AddStop(p, pt.Offset, pt.Color, opacity);
    } else {
        if (!(w > 0) || !(h > 0)) return false;
        // Cairo's unit circle, stretched over the inscribed ellipse. Cairo puts offset 0 at
        // the centre and the gradient's points count from the rim, so every offset turns over.
        p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
        cairo_matrix_t m;
        cairo_matrix_init_translate(&m, area.Left + w / 2, area.Top + h / 2);
        cairo_matrix_scale(&m, w / 2, h / 2);
        cairo_matrix_invert(&m);
        cairo_pattern_set_matrix(p, &m);
        for (auto it = g.Points().rbegin(); it != g.Points().rend(); ++it)
            AddStop(p, 1.0 - it->Offset, it->Color, opacity);
    }
    // Beyond the end points the end colours hold.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    return true;
}

void AddEllipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_close_path(cr);
    cairo_restore(cr);
}

// The outline of a shape's fill in its own coordinates: a rectangle, or an arc of the ellipse
// with centre (Cx, Cy) and radii Rx, Ry from angle A0 turning by Sweep (radians), closed
// through the centre unless Whole. Area is what its brush spans; empty when the shape has no
// outline.
struct TShapeGeometry {
    bool Rectangle = false;
    TRectD Area;
    double Cx = 0, Cy = 0, Rx = 0, Ry = 0;
    double A0 = 0, Sweep = 0;
    bool Whole = true;
};

TShapeGeometry GeometryOf(const TShape& s, TDrawKind kind) {
    const TRectF r = s.ShapeRect();
    const TRectD rect{r.Left, r.Top, r.Right, r.Bottom};
    const double w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    TShapeGeometry g;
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
        case TDrawKind::Ellipse:
            g.Area = rect;
            return g;
        case TDrawKind::Circle:
            g.Rx = g.Ry = std::min(w, h) / 2;
            g.Area = {g.Cx - g.Rx, g.Cy - g.Ry, g.Cx + g.Rx, g.Cy + g.Ry};
            return g;
        case TDrawKind::Pie: {
            const auto& pie = static_cast<const TPie&>(s);
            const double sweep = pie.Sweep();
            if (!(sweep != 0) || std::isnan(sweep)) return g;
            float cx, cy, rx, ry;
            pie.ArcGeometry(cx, cy, rx, ry);
            if (!(rx > 0) || !(ry > 0)) return g;
            g = {false, rect, cx, cy, rx, ry, 0, g.Sweep, true};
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

// Adds the shape's outline to the path and returns its filled area; empty when the shape
// has no outline.
TRectD AddShapePath(cairo_t* cr, const TShape& s, TDrawKind kind) {
    const TShapeGeometry g = GeometryOf(s, kind);
    if (g.Area.Empty()) return {};
    if (g.Rectangle) {
        cairo_rectangle(cr, g.Area.Left, g.Area.Top, g.Area.Right - g.Area.Left, g.Area.Bottom - g.Area.Top);
    } else if (g.Whole) {
        AddEllipse(cr, g.Cx, g.Cy, g.Rx, g.Ry);
    } else {
        cairo_save(cr);
        cairo_translate(cr, g.Cx, g.Cy);
        cairo_scale(cr, g.Rx, g.Ry);
        cairo_move_to(cr, 0, 0);
        if (g.Sweep > 0) cairo_arc(cr, 0, 0, 1, g.A0, g.A0 + g.Sweep);
        else cairo_arc_negative(cr, 0, 0, 1, g.A0, g.A0 + g.Sweep);
        cairo_close_path(cr);
        cairo_restore(cr);
    }
    return g.Area;
}

// ---- Fills through exact coverage ------------------------------------------------------------

// How far a flattened curve may stray from the true one, in pixels: Cairo's own tolerance.
constexpr double Tolerance = 0.1;

TMatrix CurrentMatrix(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

// The largest factor by which a transform stretches a length.
double Stretch(const TMatrix& m) {
    const double s = (m.A * m.A + m.B * m.B + m.C * m.C + m.D * m.D) / 2;
    const double det = m.A * m.D - m.B * m.C;
    return std::sqrt(s + std::sqrt(std::max(0.0, s * s - det * det)));
}

// Appends the points of an arc of the ellipse with centre (cx, cy) and radii rx, ry, from angle
// a0 turning by `sweep` (radians), mapped through m into pixels; the end points are included
// only for an arc shorter than the whole ellipse. The chords are short enough to keep within
// the tolerance of the curve; as each cuts a sliver off it, the points between them sit a
// little outside the curve, so that the polygon has the area of the shape it stands for.
void AddArc(std::vector<TPointD>& out, const TMatrix& m, double cx, double cy, double rx, double ry,
            double a0, double sweep) {
    const double r = Stretch(m) * std::max(rx, ry);
    const double most = r > Tolerance ? 2 * std::acos(1 - Tolerance / r) : std::numbers::pi / 2;
    const bool whole = std::fabs(sweep) >= 2 * std::numbers::pi;
    if (whole) sweep = std::copysign(2 * std::numbers::pi, sweep);
    const int n = std::max(whole ? 4 : 1, static_cast<int>(std::ceil(std::fabs(sweep) / most)));
    const double step = sweep / n;
    const double lift = std::sqrt(step / std::sin(step));
    // The angle advances by a turn of (cos step, sin step) at every point.
    const double cs = std::cos(step), sn = std::sin(step);
    double c = std::cos(a0), s = std::sin(a0);
    auto put = [&](double k) {
        double x, y;
        m.Map(cx + k * rx * c, cy + k * ry * s, x, y);
        out.push_back({x, y});
    };
    for (int i = 0; i <= n; ++i) {
        const bool end = i == 0 || i == n;
        if (!whole || i < n) put(end && !whole ? 1.0 : lift);
        const double nc = c * cs - s * sn;
        s = s * cs + c * sn;
        c = nc;
    }
}

void AddEllipseOutline(std::vector<TPointD>& out, const TMatrix& m, double cx, double cy, double rx,
                       double ry) {
    AddArc(out, m, cx, cy, rx, ry, 0, 2 * std::numbers::pi);
}

// The outline of a shape's fill in pixels, through m, and the area its brush spans; empty
// when the shape has no outline.
TRectD ShapeOutline(const TShape& s, TDrawKind kind, const TMatrix& m, std::vector<TPointD>& out) {
    const TShapeGeometry g = GeometryOf(s, kind);
    if (g.Area.Empty()) return {};
    if (g.Rectangle) {
        const double xs[4] = {g.Area.Left, g.Area.Right, g.Area.Right, g.Area.Left};
        const double ys[4] = {g.Area.Top, g.Area.Top, g.Area.Bottom, g.Area.Bottom};
        for (int i = 0; i < 4; ++i) {
            TPointD p;
            m.Map(xs[i], ys[i], p.X, p.Y);
            out.push_back(p);
        }
        return g.Area;
    }
    if (!g.Whole) {
        TPointD centre;
        m.Map(g.Cx, g.Cy, centre.X, centre.Y);
        out.push_back(centre);
    }
    AddArc(out, m, g.Cx, g.Cy, g.Rx, g.Ry, g.A0, g.Sweep);
    return g.Area;
}

// Paints through the exact coverage of `outline` (pixels of the target of `cr`, an image
// surface, painted with OVER and no clip), over the pixels it touches only: in `solid` (a
// premultiplied pixel) when given, else in Cairo's current source.
void FillOutline(cairo_t* cr, const std::vector<TPointD>& outline, const std::uint32_t* solid = nullptr) {
    thread_local TCoverage coverage;
    thread_local std::vector<unsigned char> bytes;
    cairo_surface_t* target = cairo_get_target(cr);
    const int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
    coverage.Reset(w, h);
    coverage.AddPolygon(outline.data(), outline.size());
    bytes.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));
    const TBoxI box = coverage.Bounds();
    coverage.Write(bytes.data() + std::ptrdiff_t{box.Y0} * stride + box.X0, stride);
    if (box.Empty()) return;
    if (solid) {
        cairo_surface_flush(target);
        unsigned char* data = cairo_image_surface_get_data(target);
        const int targetStride = cairo_image_surface_get_stride(target);
        for (int y = box.Y0; y < box.Y1; ++y)
            BlendSolidOver(reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t{y} * targetStride) + box.X0,
                           *solid, bytes.data() + std::ptrdiff_t{y} * stride + box.X0, box.Width());
        cairo_surface_mark_dirty_rectangle(target, box.X0, box.Y0, box.Width(), box.Height());
        return;
    }
    TSurfacePtr mask(cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_A8, w, h, stride));
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, box.X0, box.Y0, box.Width(), box.Height());
    cairo_clip(cr);
    cairo_mask_surface(cr, mask.get(), 0, 0);
    cairo_restore(cr);
}

// Fills an outline with a brush over the shape's filled area.
void FillOutline(cairo_t* cr, const std::vector<TPointD>& outline, const TBrush& brush, const TRectD& area,
                 double opacity) {
    if (brush.Kind() == TBrushKind::Solid) {
        const std::uint32_t pixel = PremultipliedPixel(brush.Color(), opacity);
        FillOutline(cr, outline, &pixel);
    } else if (SetBrush(cr, brush, area, opacity)) {
        FillOutline(cr, outline);
    }
}

// How far the band between an ellipse grown by h and the same ellipse shrunk by h strays
// from a true line of width 2h along an ellipse of radii a and b, in the ellipse's units. Nil
// for a circle; for the gentle ellipses of the scene a few hundredths of a unit.
double RingError(double a, double b, double h) {
    // The same few ellipses are painted again and again.
    struct TKnown {
        double A, B, H, Error;
    };
    thread_local TKnown known[8] = {};
    thread_local unsigned next = 0;
    for (const TKnown& k : known)
        if (k.A == a && k.B == b && k.H == h) return k.Error;
    double worst = 0;
    constexpr int samples = 16;
    for (int k = 0; k <= samples; ++k) {
        const double t = std::numbers::pi / 2 * k / samples;
        const double x = a * std::cos(t), y = b * std::sin(t);
        double nx = b * std::cos(t), ny = a * std::sin(t);
        const double len = std::hypot(nx, ny);
        nx /= len;
        ny /= len;
        for (double d : {h, -h}) {
            const double px = x + nx * d, py = y + ny * d;
            const double f = std::hypot(px / (a + d), py / (b + d));
            worst = std::max(worst, std::fabs(std::hypot(px, py) * (1 - 1 / f)));
        }
    }
    known[next++ % 8] = {a, b, h, worst};
    return worst;
}

// An opaque ellipse with an opaque outline is painted as two fills, the ellipse grown by half
// the line in the line's colour and then the ellipse shrunk by half the line in the fill's:
// the same picture for a tenth of a pixel's difference at most, at two thirds of the cost of
// a fill and a stroke, which matters for the small outlined ellipses that move every frame.
struct TRing {
    double Cx, Cy, Rx, Ry;
    double H;  // half the line
};

bool AsRing(const TShape& s, TDrawKind kind, const TMatrix& m, double opacity, TRing& ring) {
    if ((kind != TDrawKind::Ellipse && kind != TDrawKind::Circle) || opacity != 1) return false;
    const TStrokeBrush& stroke = s.Stroke();
    const double h = stroke.Thickness() / 2;
    if (stroke.Kind() != TBrushKind::Solid || !IsOpaque(stroke.Color()) || !(h > 0) ||
        !OpaqueBrush(s.Fill()))
        return false;
    const TRectF r = s.ShapeRect();
    const double w = r.Right - r.Left, hgt = r.Bottom - r.Top;
    if (!(w > 0) || !(hgt > 0)) return false;
    double rx = w / 2, ry = hgt / 2;
    if (kind == TDrawKind::Circle) rx = ry = std::min(rx, ry);
    if (rx != ry && RingError(std::max(rx, ry), std::min(rx, ry), h) * Stretch(m) > 0.02) return false;
    ring = {r.Left + w / 2, r.Top + hgt / 2, rx, ry, h};
    return true;
}

// Whether the ring's inner fill adds to the picture: not where the line leaves no inside, nor
// where the fill has the line's own colour (the bird's pupil).
bool InnerShows(const TShape& s, const TRing& ring) {
    return ring.Rx > ring.H && ring.Ry > ring.H &&
           !(s.Fill().Kind() == TBrushKind::Solid && s.Fill().Color() == s.Stroke().Color());
}

bool PaintAsTwoFills(cairo_t* cr, const TMatrix& m, const TShape& s, TDrawKind kind, double opacity) {
    TRing ring;
    if (!AsRing(s, kind, m, opacity, ring)) return false;
    thread_local std::vector<TPointD> outline;
    outline.clear();
    AddEllipseOutline(outline, m, ring.Cx, ring.Cy, ring.Rx + ring.H, ring.Ry + ring.H);
    const std::uint32_t line = PremultipliedPixel(s.Stroke().Color(), opacity);
    FillOutline(cr, outline, &line);
    if (InnerShows(s, ring)) {
        outline.clear();
        AddEllipseOutline(outline, m, ring.Cx, ring.Cy, ring.Rx - ring.H, ring.Ry - ring.H);
        FillOutline(cr, outline, s.Fill(),
                    {ring.Cx - ring.Rx, ring.Cy - ring.Ry, ring.Cx + ring.Rx, ring.Cy + ring.Ry}, opacity);
    }
    return true;
}

// One fill of a shape drawn from its coverage: the outline in pixels and its colour.
struct TCoverFill {
    std::vector<TPointD> Outline;
    std::uint32_t Colour = 0;
};

// The fills, in painting order, of a shape painted with solid colours only: its fill, or the
// two fills of a ring. False when the shape needs more (a gradient, or a line Cairo must
// stroke). Without `out`, only the answer.
bool CoverFills(const TShape& s, TDrawKind kind, const TMatrix& m, double opacity,
                std::vector<TCoverFill>* out) {
    if (kind != TDrawKind::Rectangle && kind != TDrawKind::Ellipse && kind != TDrawKind::Circle &&
        kind != TDrawKind::Pie)
        return false;
    const TBrush& fill = s.Fill();
    if (fill.Kind() == TBrushKind::Gradient) return false;
    const TStrokeBrush& stroke = s.Stroke();
    if (stroke.Kind() == TBrushKind::None || !(stroke.Thickness() > 0)) {
        if (!out || fill.Kind() != TBrushKind::Solid) return true;
        TCoverFill f{{}, PremultipliedPixel(fill.Color(), opacity)};
        if (!ShapeOutline(s, kind, m, f.Outline).Empty()) out->push_back(std::move(f));
        return true;
    }
    TRing ring;
    if (!AsRing(s, kind, m, opacity, ring)) return false;
    if (!out) return true;
    TCoverFill line{{}, PremultipliedPixel(stroke.Color(), opacity)};
    AddEllipseOutline(line.Outline, m, ring.Cx, ring.Cy, ring.Rx + ring.H, ring.Ry + ring.H);
    out->push_back(std::move(line));
    if (InnerShows(s, ring)) {
        TCoverFill inner{{}, PremultipliedPixel(fill.Color(), opacity)};
        AddEllipseOutline(inner.Outline, m, ring.Cx, ring.Cy, ring.Rx - ring.H, ring.Ry - ring.H);
        out->push_back(std::move(inner));
    }
    return true;
}

// Strokes the shape's outline, already in the path, with Cairo.
void StrokeShape(cairo_t* cr, const TShape& s, TDrawKind kind, const TRectD& area, double opacity) {
    const double t = s.Stroke().Thickness();
    if (!(t > 0) || !SetBrush(cr, s.Stroke(), area, opacity)) return;
    cairo_set_line_width(cr, t);
    // An ellipse's outline is a smooth closed curve, flattened into many short segments:
    // bevelled joins between them look the same as mitred ones and cost less.
    const bool smooth = kind == TDrawKind::Ellipse || kind == TDrawKind::Circle ||
                        (kind == TDrawKind::Pie && std::fabs(static_cast<const TPie&>(s).Sweep()) >= 360);
    cairo_set_line_join(cr, smooth ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER);
    cairo_stroke_preserve(cr);
}

// Paints a shape the way a plain Cairo program would: a fill and a stroke of its path.
void PaintShape(cairo_t* cr, const TShape& s, TDrawKind kind, double opacity) {
    cairo_new_path(cr);
    const TRectD area = AddShapePath(cr, s, kind);
    if (area.Empty()) return;
    if (SetBrush(cr, s.Fill(), area, opacity)) cairo_fill_preserve(cr);
    StrokeShape(cr, s, kind, area, opacity);
    cairo_new_path(cr);
}

// Paints a shape into its sprite: the fill through its exact coverage, the stroke with Cairo.
void PaintShapeSprite(cairo_t* cr, const TShape& s, TDrawKind kind, double opacity) {
    const TMatrix m = CurrentMatrix(cr);
    if (PaintAsTwoFills(cr, m, s, kind, opacity)) return;
    thread_local std::vector<TPointD> outline;
    outline.clear();
    const TRectD area = ShapeOutline(s, kind, m, outline);
    if (area.Empty()) return;
    FillOutline(cr, outline, s.Fill(), area, opacity);
    if (s.Stroke().Kind() == TBrushKind::None || !(s.Stroke().Thickness() > 0)) return;
    cairo_new_path(cr);
    AddShapePath(cr, s, kind);
    StrokeShape(cr, s, kind, area, opacity);
    cairo_new_path(cr);
}

void PaintText(cairo_t* cr, const TTextLayout& text, double opacity) {
    SetColor(cr, text.Key().Settings.Color, opacity);
    cairo_move_to(cr, text.X(), text.Y());
    pango_cairo_show_layout(cr, text.Layout());
}

// A plain face in the manner of current Linux desktops: a rounded rectangle with a light fill
// and a soft border, a touch brighter under the pointer and darker while pressed.
void PaintButtonFace(cairo_t* cr, const TButton& b, double opacity) {
    constexpr TAlphaColor normal = 0xFFF6F5F4, hovered = 0xFFFBFAFA, pressed = 0xFFDEDDDA;
    constexpr TAlphaColor border = 0xFFC0BCB7;
    const double x = 0.5, y = 0.5, w = b.Width() - 1.0, h = b.Height() - 1.0;
    const double r = std::min({4.0, w / 2, h / 2});
    const double pi = std::numbers::pi;
    cairo_new_path(cr);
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

}  // namespace

std::vector<TDrawItem> CollectDrawItems(const TForm& form, const TMatrix& base, TBoxI frame,
                                        const TTextSource& text) {
    std::vector<TDrawItem> out;
    if (Usable(base)) Collect(form, base, 1.0, frame, out, text);
    return out;
}

namespace {

void SetMatrix(cairo_t* cr, const TMatrix& m) {
    const cairo_matrix_t cm{m.A, m.B, m.C, m.D, m.E, m.F};
    cairo_set_matrix(cr, &cm);
}

}  // namespace

TSprite PaintSprite(const TDrawItem& item) {
    const int w = item.SpriteBox.Width(), h = item.SpriteBox.Height();
    if (item.Covered) {
        thread_local TCoverage coverage;
        thread_local std::vector<TCoverFill> fills;
        fills.clear();
        CoverFills(static_cast<const TShape&>(*item.Control), item.Kind, item.SpriteMatrix, item.Opacity, &fills);
        std::vector<TCoverLayer> layers;
        for (const TCoverFill& f : fills) {
            coverage.Reset(w, h);
            coverage.AddPolygon(f.Outline.data(), f.Outline.size());
            TCoverLayer layer{f.Colour, coverage.Bounds(), {}};
            layer.Mask.resize(static_cast<std::size_t>(layer.Box.Width()) * static_cast<std::size_t>(layer.Box.Height()));
            coverage.Write(layer.Mask.data(), layer.Box.Width());
            if (!layer.Box.Empty()) layers.push_back(std::move(layer));
        }
        return TSprite(std::move(layers));
    }
    TSurfacePtr sprite(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    cairo_t* cr = cairo_create(sprite.get());
    SetMatrix(cr, item.SpriteMatrix);
    if (item.Kind == TDrawKind::Button)
        PaintButtonFace(cr, static_cast<const TButton&>(*item.Control), item.Opacity);
    else
        PaintShapeSprite(cr, static_cast<const TShape&>(*item.Control), item.Kind, item.Opacity);
    cairo_destroy(cr);
    cairo_surface_flush(sprite.get());
    return TSprite(TRowImage(sprite.get()));
}

void TSprite::CompositeOver(cairo_surface_t* target, int x, int y, const TBoxI& area) const {
    if (Image_.Surface()) {
        Image_.CompositeOver(target, x, y, area);
        return;
    }
    unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    const TBoxI frame{0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)};
    for (const TCoverLayer& layer : Layers_) {
        const TBoxI placed{x + layer.Box.X0, y + layer.Box.Y0, x + layer.Box.X1, y + layer.Box.Y1};
        const TBoxI b = placed.Intersect(area).Intersect(frame);
        if (b.Empty()) continue;
        const int maskStride = layer.Box.Width();
        for (int row = b.Y0; row < b.Y1; ++row)
            BlendSolidOver(reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t{row} * stride) + b.X0, layer.Colour,
                           layer.Mask.data() + std::ptrdiff_t{row - placed.Y0} * maskStride + (b.X0 - placed.X0),
                           b.Width());
    }
}

TSurfacePtr PaintTextSprite(const TDrawItem& item) {
    TSurfacePtr sprite(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, item.TextBox.Width(), item.TextBox.Height()));
    cairo_t* cr = cairo_create(sprite.get());
    SetMatrix(cr, item.TextMatrix);
    PaintText(cr, *item.Text, item.Opacity);
    cairo_destroy(cr);
    cairo_surface_flush(sprite.get());
    return sprite;
}

void PaintDirect(cairo_t* cr, const TDrawItem& item, bool withText) {
    cairo_save(cr);
    SetMatrix(cr, item.Device);
    // A label is painted straight onto the frame too, but it is no shape.
    if (!item.Sprite && IsShape(item.Kind))
        PaintShape(cr, static_cast<const TShape&>(*item.Control), item.Kind, item.Opacity);
    if (item.Text && withText) PaintText(cr, *item.Text, item.Opacity);
    cairo_restore(cr);
}

void PaintWhole(cairo_t* cr, const TDrawItem& item) {
    cairo_save(cr);
    SetMatrix(cr, item.Device);
    if (item.Kind == TDrawKind::Button)
        PaintButtonFace(cr, static_cast<const TButton&>(*item.Control), item.Opacity);
    else if (IsShape(item.Kind))
        PaintShape(cr, static_cast<const TShape&>(*item.Control), item.Kind, item.Opacity);
    if (item.Text) PaintText(cr, *item.Text, item.Opacity);
    cairo_restore(cr);
}

std::uint32_t PremultipliedPixel(TAlphaColor c, double opacity) {
    // Cairo keeps a colour's channels, premultiplied, in 16 bits each, rounded to the nearest;
    // pixman keeps the top 8 bits of each.
    const double a = std::clamp(((c >> 24) & 0xFF) / 255.0 * opacity, 0.0, 1.0);
    auto channel = [](double v) {
        return static_cast<std::uint32_t>(static_cast<std::uint16_t>(v * 65535.0 + 0.5)) >> 8;
    };
    return channel(a) << 24 | channel(((c >> 16) & 0xFF) / 255.0 * a) << 16 |
           channel(((c >> 8) & 0xFF) / 255.0 * a) << 8 | channel((c & 0xFF) / 255.0 * a);
}

// ---- TSpriteCache ----------------------------------------------------------------------------

const TSprite& TSpriteCache::Get(const TDrawItem& item, std::size_t& painted) {
    TEntry& e = Entries_[item.Control];
    const bool same = e.Sprite.Valid() && e.Item.Revision == item.Revision && e.Item.Kind == item.Kind &&
                      e.Item.Covered == item.Covered &&
                      e.Item.Opacity == item.Opacity &&
                      e.Item.SpriteBox.Width() == item.SpriteBox.Width() &&
                      e.Item.SpriteBox.Height() == item.SpriteBox.Height() &&
                      e.Item.SpriteMatrix == item.SpriteMatrix;
    if (!same) {
        e.Item = item;
        e.Sprite = PaintSprite(item);
        ++painted;
    }
    return e.Sprite;
}

const TRowImage& TSpriteCache::GetText(const TDrawItem& item, std::size_t& painted) {
    TEntry& e = Entries_[item.Control];
    // The layout's serial stands for its text, font, colour and linear transform.
    const bool same = e.TextSprite.Surface() && e.TextSerial == item.Text->Serial() &&
                      e.TextItem.Opacity == item.Opacity &&
                      e.TextItem.TextBox.Width() == item.TextBox.Width() &&
                      e.TextItem.TextBox.Height() == item.TextBox.Height() &&
                      e.TextItem.TextMatrix == item.TextMatrix;
    if (!same) {
        e.TextItem = item;
        e.TextSerial = item.Text->Serial();
        e.TextSprite = TRowImage(PaintTextSprite(item).get());
        ++painted;
    }
    return e.TextSprite;
}

void TSpriteCache::Keep(const std::vector<TDrawItem>& items) {
    ++Generation_;
    for (const TDrawItem& item : items)
        if (auto it = Entries_.find(item.Control); it != Entries_.end()) it->second.Seen = Generation_;
    std::erase_if(Entries_, [this](const auto& e) { return e.second.Seen != Generation_; });
}

}  // namespace scene
