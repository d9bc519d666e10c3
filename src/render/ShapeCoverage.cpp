#include "render/ShapeCoverage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/Brush.h"
#include "render/ShapePath.h"

using scene::TBoxI;
using scene::TBrush;
using scene::TBrushKind;
using scene::TMatrix;
using scene::TPointD;
using scene::TRectD;
using scene::TShape;

namespace render {

namespace {

// How far a flattened curve may stray from the true one, in pixels: the points are moved so that
// the polygon keeps the curve's area, and its edges then stay within a third of this of it.
constexpr double Tolerance = 0.02;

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
    for (int i = 0; i <= n; ++i) {
        const bool end = i == 0 || i == n;
        if (!whole || i < n) {
            const double k = end && !whole ? 1.0 : lift;
            TPointD p;
            m.Map(cx + k * rx * c, cy + k * ry * s, p.X, p.Y);
            out.push_back(p);
        }
        const double nc = c * cs - s * sn;
        s = s * cs + c * sn;
        c = nc;
    }
}

void AddRect(std::vector<TPointD>& out, const TMatrix& m, double l, double t, double r, double b) {
    const double xs[4] = {l, r, r, l};
    const double ys[4] = {t, t, b, b};
    for (int i = 0; i < 4; ++i) {
        TPointD p;
        m.Map(xs[i], ys[i], p.X, p.Y);
        out.push_back(p);
    }
}

// Appends the curve that runs at distance d outside the ellipse with centre (cx, cy) and
// radii rx, ry (inside it for a negative d, which must stay short of the ellipse's smallest
// radius of curvature), mapped through m, whole. The points are spaced by the curve's
// turning, so that each chord keeps within the tolerance of it, and each is moved out by the
// sliver its chords cut off, so that the polygon has the area the curve bounds.
void AddOffsetEllipse(std::vector<TPointD>& out, const TMatrix& m, double cx, double cy, double rx,
                      double ry, double d) {
    const double stretch = Stretch(m);
    const double a = std::max(rx, ry), b = std::min(rx, ry);
    // The tightest bend, in pixels, and the most the curve turns for a step of the angle.
    const double tightest = std::max(Tolerance, (b * b / a + d) * stretch);
    const double turn = std::sqrt(8 * Tolerance / tightest) * b / a;
    const int n = std::max(8, static_cast<int>(std::ceil(2 * std::numbers::pi / turn)));
    const std::size_t first = out.size();
    // The angle advances by a turn of (cos step, sin step) at every point.
    const double step = 2 * std::numbers::pi / n;
    const double cs = std::cos(step), sn = std::sin(step);
    double c = 1, s = 0;
    for (int i = 0; i < n; ++i) {
        const double nx = ry * c, ny = rx * s;
        const double k = d / std::sqrt(nx * nx + ny * ny);
        TPointD p;
        m.Map(cx + rx * c + k * nx, cy + ry * s + k * ny, p.X, p.Y);
        out.push_back(p);
        const double nc = c * cs - s * sn;
        s = s * cs + c * sn;
        c = nc;
    }
    // A chord of length L across a bend of turning phi cuts off about L^3 / (12 rho), rho = L /
    // phi: each point is moved out along its bend by the mean of its chords times phi / 12. The
    // turns are small, so that phi is the cross product over the chords' lengths, and the
    // move is (2p - q - r) / |2p - q - r| times (l0 + l1) / 2 * cross / (l0 l1) / 12.
    // Each chord's length serves the point after it too.
    TPointD q = out[first + static_cast<std::size_t>(n - 1)];
    TPointD p = out[first];
    double ax = p.X - q.X, ay = p.Y - q.Y;
    double l0 = std::sqrt(ax * ax + ay * ay);
    for (int i = 0; i < n; ++i) {
        const TPointD r = out[first + static_cast<std::size_t>((i + 1) % n)];
        const double bx = r.X - p.X, by = r.Y - p.Y;
        const double l1 = std::sqrt(bx * bx + by * by);
        const double ox = ax - bx, oy = ay - by;
        const double ol = std::sqrt(ox * ox + oy * oy);
        if (l0 > 0 && l1 > 0 && ol > 0) {
            const double push = (l0 + l1) / 24 * std::fabs(ax * by - ay * bx) / (l0 * l1 * ol);
            out[first + static_cast<std::size_t>(i)] = {p.X + ox * push, p.Y + oy * push};
        }
        p = r;
        ax = bx;
        ay = by;
        l0 = l1;
    }
}

bool Paints(const TBrush& b) {
    return b.Kind() != TBrushKind::None &&
           (b.Kind() != TBrushKind::Solid || (b.Color() >> 24) != 0);
}

bool HasLine(const TShape& s) { return Paints(s.Stroke()) && s.Stroke().Thickness() > 0; }

// Whether the area of the shape's line is found here: the band between its outline grown and
// shrunk by half the line, with mitred corners for a rectangle, which are its true corners.
bool LineFound(const TShape& s, TDrawKind kind) {
    if (kind == TDrawKind::Rectangle || kind == TDrawKind::Circle) return true;
    if (kind != TDrawKind::Ellipse) return false;
    // The inner edge of a line wider than the ellipse's tightest bend turns back on itself.
    const TShapeGeometry g = GeometryOf(s, kind);
    const double a = std::max(g.Rx, g.Ry), b = std::min(g.Rx, g.Ry);
    return g.Area.Empty() || g.Rx == g.Ry || s.Stroke().Thickness() / 2 < b * b / a;
}

// The outline of the shape's fill, through m, as one polygon.
void AddFill(std::vector<TPointD>& out, std::vector<std::size_t>& counts, const TShapeGeometry& g,
             const TMatrix& m) {
    const std::size_t first = out.size();
    if (g.Rectangle) {
        AddRect(out, m, g.Area.Left, g.Area.Top, g.Area.Right, g.Area.Bottom);
    } else {
        if (!g.Whole) {
            TPointD centre;
            m.Map(g.Cx, g.Cy, centre.X, centre.Y);
            out.push_back(centre);
        }
        AddArc(out, m, g.Cx, g.Cy, g.Rx, g.Ry, g.A0, g.Sweep);
    }
    counts.push_back(out.size() - first);
}

// The shape's outline shrunk by h, through m, where anything is left inside.
void AddInside(std::vector<TPointD>& out, std::vector<std::size_t>& counts, const TShapeGeometry& g,
               const TMatrix& m, double h) {
    const std::size_t first = out.size();
    if (g.Rectangle) {
        const TRectD& a = g.Area;
        if (!(a.Right - a.Left > 2 * h && a.Bottom - a.Top > 2 * h)) return;
        AddRect(out, m, a.Left + h, a.Top + h, a.Right - h, a.Bottom - h);
    } else {
        if (!(g.Rx > h && g.Ry > h)) return;
        if (g.Rx == g.Ry)
            AddArc(out, m, g.Cx, g.Cy, g.Rx - h, g.Ry - h, 0, 2 * std::numbers::pi);
        else
            AddOffsetEllipse(out, m, g.Cx, g.Cy, g.Rx, g.Ry, -h);
    }
    counts.push_back(out.size() - first);
}

// The shape's outline grown by h, through m: the outer edge of its line.
void AddOutside(std::vector<TPointD>& out, const TShapeGeometry& g, const TMatrix& m, double h) {
    if (g.Rectangle) {
        const TRectD& a = g.Area;
        AddRect(out, m, a.Left - h, a.Top - h, a.Right + h, a.Bottom + h);
    } else if (g.Rx == g.Ry) {
        AddArc(out, m, g.Cx, g.Cy, g.Rx + h, g.Ry + h, 0, 2 * std::numbers::pi);
    } else {
        AddOffsetEllipse(out, m, g.Cx, g.Cy, g.Rx, g.Ry, h);
    }
}

// The polygons of the shape's fill, through m, in place of those in `points`: its outline,
// or where its line is found here, the outline shrunk by half the line (h).
void FillPolygons(std::vector<TPointD>& points, std::vector<std::size_t>& counts,
                  const TShapeGeometry& g, const TMatrix& m, bool lineFound, double h) {
    points.clear();
    counts.clear();
    if (!lineFound)
        AddFill(points, counts, g, m);
    else
        AddInside(points, counts, g, m, h);
}

// The outer edge of the shape's line, through m, as the one polygon in `points`.
void OuterPolygon(std::vector<TPointD>& points, std::vector<std::size_t>& counts,
                  const TShapeGeometry& g, const TMatrix& m, double h) {
    points.clear();
    counts.clear();
    AddOutside(points, g, m, h);
    counts.push_back(points.size());
}

}  // namespace

