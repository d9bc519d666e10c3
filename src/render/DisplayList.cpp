#include "render/DisplayList.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "render/Brush.h"
#include "render/ShapeCoverage.h"
#include "scene/Form.h"
#include "scene/Shapes.h"
#include "scene/Text.h"

using scene::TBoxI;
using scene::TBrushKind;
using scene::TControl;
using scene::TMatrix;
using scene::TRectD;
using scene::TShape;
using scene::TTypeInfo;

namespace render {

bool TDrawItem::SameAs(const TDrawItem& o) const {
    return Serial == o.Serial && Kind == o.Kind && Device == o.Device && Opacity == o.Opacity &&
           Box == o.Box && Text == o.Text;
}

namespace {

// Classes are told apart through the scene's own type descriptions, which is a short walk up
// a chain of pointers; a dynamic_cast for every control of every frame costs more.
struct TKinds {
    const TTypeInfo* Control = &TControl::StaticTypeInfo();
    const TTypeInfo* Shape = &TShape::StaticTypeInfo();
    const TTypeInfo* Ellipse = &scene::TEllipse::StaticTypeInfo();
    const TTypeInfo* Circle = &scene::TCircle::StaticTypeInfo();
    const TTypeInfo* Pie = &scene::TPie::StaticTypeInfo();
    const TTypeInfo* Text = &scene::TTextControl::StaticTypeInfo();
    const TTypeInfo* Button = &scene::TButton::StaticTypeInfo();
};

const TKinds& Kinds() {
    static const TKinds kinds;
    return kinds;
}

}  // namespace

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

const TControl* AsControl(const scene::TObject* o) {
    return o->TypeInfo().InheritsFrom(*Kinds().Control) ? static_cast<const TControl*>(o) : nullptr;
}

// Cairo refuses a transform that is not finite or not invertible, and nothing of such a
// control would show anyway.
bool Usable(const TMatrix& m) {
    const double det = m.A * m.D - m.B * m.C;
    return std::isfinite(m.A) && std::isfinite(m.B) && std::isfinite(m.C) && std::isfinite(m.D) &&
           std::isfinite(m.E) && std::isfinite(m.F) && std::isfinite(det) && det != 0;
}

bool Reaches(const TControl& c, const TMatrix& parent, double opacity, TMatrix& device, double& op) {
    if (!c.Visible() || !(c.Width() >= 1) || !(c.Height() >= 1)) return false;
    op = opacity * std::clamp(static_cast<double>(c.Opacity()), 0.0, 1.0);
    if (!(op > 0)) return false;
    device = parent * c.LocalMatrix();
    return Usable(device);
}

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

bool MakeItem(const TControl& c, TDrawKind kind, const TMatrix& device, double op, const TBoxI& frame,
              const TBoxI& canvas, const TTextLayout* text, TDrawItem& item, TItemState& state) {
    item = {};
    state = {};
    item.Control = &c;
    item.Serial = c.Serial();
    item.Kind = kind;
    item.Device = device;
    item.Opacity = op;

    const auto* shape = IsShape(kind) ? static_cast<const TShape*>(&c) : nullptr;
    TRectD extent{0, 0, c.Width(), c.Height()};
    if (shape) {
        extent = ShapeExtent(*shape, kind);
    } else {
        item.Text = text;
        extent = extent.Union(item.Text->Ink());
    }
    state.Sprite = kind == TDrawKind::Button ||
                  (shape && !(kind == TDrawKind::Rectangle && Upright(device) &&
                              shape->Fill().Kind() != TBrushKind::Gradient &&
                              shape->Stroke().Kind() != TBrushKind::Gradient));

    TRectD opaque;
    if (shape && kind == TDrawKind::Rectangle && Upright(device) && op == 1) opaque = OpaqueArea(*shape);

    if (!state.Sprite) {
        item.Box = TouchedPixels(device, extent, 2).Intersect(frame);
        if (!opaque.Empty()) item.Opaque = CoveredPixels(device, opaque, 0, 0).Intersect(frame);
    } else {
        // A rectangle without a line is its fill's exact coverage, which reaches no pixel
        // outside it and covers every pixel inside it whole; curves and Cairo's lines are given
        // a pixel more all round.
        const bool exact = kind == TDrawKind::Rectangle && shape->Stroke().Kind() == TBrushKind::None;
        const bool straight = kind == TDrawKind::Rectangle && Upright(device);
        PlaceSprite(device, extent, exact ? 0 : 1, frame, straight ? nullptr : &canvas, state.SpriteBox,
                    state.SpriteMatrix);
        state.Covered = shape && SolidFillsOnly(*shape, kind);
        item.Box = state.SpriteBox.Intersect(frame);
        if (!opaque.Empty())
            item.Opaque = (exact ? InsidePixels(state.SpriteMatrix, opaque, state.SpriteBox.X0, state.SpriteBox.Y0)
                                 : CoveredPixels(state.SpriteMatrix, opaque, state.SpriteBox.X0, state.SpriteBox.Y0))
                              .Intersect(frame);
    }
    // The text's sprite reaches as far beyond its ink as the control's box does.
    // Glyphs are rasterised whole and placed on whole pixels, whatever the clip.
    if (item.Text) PlaceSprite(device, item.Text->Ink(), 2, frame, nullptr, state.TextBox, state.TextMatrix);
    // A control may lie wholly beyond the frame, as most of a scrolling row of them does.
    return !item.Box.Empty();
}

namespace {

void Collect(const scene::TObject& parent, const TMatrix& m, double opacity, const TBoxI& frame,
             const TBoxI& canvas, TDisplayList& out, TItemStates* states, const TTextSource& text) {
    for (std::size_t i = 0; i < parent.ChildrenCount(); ++i) {
        const TControl* c = AsControl(parent.Children(i));
        TMatrix device;
        double op = 0;
        if (!c || !Reaches(*c, m, opacity, device, op)) continue;
        if (const auto kind = DrawKindOf(*c)) {
            const TTextLayout* layout =
                HasText(*kind) ? &text(static_cast<const scene::TTextControl&>(*c), device) : nullptr;
            TDrawItem item;
            TItemState state;
            if (MakeItem(*c, *kind, device, op, frame, canvas, layout, item, state)) {
                out.push_back(item);
                if (states) states->push_back(state);
            }
        }
        Collect(*c, device, op, frame, canvas, out, states, text);
    }
}

}  // namespace

TDisplayList CollectDrawItems(const scene::TForm& form, const TMatrix& base, TBoxI frame,
                              const TTextSource& text, std::optional<TBoxI> canvas,
                              TItemStates* states) {
    TDisplayList out;
    if (states) states->clear();
    if (Usable(base)) Collect(form, base, 1.0, frame, canvas.value_or(frame), out, states, text);
    return out;
}

}  // namespace render
