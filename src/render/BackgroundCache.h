// The leading items of the painting order drawn once into an image of the frame.
#pragma once

#include <cstddef>

#include "render/Compositor.h"
#include "render/DisplayList.h"
#include "render/RowImage.h"

namespace render {

// The leading items of the painting order that did not change since the last frame (the sky
// with its sun and clouds, during play), drawn once over the form's background and copied from
// there into every damaged rectangle.
class TBackgroundCache {
public:
    // Whether it holds the leading items of `items` as they stand now.
    bool Holds(const TDisplayList& items) const;

    // Draws the first `count` items of `items` anew into an image of `frame`'s size, taking
    // their pixels from `sources` (whose items and background are not read).
    void Draw(const TDisplayList& items, std::size_t count, const scene::TBoxI& frame,
              const TComposition& sources, TCompositor& compositor);

    void Clear();
    // The image, opaque everywhere; null when the cache holds nothing.
    const TRowImage* Image() const { return Image_.Surface() ? &Image_ : nullptr; }
    // How many leading items it holds.
    std::size_t Count() const { return Items_.size(); }

private:
    TRowImage Image_;
    // The leading items it holds, as they stood when it was drawn.
    TDisplayList Items_;
};

}  // namespace render
