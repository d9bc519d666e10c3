/*
 * Walks the scene tree from a form down and turns each control that paints something into a flat
 * item. Collect drives it: Reaches decides whether a control and its subtree are drawn and gives
 * the transform and opacity, BuildItem finds the kind and the text layout, and MakeItem fills the
 * item and has PlaceItem work out its pixels. Transform and opacity are handed down the recursion,
 * so a child builds on its parent's values.
 */
#include "render/DisplayList.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "scene/Form.h"
#include "scene/Shapes.h"
#include "scene/Text.h"

using scene::TBoxI;
using scene::TControl;
using scene::TMatrix;
using scene::TShape;
using scene::TTypeInfo;

namespace render {

// Text is compared by address, so an equal layout held elsewhere counts as a change.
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

// The table is filled on the first call and shared by all later ones.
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
        // A shape of any other class is drawn as a rectangle.
        return TDrawKind::Rectangle;
    }
    // Tested before Text: BuildItem casts both kinds to TTextControl, so a button is a text
    // control too and would otherwise come out as a label.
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
    // Finite entries can still multiply to infinity, so the determinant gets its own finite test.
    // A scale of 0 along one axis makes it 0.
    const double det = m.A * m.D - m.B * m.C;
    return std::isfinite(m.A) && std::isfinite(m.B) && std::isfinite(m.C) && std::isfinite(m.D) &&
           std::isfinite(m.E) && std::isfinite(m.F) && std::isfinite(det) && det != 0;
}

bool Reaches(const TControl& c, const TMatrix& parent, double opacity, TMatrix& device,
             double& op) {
    if (!c.Visible() || !(c.Width() >= 1) || !(c.Height() >= 1)) return false;
    // Each level is clamped before it multiplies: 1.5 under a parent at 0.5 gives 0.5, not 0.75.
    op = opacity * std::clamp(static_cast<double>(c.Opacity()), 0.0, 1.0);
    // Written as a negation so that a NaN opacity, which passes through the clamp, is refused as
    // well.
    if (!(op > 0)) return false;
    // The local matrix applies first, then the parent's. The outputs mean something only when the
    // result is true, as op and device may be set before a refusal.
    device = parent * c.LocalMatrix();
    return Usable(device);
}

bool MakeItem(const TControl& c, TDrawKind kind, const TMatrix& device, double op,
              const TBoxI& frame, const TBoxI& canvas, const TTextLayout* text, TDrawItem& item,
              TItemState& state) {
    // Clears whatever a reused item held, so Text stays null for a shape.
    item = {};
    item.Control = &c;
    item.Serial = c.Serial();
    item.Kind = kind;
    item.Device = device;
    item.Opacity = op;
    if (!IsShape(kind)) item.Text = text;
    // Without text the ink pointer is null; Box and Opaque are filled in here, so the test below
    // must come after.
    PlaceItem(c, kind, device, op, item.Text ? &item.Text->Ink() : nullptr, frame, canvas, state,
              item.Box, item.Opaque);
    // A control may lie wholly beyond the frame, as most of a scrolling row of them does.
    return !item.Box.Empty();
}

bool BuildItem(const TControl& c, const TMatrix& device, double op, const TBoxI& frame,
               const TBoxI& canvas, const TTextSource& text, TDrawItem& item, TItemState& state) {
    const auto kind = DrawKindOf(c);
    if (!kind) return false;
    // The item keeps this address, so the layout must outlive the list. Shapes never ask the
    // source for one.
    const TTextLayout* layout =
        HasText(*kind) ? &text(static_cast<const scene::TTextControl&>(c), device) : nullptr;
    return MakeItem(c, *kind, device, op, frame, canvas, layout, item, state);
}

namespace {

// Appends a control before its children, so that children paint over it. An object that is no
// control, or one Reaches refuses, ends its branch.
void Collect(const scene::TObject& parent, const TMatrix& m, double opacity, const TBoxI& frame,
             const TBoxI& canvas, TDisplayList& out, TItemStates* states, const TTextSource& text) {
    for (std::size_t i = 0; i < parent.ChildrenCount(); ++i) {
        const TControl* c = AsControl(parent.Children(i));
        TMatrix device;
        double op = 0;
        if (!c || !Reaches(*c, m, opacity, device, op)) continue;
        TDrawItem item;
        TItemState state;
        if (BuildItem(*c, device, op, frame, canvas, text, item, state)) {
            out.push_back(item);
            // Pushed together with the item, so that states[i] belongs to out[i].
            if (states) states->push_back(state);
        }
        // Runs even when no item was made, since a layout's children or those reaching back into
        // the frame may still paint.
        Collect(*c, device, op, frame, canvas, out, states, text);
    }
}

}  // namespace

TDisplayList CollectDrawItems(const scene::TForm& form, const TMatrix& base, TBoxI frame,
                              const TTextSource& text, std::optional<TBoxI> canvas,
                              TItemStates* states) {
    TDisplayList out;
    if (states) states->clear();
    // An unusable base gives an empty list, with the states already cleared. Without a canvas, the
    // frame stands for the whole form.
    if (Usable(base)) Collect(form, base, 1.0, frame, canvas.value_or(frame), out, states, text);
    return out;
}

}  // namespace render
