// What a form paints, as plain data: a flat list of the controls that paint something, in
// painting order, each with its device transform, opacity and the pixels it may change. Built
// from the scene tree whole by the painters of a whole form, and kept between frames by the
// incremental renderer, which builds again only the items of what changed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "render/DrawKind.h"
#include "render/SpritePlacement.h"
#include "render/TextLayout.h"
#include "scene/Control.h"
#include "scene/Geometry.h"

namespace scene {
class TForm;
}

namespace render {

// One control that paints something, as it stands in one frame: only what is drawn.
struct TDrawItem {
    const scene::TControl* Control = nullptr;
    // The control's serial: what is kept of the item beyond the frame is keyed by it, as the
    // control may be freed meanwhile and its address given to another.
    std::uint64_t Serial = 0;
    TDrawKind Kind = TDrawKind::Rectangle;
    // Local coordinates -> device pixels.
    scene::TMatrix Device;
    // The product of the opacities down the tree.
    double Opacity = 1;
    // Every pixel of the frame the control may change, antialiasing included.
    scene::TBoxI Box;
    // Pixels of the frame it covers entirely with opaque colour; what lies below them is
    // hidden. Often empty.
    scene::TBoxI Opaque;
    // For labels and buttons; owned by whoever supplied it.
    const TTextLayout* Text = nullptr;

    // Whether the item draws as `o` does, so long as the control's own paint is the same.
    bool SameAs(const TDrawItem& o) const;
};

using TDisplayList = std::vector<TDrawItem>;

// Supplies the text layout of a label or button at a device transform.
using TTextSource =
    std::function<const TTextLayout&(const scene::TTextControl&, const scene::TMatrix&)>;

// Whether a control is drawn with its children where its parent is drawn through `parent` at
// `opacity`: visible, at least 1 unit wide and high, not wholly transparent, and with a usable
// transform. Gives its own device transform and opacity.
bool Reaches(const scene::TControl& c, const scene::TMatrix& parent, double opacity,
             scene::TMatrix& device, double& op);

// The object as a control, or null when it is none (an animation, say).
const scene::TControl* AsControl(const scene::TObject* o);

// What a control paints itself, if anything (a layout paints nothing).
std::optional<TDrawKind> DrawKindOf(const scene::TControl& c);

// The item of control `c` of `kind` drawn through `device` at opacity `op`, with its state,
// within `frame`; `canvas` is the whole frame of the form, of which `frame` may be a part.
// `text` is the control's layout when HasText(kind). False when it paints nothing inside the
// frame.
bool MakeItem(const scene::TControl& c, TDrawKind kind, const scene::TMatrix& device, double op,
              const scene::TBoxI& frame, const scene::TBoxI& canvas, const TTextLayout* text,
              TDrawItem& item, TItemState& state);

// The one step of building a list for each control drawn (see Reaches): the item of what the
// control paints itself, drawn through `device` at opacity `op`, with its state, its text
// asked of `text` when it has any. False when it paints nothing itself inside the frame.
bool BuildItem(const scene::TControl& c, const scene::TMatrix& device, double op,
               const scene::TBoxI& frame, const scene::TBoxI& canvas, const TTextSource& text,
               TDrawItem& item, TItemState& state);

// Whether Cairo can draw through a transform: finite and invertible.
bool Usable(const scene::TMatrix& m);

// The controls the form paints, in painting order: the form's children in list order, each
// visible control and then its visible children. Invisible controls, controls narrower or
// lower than 1 unit and controls whose transform collapses are left out with their children;
// a control that paints nothing inside the frame is left out, its children are not.
// `base` maps the form's client coordinates to device pixels; `frame` is the device area
// drawn, and `canvas` the whole frame of the form in the same pixels, when `frame` is a part.
// The items' states go to `states` when given.
TDisplayList CollectDrawItems(const scene::TForm& form, const scene::TMatrix& base,
                              scene::TBoxI frame, const TTextSource& text,
                              std::optional<scene::TBoxI> canvas = std::nullopt,
                              TItemStates* states = nullptr);

}  // namespace render
