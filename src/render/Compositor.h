// Drawing areas of a frame anew from the display list and the cached images of its items.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "render/DisplayList.h"
#include "render/RowImage.h"
#include "render/Sprite.h"

namespace render {

// A Cairo context on a frame, made when first needed: compositing writes the frame's pixels
// itself, and only painting straight onto the frame draws with Cairo.
class TFrameContext {
public:
    explicit TFrameContext(cairo_surface_t* target) : Target_(target) {}
    ~TFrameContext();
    TFrameContext(const TFrameContext&) = delete;
    TFrameContext& operator=(const TFrameContext&) = delete;

    cairo_surface_t* Target() const { return Target_; }
    cairo_t* Get();

private:
    cairo_surface_t* Target_;
    cairo_t* Cr_ = nullptr;
};

// The items to compose and where their pixels come from.
struct TComposition {
    const TDisplayList* Items = nullptr;
    // The renderer's state of each item, one for each of Items.
    const TItemStates* States = nullptr;
    // Items [First, end) are painted; those before are in Background.
    std::size_t First = 0;
    // The leading items drawn into one opaque image of the frame, or null for the form's
    // background colour.
    const TRowImage* Background = nullptr;
    // The sprite of an item whose state has Sprite set.
    std::function<const TSprite&(const TDrawItem&, const TItemState&)> Sprite;
    // The sprite of an item's text; when empty, text is painted straight onto the frame.
    std::function<const TRowImage&(const TDrawItem&, const TItemState&)> Text;
};

// Draws areas of a frame anew, each pixel as the reference painter gives it.
class TCompositor {
public:
    // Paints the composition's items over its background inside `area`, and marks in
    // `painted` (when given) the items it painted. An item is painted only where no opaque
    // item above hides it, and the background only where no opaque item covers it; the pixels
    // come out the same, as an opaque pixel painted over anything is that pixel. Sprites are
    // composited pixel by pixel; direct painting goes through one whole-pixel rectangle of
    // clip at a time, which Cairo honours exactly.
    void Compose(TFrameContext& frame, const TComposition& c, const scene::TBoxI& area,
                 std::vector<bool>* painted = nullptr);

private:
    // Finds the visible parts of every item in `area`, from the top down, into Parts_ and
    // Visible_; the parts of the background follow the items' parts.
    void FindVisibleParts(const TComposition& c, const scene::TBoxI& area);

    // The visible parts of every item, as runs [first, second) of Parts_, kept from one call
    // to the next for their memory.
    std::vector<scene::TBoxI> Parts_;
    std::vector<scene::TBoxI> Covers_;
    std::vector<scene::TBoxI> Scratch_;
    std::vector<std::pair<std::size_t, std::size_t>> Visible_;
    std::size_t BackgroundParts_ = 0;
};

// The images that make `area`: the background image and the images of the items over it, in
// painting order, appended to `layers`, and the items they belong to, appended to `items`;
// false (and nothing appended) when an item there is painted straight onto the frame.
bool LayersOf(const scene::TBoxI& area, const TComposition& c, std::vector<TPlacedImage>& layers,
              std::vector<std::size_t>& items);

}  // namespace render