bool SolidFillsOnly(const TShape& s, TDrawKind kind) {
    if (!IsShape(kind) || s.Fill().Kind() == TBrushKind::Gradient) return false;
    if (!HasLine(s)) return true;
    return s.Stroke().Kind() == TBrushKind::Solid && LineFound(s, kind);
}

void TCoverPainter::Rasterise(TCoverage& coverage, int width, int height) {
    coverage.Reset(width, height);
    const TPointD* p = Points_.data();
    for (std::size_t n : Counts_) {
        coverage.AddPolygon(p, n);
        p += n;
    }
}

bool TCoverPainter::Cover(int width, int height, TMask& mask) {
    Rasterise(Coverage_, width, height);
    mask.Box = Coverage_.Bounds();
    if (mask.Box.Empty()) {
        Coverage_.Reset(width, height);
        return false;
    }
    mask.Stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, mask.Box.Width());
    mask.Bytes.resize(static_cast<std::size_t>(mask.Stride) *
                      static_cast<std::size_t>(mask.Box.Height()));
    Coverage_.Write(mask.Bytes.data(), mask.Stride);
    return true;
}

bool TCoverPainter::Regions(const TShape& s, TDrawKind kind, const TMatrix& m, int width,
                            int height, bool lineFound, bool& fill, bool& line) {
    const TShapeGeometry g = GeometryOf(s, kind);
    if (g.Area.Empty()) return false;
    const double h = s.Stroke().Thickness() / 2;
    line = lineFound;
    // Where the line is found, the fill shows only inside it: the two are painted side by side,
    // each pixel once, as the shape's own picture has them.
    FillPolygons(Points_, Counts_, g, m, lineFound, h);
    fill = !Counts_.empty() && Cover(width, height, Fill_);
    if (line) {
        // The line is what its outer edge covers less what the fill inside it covers: one
        // outline less to rasterise, and the two add up to the outer edge's coverage exactly.
        OuterPolygon(Points_, Counts_, g, m, h);
        line = Cover(width, height, Line_);
        if (line && fill) {
            const TBoxI b = Fill_.Box.Intersect(Line_.Box);
            for (int y = b.Y0; y < b.Y1; ++y) {
                unsigned char* to = Line_.Bytes.data() +
                                    std::ptrdiff_t{y - Line_.Box.Y0} * Line_.Stride - Line_.Box.X0;
                const unsigned char* inner = Fill_.Bytes.data() +
                                             std::ptrdiff_t{y - Fill_.Box.Y0} * Fill_.Stride -
                                             Fill_.Box.X0;
                for (int x = b.X0; x < b.X1; ++x)
                    to[x] = static_cast<unsigned char>(to[x] > inner[x] ? to[x] - inner[x] : 0);
            }
        }
    }
    return true;
}

