// The leading items of the painting order drawn once into an image of the frame.
#pragma once

#include <cstddef>

#include "render/Compositor.h"
#include "render/DisplayList.h"
#include "render/RowImage.h"

namespace render {

// The leading items of the painting order that did not change since the last frame (a backdrop
// and the still shapes on it, while others move in front), drawn once over the form's
// background and copied from there into every damaged rectangle.
class TBackgroundCache {
public:
    // Draws the first `count` items of `sources` anew into an image of `frame`'s size (the
    // sources' first item and background are not read).
    void Draw(std::size_t count, const scene::TBoxI& frame, const TComposition& sources,
              TCompositor& compositor);

    void Clear();
    // The image, opaque everywhere; null when the cache holds nothing.
    const TRowImage* Image() const { return Image_.Surface() ? &Image_ : nullptr; }
    // How many leading items it holds.
    std::size_t Count() const { return Items_.size(); }

private:
    TRowImage Image_;
    // The leading items it holds, as they stood when it was drawn, and their states.
    TDisplayList Items_;
    TItemStates States_;
};

}  // namespace render
