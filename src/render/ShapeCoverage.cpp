#include "render/ShapeCoverage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/Brush.h"
#include "render/Pixels.h"
#include "render/RowImage.h"
#include "render/ShapePath.h"

using scene::TBrush;
using scene::TBrushKind;
using scene::TMatrix;
using scene::TPointD;
using scene::TRectD;
using scene::TShape;
using scene::TStrokeBrush;

namespace render {

namespace {

// How far a flattened curve may stray from the true one, in pixels: Cairo's own tolerance.
constexpr double Tolerance = 0.1;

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

// How far the band between an ellipse grown by h and the same ellipse shrunk by h strays
// from a true line of width 2h along an ellipse of radii a and b, in the ellipse's units. Nil
// for a circle; for the gentle ellipses of the scene a few hundredths of a unit.
double RingError(double a, double b, double h) {
    // The same few ellipses are painted again and again.
    struct TKnown {
        double A, B, H, Error;
    };
    static TKnown known[8] = {};
    static unsigned next = 0;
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
    const scene::TRectF r = s.ShapeRect();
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

}  // namespace

bool SolidFillsOnly(const TShape& s, TDrawKind kind, const TMatrix& m, double opacity) {
    return CoverFills(s, kind, m, opacity, nullptr);
}

// Paints through the exact coverage of `outline` (pixels of the target of `cr`, an image
// surface, painted with OVER and no clip), over the pixels it touches only: in `solid` (a
// premultiplied pixel) when given, else in Cairo's current source.
void TShapeRasterizer::FillOutline(cairo_t* cr, const std::vector<TPointD>& outline,
                                   const std::uint32_t* solid) {
    TCoverage& coverage = Coverage_;
    std::vector<unsigned char>& bytes = Mask_;
    cairo_surface_t* target = cairo_get_target(cr);
    const int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
    coverage.Reset(w, h);
    coverage.AddPolygon(outline.data(), outline.size());
    bytes.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));
    const scene::TBoxI box = coverage.Bounds();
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
void TShapeRasterizer::FillOutline(cairo_t* cr, const std::vector<TPointD>& outline, const TBrush& brush,
                                   const TRectD& area, double opacity) {
    if (brush.Kind() == TBrushKind::Solid) {
        const std::uint32_t pixel = PremultipliedPixel(brush.Color(), opacity);
        FillOutline(cr, outline, &pixel);
    } else if (SetBrush(cr, brush, area, opacity)) {
        FillOutline(cr, outline, nullptr);
    }
}

bool TShapeRasterizer::PaintAsTwoFills(cairo_t* cr, const TMatrix& m, const TShape& s, TDrawKind kind,
                                       double opacity) {
    TRing ring;
    if (!AsRing(s, kind, m, opacity, ring)) return false;
    std::vector<TPointD>& outline = Outline_;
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

void TShapeRasterizer::Paint(cairo_t* cr, const TShape& s, TDrawKind kind, double opacity) {
    const TMatrix m = CurrentMatrix(cr);
    if (PaintAsTwoFills(cr, m, s, kind, opacity)) return;
    std::vector<TPointD>& outline = Outline_;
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

std::vector<TCoverLayer> TShapeRasterizer::CoverLayers(const TShape& s, TDrawKind kind, const TMatrix& m,
                                                       double opacity, int width, int height) {
    Fills_.clear();
    CoverFills(s, kind, m, opacity, &Fills_);
    std::vector<TCoverLayer> layers;
    for (const TCoverFill& f : Fills_) {
        Coverage_.Reset(width, height);
        Coverage_.AddPolygon(f.Outline.data(), f.Outline.size());
        TCoverLayer layer{f.Colour, Coverage_.Bounds(), {}};
        layer.Mask.resize(static_cast<std::size_t>(layer.Box.Width()) * static_cast<std::size_t>(layer.Box.Height()));
        Coverage_.Write(layer.Mask.data(), layer.Box.Width());
        if (!layer.Box.Empty()) layers.push_back(std::move(layer));
    }
    return layers;
}

}  // namespace render