namespace {

// Colour c (premultiplied) times coverage k / 255, rounded, two channels at a time.
inline std::uint32_t Scaled(std::uint32_t c, std::uint32_t k) {
    return ScalePair(c, k) | ScalePair(c >> 8, k) << 8;
}

// The sum of two premultiplied pixels, each channel held at 255.
inline std::uint32_t Sum(std::uint32_t a, std::uint32_t b) {
    const auto pair = [](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t sum = x + y;
        const std::uint32_t over = (sum >> 8) & 0x00010001u;
        return (sum | over * 0xFFu) & 0x00FF00FFu;
    };
    return pair(a & 0x00FF00FFu, b & 0x00FF00FFu) |
           pair((a >> 8) & 0x00FF00FFu, (b >> 8) & 0x00FF00FFu) << 8;
}

#if defined(__SSE2__)
// Four coverages (the low four 16-bit lanes, 0 to 255) times colour c, whose channels stand in
// 16-bit lanes twice over, rounded as Scaled does: four pixels.
inline __m128i ScaledFour(__m128i c, __m128i k) {
    const __m128i kk = _mm_unpacklo_epi16(k, k);
    const auto times = [c](__m128i two) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(c, two), _mm_set1_epi16(0x7F));
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    return _mm_packus_epi16(times(_mm_unpacklo_epi32(kk, kk)), times(_mm_unpackhi_epi32(kk, kk)));
}

