/*
 * Keeps a control's placement and works out what follows from it: its matrices, the layout of its
 * children and the control under a point. Its position and bounds objects call back into it, and
 * it turns the call into a change mark or a realign. A resize runs down to the children and, when
 * the control is aligned, up to the parent. Hit testing runs the matrices backwards, from parent
 * to local coordinates, one level at a time.
 */
#include "scene/Control.h"

#include <cmath>

#include "scene/ClassRegistry.h"

namespace scene {

// ---- TPosition, TBounds, TControlSize -------------------------------------------------------

const TTypeInfo& TPosition::StaticTypeInfo() {
    static const TTypeInfo info("TPosition", nullptr,
                                {props::Float("X", &TPosition::X, &TPosition::SetX),
                                 props::Float("Y", &TPosition::Y, &TPosition::SetY)});
    return info;
}

void TPosition::SetPoint(TPointF p) {
    // An equal point ends here without a callback. P_ is stored first so that the callback can
    // read the new value: from (2, 3), SetX(5) arrives as (5, 3).
    if (p == P_) return;
    P_ = p;
    if (OnChange) OnChange();
}

const TTypeInfo& TBounds::StaticTypeInfo() {
    static const TTypeInfo info("TBounds", nullptr,
                                {props::Float("Left", &TBounds::Left, &TBounds::SetLeft),
                                 props::Float("Top", &TBounds::Top, &TBounds::SetTop),
                                 props::Float("Right", &TBounds::Right, &TBounds::SetRight),
                                 props::Float("Bottom", &TBounds::Bottom, &TBounds::SetBottom)});
    return info;
}

void TBounds::SetRect(TRectF r) {
    if (r == R_) return;
    R_ = r;
    if (OnChange) OnChange();
}

const TTypeInfo& TControlSize::StaticTypeInfo() {
    static const TTypeInfo info(
        "TControlSize", nullptr,
        {props::Float("Width", &TControlSize::Width, &TControlSize::SetWidth),
         props::Float("Height", &TControlSize::Height, &TControlSize::SetHeight),
         props::Boolean("PlatformDefault", &TControlSize::PlatformDefault,
                        &TControlSize::SetPlatformDefault)});
    return info;
}

// No size is held here, so Size.Width and Width are one value and the later write wins.
// SetWidth(-3) ends in TControl::SetSize and reads back as 0.
float TControlSize::Width() const { return C_.Width(); }
float TControlSize::Height() const { return C_.Height(); }
void TControlSize::SetWidth(float v) { C_.SetWidth(v); }
void TControlSize::SetHeight(float v) { C_.SetHeight(v); }

// ---- TControl --------------------------------------------------------------------------------

const TTypeInfo& TControl::StaticTypeInfo() {
    // The casts pick the non-const overload of accessors that exist twice; Size has only one. The
    // Align names stand in the order of the TAlignLayout enumerators, so a new enumerator needs
    // its name at the same place.
    static const TTypeInfo info(
        "TControl", &TObject::StaticTypeInfo(),
        {props::Object("Position", static_cast<TPosition& (TControl::*)()>(&TControl::Position)),
         props::Float("Width", &TControl::Width, &TControl::SetWidth),
         props::Float("Height", &TControl::Height, &TControl::SetHeight),
         props::Object("Size", &TControl::Size),
         props::Object("Scale", static_cast<TPosition& (TControl::*)()>(&TControl::Scale)),
         props::Float("RotationAngle", &TControl::RotationAngle, &TControl::SetRotationAngle),
         props::Object("RotationCenter",
                       static_cast<TPosition& (TControl::*)()>(&TControl::RotationCenter)),
         props::Boolean("Visible", &TControl::Visible, &TControl::SetVisible),
         props::Boolean("HitTest", &TControl::HitTest, &TControl::SetHitTest),
         props::Boolean("Enabled", &TControl::Enabled, &TControl::SetEnabled),
         props::Float("Opacity", &TControl::Opacity, &TControl::SetOpacity),
         props::Enum("Align",
                     {"None", "Top", "Bottom", "Left", "Right", "Client", "Center", "Vertical",
                      "Horizontal"},
                     &TControl::Align, &TControl::SetAlign),
         props::Object("Margins", static_cast<TBounds& (TControl::*)()>(&TControl::Margins)),
         props::Object("Padding", static_cast<TBounds& (TControl::*)()>(&TControl::Padding)),
         props::Integer("TabOrder", &TControl::TabOrder, &TControl::SetTabOrder),
         props::Boolean("Locked", &TControl::Locked, &TControl::SetLocked),
         props::Event("OnMouseDown", &TControl::OnMouseDown),
         props::Event("OnMouseUp", &TControl::OnMouseUp),
         props::Event("OnClick", &TControl::OnClick)});
    return info;
}

TControl::TControl() {
    // The callbacks capture `this`, so they hold only while the control stays at one address.
    // Position, Scale and RotationCenter do not enter the children's layout area, so no realign is
    // needed.
    Position_.OnChange = [this] { GeometryChanged(); };
    Scale_.OnChange = [this] { GeometryChanged(); };
    RotationCenter_.OnChange = [this] { GeometryChanged(); };
    Margins_.OnChange = [this] {
        if (Align_ != TAlignLayout::None) RequestParentRealign();
    };
    Padding_.OnChange = [this] { Realign(); };
}

void TControl::SetSize(float w, float h) {
    // Negative sizes (and NaN) are stored as 0.
    if (!(w > 0)) w = 0;
    if (!(h > 0)) h = 0;
    // Compared after the clamp, so asking for -5 at width 0 changes nothing. Returning here also
    // stops a layout pass that sets an unchanged size from asking for another pass.
    if (w == Width_ && h == Height_) return;
    Width_ = w;
    Height_ = h;
    MarkChanged(TChange::Geometry);
    Resized();
}

void TControl::Resized() {
    Realign();
    // An aligned control's size feeds its parent's layout. If that parent is a control whose own
    // pass caused this resize, its Aligning_ flag makes it ignore the request.
    if (Align_ != TAlignLayout::None) RequestParentRealign();
}

void TControl::SetRotationAngle(float v) {
    if (v == RotationAngle_) return;
    RotationAngle_ = v;
    GeometryChanged();
}

void TControl::SetVisible(bool v) {
    if (v == Visible_) return;
    Visible_ = v;
    MarkChanged(TChange::Visibility);
}

void TControl::SetEnabled(bool v) {
    // Only input depends on it: a disabled control is drawn as an enabled one.
    Enabled_ = v;
}

void TControl::SetOpacity(float v) {
    if (v == Opacity_) return;
    Opacity_ = v;
    MarkChanged(TChange::Opacity);
}

void TControl::SetAlign(TAlignLayout v) {
    if (v == Align_) return;
    Align_ = v;
    RequestParentRealign();
}

void TControl::GeometryChanged() { MarkChanged(TChange::Geometry); }

TControl* TControl::ParentControl() const {
    // Asked for every level of every absolute matrix. The scene's own type descriptions answer
    // in a few steps along a chain of pointers, where a dynamic_cast that fails (the top
    // control's parent is the form) compares type names all the way up.
    TObject* p = Parent();
    // The static_cast relies on the descriptions mirroring the C++ bases: a class derived from
    // TControl must chain its info to TControl's, as TLayout does, or its children will not see it
    // as a control.
    return p && p->TypeInfo().InheritsFrom(StaticTypeInfo()) ? static_cast<TControl*>(p) : nullptr;
}

void TControl::RequestParentRealign() {
    if (TObject* p = Parent()) p->Realign();
}

void TControl::ChildAdded(TObject* child) {
    if (auto* c = dynamic_cast<TControl*>(child); c && c->Align() != TAlignLayout::None) Realign();
}

void TControl::ChildRemoved(TObject* child) {
    if (auto* c = dynamic_cast<TControl*>(child); c && c->Align() != TAlignLayout::None) Realign();
}

void TControl::Realign() {
    if (Aligning_) return;  // children resized by this pass ask again; one pass is enough
    Aligning_ = true;
    const TRectF pad = Padding_.Rect();
    // Right and Bottom are edges, not lengths: Width 100 with Padding 10 on the left and 20 on the
    // right gives an area from 10 to 80.
    AlignChildren(*this, {pad.Left, pad.Top, Width_ - pad.Right, Height_ - pad.Bottom});
    Aligning_ = false;
}

TMatrix TControl::LocalMatrix() const {
    const double sx = Scale_.X(), sy = Scale_.Y();
    // Most controls are not turned: a scale and a move, which the products below come to.
    if (!(std::fabs(static_cast<double>(RotationAngle_)) > 0.0001))
        return {
            sx, 0, 0, sy, static_cast<double>(Position_.X()), static_cast<double>(Position_.Y())};
    // The pivot is a fraction of the scaled size, because the product below applies Scale first.
    // Width 100, scale 2 and centre 0.5 give cx = 100, the middle of the 200 units covered.
    const double cx = static_cast<double>(RotationCenter_.X()) * Width_ * sx;
    const double cy = static_cast<double>(RotationCenter_.Y()) * Height_ * sy;
    const TMatrix m = TMatrix::Translate(cx, cy) * TMatrix::Rotate(RotationAngle_) *
                      TMatrix::Translate(-cx, -cy) * TMatrix::Scale(sx, sy);
    return TMatrix::Translate(Position_.X(), Position_.Y()) * m;
}

TMatrix TControl::AbsoluteMatrix() const {
    TMatrix m = LocalMatrix();
    // The parent goes on the left because its matrix applies after those below it. With a child at
    // (5, 5) in a parent at (10, 0) scaled by 2, local (0, 0) becomes (5, 5), then (20, 10).
    for (const TControl* p = ParentControl(); p; p = p->ParentControl()) m = p->LocalMatrix() * m;
    return m;
}

TPointF TControl::LocalToAbsolute(TPointF p) const {
    double x, y;
    AbsoluteMatrix().Map(p.X, p.Y, x, y);
    return {static_cast<float>(x), static_cast<float>(y)};
}

TRectF TControl::AbsoluteRect() const {
    const TMatrix m = AbsoluteMatrix();
    double l, t, r, b;
    m.Map(0, 0, l, t);
    // Two corners do not make a bounding box once the control is turned: after a half turn about
    // its centre, a 100 by 50 control at (0, 0) gives Left 100 and Right 0.
    m.Map(Width_, Height_, r, b);
    return {static_cast<float>(l), static_cast<float>(t), static_cast<float>(r),
            static_cast<float>(b)};
}

bool TControl::PointInObjectLocal(float x, float y) const {
    return x >= 0 && y >= 0 && x <= Width_ && y <= Height_;
}

TControl* TControl::ObjectAtPoint(TPointF absolute, TPointF* local) {
    double x = absolute.X, y = absolute.Y;
    if (const TControl* parent = ParentControl()) {
        TMatrix inv;
        // The search below expects parent coordinates, which under a form are the absolute ones
        // already. A parent chain scaled to zero has no inverse, so it gives no hit.
        if (!parent->AbsoluteMatrix().Invert(inv)) return nullptr;
        inv.Map(absolute.X, absolute.Y, x, y);
    }
    return ObjectAtParentPoint(x, y, local);
}

TControl* TControl::ObjectAtParentPoint(double px, double py, TPointF* local) {
    if (!Visible_ || !Enabled_) return nullptr;
    // A control scaled to nothing shows nothing, and nothing inside it can be hit.
    TMatrix inv;
    if (!LocalMatrix().Invert(inv)) return nullptr;
    double x, y;
    inv.Map(px, py, x, y);
    // Children are tried before this control's own HitTest and shape, so a child can be hit where
    // it sticks out of its parent. The unsigned index is tested before it is decremented: three
    // children go 2, 1, 0.
    for (std::size_t i = ChildrenCount(); i-- > 0;)
        if (auto* c = dynamic_cast<TControl*>(Children(i)))
            if (TControl* hit = c->ObjectAtParentPoint(x, y, local)) return hit;
    if (!HitTest_) return nullptr;
    if (!PointInObjectLocal(static_cast<float>(x), static_cast<float>(y))) return nullptr;
    // Only the control that is returned writes here, so a miss leaves the caller's point as it
    // was.
    if (local) *local = {static_cast<float>(x), static_cast<float>(y)};
    return this;
}

void TControl::SetFocus() {
    if (!CanFocus()) return;
    RequestFocus();
}

bool TControl::Shown() const {
    for (const TControl* c = this; c; c = c->ParentControl())
        if (!c->Visible_ || !c->Enabled_) return false;
    return true;
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, float x, float y) {
    if (OnMouseDown) OnMouseDown.Fn(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, float x, float y) {
    if (OnMouseUp) OnMouseUp.Fn(this, button, shift, x, y);
}

// ---- TLayout ---------------------------------------------------------------------------------

const TTypeInfo& TLayout::StaticTypeInfo() {
    static const TTypeInfo info("TLayout", &TControl::StaticTypeInfo(), {});
    return info;
}

// With HitTest off, a press on an empty part of the layout falls to what lies behind it, while its
// children can still be hit.
TLayout::TLayout() { SetHitTest(false); }

namespace {
const TRegisterClass<TLayout> RegisterLayout;
}  // namespace

}  // namespace scene
