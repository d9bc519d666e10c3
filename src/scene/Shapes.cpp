/*
 * Implements observable fills and strokes and the shapes that use them, including the hit test of
 * a pie wedge. A change travels upwards through OnChange callbacks: a gradient position tells its
 * gradient, the gradient its brush, and the brush its shape, which marks itself for repainting.
 * Setters compare first, so setting an equal value stays silent. Type descriptions link to their
 * parent's, and objects at the end register the concrete shapes.
 */
#include "scene/Shapes.h"

#include <cmath>
#include <numbers>

#include "scene/ClassRegistry.h"

namespace scene {

// ---- TGradient -------------------------------------------------------------------------------

const TTypeInfo& TGradient::StaticTypeInfo() {
    // Built on the first call and shared afterwards. The casts pick the non-const accessor from
    // each overloaded pair, and the style names stand in the order of TGradientStyle's
    // enumerators.
    static const TTypeInfo info(
        "TGradient", nullptr,
        {props::Enum("Style", {"Linear", "Radial"}, &TGradient::Style, &TGradient::SetStyle),
         props::Object("StartPosition",
                       static_cast<TPosition& (TGradient::*)()>(&TGradient::StartPosition)),
         props::Object("StopPosition",
                       static_cast<TPosition& (TGradient::*)()>(&TGradient::StopPosition))});
    return info;
}

// The callbacks capture this, so they stay bound to this one object's address.
TGradient::TGradient() : Points_{{TAlphaColors::Black, 0}, {TAlphaColors::White, 1}} {
    StartPosition_.OnChange = [this] { Changed(); };
    StopPosition_.OnChange = [this] { Changed(); };
}

// The points are not among the published properties above, so they are copied here. The cast does
// no check of its own: src must be a TGradient.
void TGradient::Assign(const TPersistent& src) {
    TPersistent::Assign(src);
    SetPoints(static_cast<const TGradient&>(src).Points_);
}

void TGradient::SetStyle(TGradientStyle v) {
    if (v == Style_) return;
    Style_ = v;
    Changed();
}

void TGradient::SetPoints(std::vector<TGradientPoint> points) {
    if (points == Points_) return;
    Points_ = std::move(points);
    Changed();
}

// An index past the end is ignored, which lets TBrush::SetColor ask for point 0 even when there
// are no points.
void TGradient::SetPointColor(std::size_t i, TAlphaColor c) {
    if (i >= Points_.size() || Points_[i].Color == c) return;
    Points_[i].Color = c;
    Changed();
}

// ---- TBrush, TStrokeBrush --------------------------------------------------------------------

const TTypeInfo& TBrush::StaticTypeInfo() {
    static const TTypeInfo info(
        "TBrush", nullptr,
        {props::Enum("Kind", {"None", "Solid", "Gradient"}, &TBrush::Kind, &TBrush::SetKind),
         props::Color("Color", &TBrush::Color, &TBrush::SetColor),
         props::Object("Gradient", static_cast<TGradient& (TBrush::*)()>(&TBrush::Gradient))});
    return info;
}

TBrush::TBrush(TBrushKind kind, TAlphaColor color) : Kind_(kind), Color_(color) {
    // Gradient edits are reported whatever the brush's kind, even while a solid colour is in use.
    Gradient_.OnChange = [this] { Changed(); };
}

void TBrush::SetKind(TBrushKind v) {
    if (v == Kind_) return;
    Kind_ = v;
    Changed();
}

TAlphaColor TBrush::Color() const {
    if (Kind_ == TBrushKind::Gradient && !Gradient_.Points().empty())
        return Gradient_.Points().front().Color;
    return Color_;
}

void TBrush::SetColor(TAlphaColor v) {
    // On a black to white gradient, setting red gives red to white. Color_ is kept in step, so a
    // later switch to Solid paints red. Changed is not called here because SetPointColor, on a
    // real change, reaches it through Gradient_.OnChange.
    if (Kind_ == TBrushKind::Gradient) {
        // A gradient takes the colour as its first point's; the other points stay.
        Color_ = v;
        Gradient_.SetPointColor(0, v);
        return;
    }
    if (v == Color_) return;
    Color_ = v;
    Changed();
}

const TTypeInfo& TStrokeBrush::StaticTypeInfo() {
    static const TTypeInfo info(
        "TStrokeBrush", &TBrush::StaticTypeInfo(),
        {props::Float("Thickness", &TStrokeBrush::Thickness, &TStrokeBrush::SetThickness)});
    return info;
}

TStrokeBrush::TStrokeBrush() : TBrush(TBrushKind::Solid, TAlphaColors::Black) {}

void TStrokeBrush::SetThickness(float v) {
    // Written as a negated comparison so that NaN, like a negative thickness, becomes 0; a stored
    // NaN would never compare equal and would defeat the check below.
    if (!(v >= 0)) v = 0;
    if (v == Thickness_) return;
    Thickness_ = v;
    Changed();
}

// ---- Shapes ----------------------------------------------------------------------------------

const TTypeInfo& TShape::StaticTypeInfo() {
    static const TTypeInfo info(
        "TShape", &TControl::StaticTypeInfo(),
        {props::Object("Fill", static_cast<TBrush& (TShape::*)()>(&TShape::Fill)),
         props::Object("Stroke", static_cast<TStrokeBrush& (TShape::*)()>(&TShape::Stroke))});
    return info;
}

TShape::TShape() {
    Fill_.OnChange = [this] { MarkChanged(TChange::Paint); };
    Stroke_.OnChange = [this] { MarkChanged(TChange::Paint); };
}

// The inset keeps a stroke centred on this outline inside the control: a 100 by 50 control with
// thickness 4 gives (2, 2, 98, 48).
TRectF TShape::ShapeRect() const {
    TRectF r = LocalRect();
    if (Stroke_.Kind() != TBrushKind::None) {
        const float h = Stroke_.Thickness() / 2;
        r = {r.Left + h, r.Top + h, r.Right - h, r.Bottom - h};
    }
    return r;
}

const TTypeInfo& TRectangle::StaticTypeInfo() {
    static const TTypeInfo info("TRectangle", &TShape::StaticTypeInfo(), {});
    return info;
}

const TTypeInfo& TEllipse::StaticTypeInfo() {
    static const TTypeInfo info("TEllipse", &TShape::StaticTypeInfo(), {});
    return info;
}

const TTypeInfo& TCircle::StaticTypeInfo() {
    static const TTypeInfo info("TCircle", &TEllipse::StaticTypeInfo(), {});
    return info;
}

const TTypeInfo& TPie::StaticTypeInfo() {
    static const TTypeInfo info(
        "TPie", &TEllipse::StaticTypeInfo(),
        {props::Float("StartAngle", &TPie::StartAngle, &TPie::SetStartAngle),
         props::Float("EndAngle", &TPie::EndAngle, &TPie::SetEndAngle)});
    return info;
}

// Angles are stored as given, not wrapped to one turn, because their difference carries the
// direction: from 0, an end of 270 sweeps clockwise, while -90 sweeps a quarter the other way.
void TPie::SetStartAngle(float v) {
    if (v == StartAngle_) return;
    StartAngle_ = v;
    MarkChanged(TChange::Paint);
}

void TPie::SetEndAngle(float v) {
    if (v == EndAngle_) return;
    EndAngle_ = v;
    MarkChanged(TChange::Paint);
}

// A 100 by 60 control with thickness 2 has centre (50, 30) and radii 49 and 29. A thick stroke can
// bring a radius to zero or below, so callers must check before dividing.
void TPie::ArcGeometry(float& cx, float& cy, float& rx, float& ry) const {
    const float t = Stroke().Thickness();
    cx = Width() / 2;
    cy = Height() / 2;
    rx = (Width() - t) / 2;
    ry = (Height() - t) / 2;
}

float TPie::Sweep() const {
    const float s = EndAngle_ - StartAngle_;
    return std::fmax(-360.0f, std::fmin(360.0f, s));
}

// With the default angles 0 and -90 in a 100 by 100 control, point (60, 20) has an angle of about
// -71.6, lies 71.6 along the sweep and is inside. Point (60, 80) comes out at -71.6, wraps to
// 288.4 and is outside.
bool TPie::PointInObjectLocal(float x, float y) const {
    const float sweep = Sweep();
    if (sweep == 0) return false;
    float cx, cy, rx, ry;
    ArcGeometry(cx, cy, rx, ry);
    if (!(rx > 0) || !(ry > 0)) return false;
    // In the ellipse's own unit circle the wedge is an ordinary circular sector.
    const double dx = (x - cx) / static_cast<double>(rx);
    const double dy = (y - cy) / static_cast<double>(ry);
    if (dx * dx + dy * dy > 1) return false;
    if (std::fabs(sweep) >= 360) return true;
    const double angle = std::atan2(dy, dx) * 180 / std::numbers::pi;
    // How far the point lies from the start edge, in the direction of the sweep.
    double along = sweep > 0 ? angle - StartAngle_ : StartAngle_ - angle;
    // fmod keeps the sign of its first argument, so a negative remainder needs one more turn to
    // land in the range the sweep is compared with.
    along = std::fmod(along, 360.0);
    if (along < 0) along += 360;
    return along <= std::fabs(sweep);
}

namespace {
// Nothing refers to these objects by name; they exist for what their construction does during
// static initialisation. TShape itself is not registered here.
const TRegisterClass<TRectangle> RegisterRectangle;
const TRegisterClass<TEllipse> RegisterEllipse;
const TRegisterClass<TCircle> RegisterCircle;
const TRegisterClass<TPie> RegisterPie;
}  // namespace

}  // namespace scene