// The running sums of four cells on from the sum before them (in every lane of `carry`),
// which becomes the last of them; then their levels as TCoverage::Level makes them, in the low
// four 16-bit lanes.
inline __m128i LevelsFour(const float* cells, __m128& carry) {
    __m128 v = _mm_loadu_ps(cells);
    v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4)));
    v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 8)));
    v = _mm_add_ps(v, carry);
    carry = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 magnitude = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    const __m128 level =
        _mm_add_ps(_mm_mul_ps(_mm_min_ps(magnitude, _mm_set1_ps(1.0f)), _mm_set1_ps(255.0f)),
                   _mm_set1_ps(0.5f));
    const __m128i k = _mm_cvttps_epi32(level);
    return _mm_packs_epi32(k, k);
}
#endif

// Pixels [first, end) of a row of a covered shape, from the cells of its fill (`inner`) and,
// where it has a line, of the line's outer edge (`outer`), whose cells left of `first` are
// zero. Returns the pixel that the sums at `end` give, which holds for the rest of the row.
std::uint32_t CoverRow(const float* inner, const float* outer, std::uint32_t fillColour,
                       std::uint32_t lineColour, int first, int end, std::uint32_t* out) {
    float innerSum = 0, outerSum = 0;
    int x = first;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i fill = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(fillColour)), zero);
    const __m128i line = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(lineColour)), zero);
    __m128 innerCarry = _mm_setzero_ps(), outerCarry = _mm_setzero_ps();
    for (; x + 4 <= end; x += 4) {
        const __m128i k = LevelsFour(inner + x, innerCarry);
        __m128i pixels = ScaledFour(fill, k);
        if (outer) {
            const __m128i o = LevelsFour(outer + x, outerCarry);
            pixels = _mm_adds_epu8(pixels, ScaledFour(line, _mm_subs_epu16(o, k)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), pixels);
    }
    innerSum = _mm_cvtss_f32(innerCarry);
    outerSum = _mm_cvtss_f32(outerCarry);
#endif
    const auto pixel = [&] {
        const std::uint32_t k = TCoverage::Level(innerSum);
        if (!outer) return Scaled(fillColour, k);
        const std::uint32_t o = TCoverage::Level(outerSum);
        return Sum(Scaled(fillColour, k), Scaled(lineColour, o > k ? o - k : 0));
    };
    for (; x < end; ++x) {
        innerSum += inner[x];
        if (outer) outerSum += outer[x];
        out[x] = pixel();
    }
    // Past the cells touched every cell adds nothing.
    return pixel();
}

}  // namespace

