// What a form paints, as plain data: a flat list of the controls that paint something, in
// painting order, each with its device transform, opacity and the pixels it may change. Built
// from the scene tree every frame; painters and the incremental renderer read it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "render/TextLayout.h"
#include "scene/Control.h"
#include "scene/Geometry.h"

namespace scene {
class TForm;
}

namespace render {

enum class TDrawKind { Rectangle, Ellipse, Circle, Pie, Label, Button };

inline bool IsShape(TDrawKind k) {
    return k == TDrawKind::Rectangle || k == TDrawKind::Ellipse || k == TDrawKind::Circle ||
           k == TDrawKind::Pie;
}

// One control that paints something, as it stands in one frame.
struct TDrawItem {
    const scene::TControl* Control = nullptr;
    TDrawKind Kind = TDrawKind::Rectangle;
    std::uint64_t Revision = 0;
    // Local coordinates -> device pixels.
    scene::TMatrix Device;
    // The product of the opacities down the tree.
    double Opacity = 1;
    // Every pixel of the frame the control may change, antialiasing included.
    scene::TBoxI Box;
    // Pixels of the frame it covers entirely with opaque colour; what lies below them is
    // hidden. Often empty.
    scene::TBoxI Opaque;
    // Whether its shape (or a button's face) is painted as a sprite covering SpriteBox, which
    // may reach beyond the frame; SpriteMatrix maps local coordinates into the sprite. Sprites
    // exist because Cairo's rasterising of curves and gradients depends in its last bits on the
    // clip it draws through: painted whole into a sprite, always at the same offset from the
    // pixel grid, a control gives the same pixels wherever the sprite is composited.
    bool Sprite = false;
    // Whether that sprite is made of solid fills through coverage only (see TSprite).
    bool Covered = false;
    scene::TBoxI SpriteBox;
    scene::TMatrix SpriteMatrix;
    // For labels and buttons; owned by the caller of CollectDrawItems.
    const TTextLayout* Text = nullptr;
    // The text's own sprite, which covers its ink and keeps its offset from the pixel grid
    // like a shape's; TextMatrix maps local coordinates into it.
    scene::TBoxI TextBox;
    scene::TMatrix TextMatrix;

    // Whether the control paints the same pixels as `o`.
    bool SameAs(const TDrawItem& o) const;
};

using TDisplayList = std::vector<TDrawItem>;

// Supplies the text layout of a label or button at a device transform.
using TTextSource =
    std::function<const TTextLayout&(const scene::TTextControl&, const scene::TMatrix&)>;

// The controls the form paints, in painting order: the form's children in list order, each
// visible control and then its visible children. Invisible controls, controls narrower or
// lower than 1 unit and controls whose transform collapses are left out with their children;
// a control that paints nothing inside the frame is left out, its children are not.
// `base` maps the form's client coordinates to device pixels; `frame` is the device area
// drawn, and `canvas` the whole frame of the form in the same pixels, when `frame` is a part.
TDisplayList CollectDrawItems(const scene::TForm& form, const scene::TMatrix& base,
                              scene::TBoxI frame, const TTextSource& text,
                              std::optional<scene::TBoxI> canvas = std::nullopt);

}  // namespace render
