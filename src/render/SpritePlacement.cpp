#include "render/SpritePlacement.h"

#include <algorithm>
#include <cmath>

#include "render/Brush.h"
#include "render/ShapeCoverage.h"
#include "scene/Shapes.h"

using scene::TBoxI;
using scene::TBrushKind;
using scene::TControl;
using scene::TMatrix;
using scene::TRectD;
using scene::TShape;

namespace render {

namespace {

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
TBoxI TouchedPixels(const TMatrix& m, const TRectD& local, int margin, double dx = 0,
                    double dy = 0) {
    const TRectD r = MapBounds(m, local);
    return {ClampToInt(dx + std::floor(r.Left)) - margin,
            ClampToInt(dy + std::floor(r.Top)) - margin,
            ClampToInt(dx + std::ceil(r.Right)) + margin,
            ClampToInt(dy + std::ceil(r.Bottom)) + margin};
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

// The part of a rectangle's own area that it paints opaque: its fill, and its stroke too
// when that is opaque.
TRectD OpaqueArea(const TShape& s) {
    if (!OpaqueBrush(s.Fill())) return {};
    const scene::TStrokeBrush& stroke = s.Stroke();
    if (stroke.Kind() == TBrushKind::Solid && IsOpaque(stroke.Color()) && stroke.Thickness() > 0)
        return {0, 0, s.Width(), s.Height()};
    const scene::TRectF r = s.ShapeRect();
    return {r.Left, r.Top, r.Right, r.Bottom};
}

// Places a sprite for the local rectangle `extent` grown by `margin` pixels. The sprite keeps
// the control's offset from the pixel grid, so that a control moved by whole pixels keeps the
// very same sprite, also while it slides out of the frame. Only a sprite larger than the whole
// frame, or wider or higher than an image may be, is cut to the frame; and the sprite of a curved
// or turned outline is cut to the canvas (the whole device frame, of which `frame` may be a
// part): where Cairo's scan converter meets the edge of what it draws into, it clips the outline
// there and samples the rows the clipped edges cross more finely, so that the pixels along the
// outline come out a few levels different from those of the same outline drawn unclipped.
void PlaceSprite(const TMatrix& device, const TRectD& extent, int margin, const TBoxI& frame,
                 const TBoxI* canvas, TBoxI& box, TMatrix& matrix) {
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
    if (canvas) box = box.Intersect(*canvas);
    matrix = grid;
    matrix.E -= box.X0 - ox;
    matrix.F -= box.Y0 - oy;
}

}  // namespace

void PlaceItem(const TControl& c, TDrawKind kind, const TMatrix& device, double op,
               const TRectD* ink, const TBoxI& frame, const TBoxI& canvas, TItemState& state,
               TBoxI& itemBox, TBoxI& itemOpaque) {
    state = {};
    itemBox = {};
    itemOpaque = {};

    const auto* shape = IsShape(kind) ? static_cast<const TShape*>(&c) : nullptr;
    TRectD extent{0, 0, c.Width(), c.Height()};
    if (shape) {
        extent = ShapeExtent(*shape, kind);
    } else {
        if (ink) extent = extent.Union(*ink);
    }
    // A control wholly beyond the frame, as most of a scrolling row of them is, has nothing
    // to place: every box below lies within two pixels of its extent, and one more for the
    // rounding of a sprite's offset from the pixel grid.
    if (TouchedPixels(device, extent, 4).Intersect(frame).Empty()) return;
    state.Sprite =
        kind == TDrawKind::Button || (shape && !(kind == TDrawKind::Rectangle && Upright(device) &&
                                                 shape->Fill().Kind() != TBrushKind::Gradient &&
                                                 shape->Stroke().Kind() != TBrushKind::Gradient));

    TRectD opaque;
    if (shape && kind == TDrawKind::Rectangle && Upright(device) && op == 1)
        opaque = OpaqueArea(*shape);

    if (!state.Sprite) {
        itemBox = TouchedPixels(device, extent, 2).Intersect(frame);
        if (!opaque.Empty()) itemOpaque = CoveredPixels(device, opaque, 0, 0).Intersect(frame);
    } else {
        // A rectangle without a line is its fill's exact coverage, which reaches no pixel
        // outside it and covers every pixel inside it whole; curves and Cairo's lines are given
        // a pixel more all round.
        const bool exact =
            kind == TDrawKind::Rectangle && shape->Stroke().Kind() == TBrushKind::None;
        const bool straight = kind == TDrawKind::Rectangle && Upright(device);
        PlaceSprite(device, extent, exact ? 0 : 1, frame, straight ? nullptr : &canvas,
                    state.SpriteBox, state.SpriteMatrix);
        state.Covered = shape && SolidFillsOnly(*shape, kind);
        itemBox = state.SpriteBox.Intersect(frame);
        if (!opaque.Empty())
            itemOpaque = (exact ? InsidePixels(state.SpriteMatrix, opaque, state.SpriteBox.X0,
                                               state.SpriteBox.Y0)
                                : CoveredPixels(state.SpriteMatrix, opaque, state.SpriteBox.X0,
                                                state.SpriteBox.Y0))
                             .Intersect(frame);
    }
    // The text's sprite reaches as far beyond its ink as the control's box does.
    // Glyphs are rasterised whole and placed on whole pixels, whatever the clip.
    if (ink) PlaceSprite(device, *ink, 2, frame, nullptr, state.TextBox, state.TextMatrix);
}

}  // namespace render