std::vector<TCoverLayer> TCoverPainter::Layers(const TShape& s, TDrawKind kind, const TMatrix& m,
                                               int width, int height, double opacity) {
    std::vector<TCoverLayer> layers;
    const TShapeGeometry g = GeometryOf(s, kind);
    if (g.Area.Empty()) return layers;
    const auto colour = [opacity](const TBrush& b) {
        return b.Kind() == TBrushKind::Solid ? PremultipliedPixel(b.Color(), opacity) : 0u;
    };
    const bool hasLine = HasLine(s);
    const std::uint32_t fillColour = colour(s.Fill()),
                        lineColour = hasLine ? colour(s.Stroke()) : 0u;
    if (fillColour == 0 && lineColour == 0) return layers;
    // The fill shows only inside the line: the two lie side by side, each pixel once, as the
    // shape's own picture has them. The line is what its outer edge covers less what the fill
    // inside it covers, so that the two add up to the outer edge's coverage exactly.
    const double h = s.Stroke().Thickness() / 2;
    FillPolygons(Points_, Counts_, g, m, hasLine, h);
    Rasterise(Coverage_, width, height);
    TBoxI box = Coverage_.Bounds();
    const bool fill = !box.Empty() && fillColour != 0;
    bool line = false;
    if (hasLine) {
        OuterPolygon(Points_, Counts_, g, m, h);
        Rasterise(Outer_, width, height);
        const TBoxI outer = Outer_.Bounds();
        line = !outer.Empty() && lineColour != 0;
        if (box.Empty())
            box = outer;
        else if (!outer.Empty())
            box = {std::min(box.X0, outer.X0), std::min(box.Y0, outer.Y0),
                   std::max(box.X1, outer.X1), std::max(box.Y1, outer.Y1)};
    }
    if (!fill && !line) {
        Coverage_.Clear();
        Outer_.Clear();
        return layers;
    }
    TCoverLayer layer{box, TSurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.Width(),
                                                                  box.Height()))};
    cairo_surface_flush(layer.Image.get());
    unsigned char* data = cairo_image_surface_get_data(layer.Image.get());
    const int stride = cairo_image_surface_get_stride(layer.Image.get());
    // Each pixel the fill's colour by its coverage and the line's by its own, straight from the
    // running sums of the cells: premultiplied, the two add up to a pixel no more than opaque.
    // Every cell left of the cells touched in a row is zero, and so is every pixel there in a new
    // image; right of them the sums hold.
    const TCoverage* outer = hasLine ? &Outer_ : nullptr;
    for (int y = box.Y0; y < box.Y1; ++y) {
        int first, end;
        Coverage_.Touched(y, first, end);
        if (outer) {
            int outerFirst, outerEnd;
            outer->Touched(y, outerFirst, outerEnd);
            first = std::min(first, outerFirst);
            end = std::max(end, outerEnd);
        }
        first = std::max(first, box.X0);
        end = std::min(end, box.X1);
        if (first >= end) continue;
        auto* out =
            reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t{y - box.Y0} * stride) - box.X0;
        const std::uint32_t tail = CoverRow(Coverage_.Cells(y), outer ? outer->Cells(y) : nullptr,
                                            fillColour, lineColour, first, end, out);
        if (tail != 0) std::fill(out + end, out + box.X1, tail);
    }
    Coverage_.Clear();
    Outer_.Clear();
    cairo_surface_mark_dirty(layer.Image.get());
    layers.push_back(std::move(layer));
    return layers;
}

void TCoverPainter::Paint(cairo_t* cr, const TShape& s, TDrawKind kind, const TMatrix& m,
                          double opacity) {
    const TShapeGeometry g = GeometryOf(s, kind);
    if (g.Area.Empty()) return;
    cairo_surface_t* target = cairo_get_target(cr);
    const int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
    const bool hasLine = HasLine(s);
    const bool found = hasLine && LineFound(s, kind);
    bool fill = false, line = false;
    if (!Regions(s, kind, m, w, h, found, fill, line)) return;
    // The brush is set in the shape's coordinates, the mask is placed in the image's. The
    // image starts clear, and the fill and a line found here lie side by side: adding them
    // gives each pixel both.
    const auto through = [&](const TBrush& brush, const TMask& mask) {
        cairo_save(cr);
        if (SetBrush(cr, brush, g.Area, opacity)) {
            const TSurfacePtr a8(cairo_image_surface_create_for_data(
                const_cast<unsigned char*>(mask.Bytes.data()), CAIRO_FORMAT_A8, mask.Box.Width(),
                mask.Box.Height(), mask.Stride));
            cairo_identity_matrix(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
            cairo_mask_surface(cr, a8.get(), mask.Box.X0, mask.Box.Y0);
        }
        cairo_restore(cr);
    };
    if (fill) through(s.Fill(), Fill_);
    if (line) through(s.Stroke(), Line_);
    if (hasLine && !found) {
        // A line whose area is not found here is Cairo's, over the fill.
        cairo_new_path(cr);
        AddShapePath(cr, s, kind);
        if (SetBrush(cr, s.Stroke(), g.Area, opacity)) {
            SetStrokeStyle(cr, s, kind);
            cairo_stroke(cr);
        }
        cairo_new_path(cr);
    }
}

}  // namespace render
