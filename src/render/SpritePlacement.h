// Where and how the renderer draws an item: as a sprite or straight onto the frame, the
// sprite's box and transform, and the pixels the item may change and those it covers whole,
// decided once when the item is made and kept beside the display list.
#pragma once

#include <vector>

#include "render/DrawKind.h"
#include "scene/Control.h"
#include "scene/Geometry.h"

namespace render {

// How the renderer draws an item, decided with its boxes: the renderer's own state of each
// item, kept beside the display list.
struct TItemState {
    // Whether its shape (or a button's face) is painted as a sprite covering SpriteBox, which
    // may reach beyond the frame; SpriteMatrix maps local coordinates into the sprite. Sprites
    // exist because Cairo's rasterising of curves and gradients depends in its last bits on the
    // clip it draws through: painted whole into a sprite, always at the same offset from the
    // pixel grid, a control gives the same pixels wherever the sprite is composited.
    bool Sprite = false;
    // Whether that sprite is made of solid colours through coverage only (see TSprite).
    bool Covered = false;
    scene::TBoxI SpriteBox;
    scene::TMatrix SpriteMatrix;
    // The text's own sprite, which covers its ink and keeps its offset from the pixel grid
    // like a shape's; TextMatrix maps local coordinates into it.
    scene::TBoxI TextBox;
    scene::TMatrix TextMatrix;
};

using TItemStates = std::vector<TItemState>;

// Decides how control `c` of `kind`, drawn through `device` at opacity `op` within `frame`, is
// drawn: its state, every pixel of the frame it may change (`box`) and those it covers entirely
// with opaque colour (`opaque`). `ink` is its text's inked area in its own coordinates, if it
// has text; `canvas` the whole frame of the form, of which `frame` may be a part.
void PlaceItem(const scene::TControl& c, TDrawKind kind, const scene::TMatrix& device, double op,
               const scene::TRectD* ink, const scene::TBoxI& frame, const scene::TBoxI& canvas,
               TItemState& state, scene::TBoxI& box, scene::TBoxI& opaque);

}  // namespace render
