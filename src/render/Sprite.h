// Sprites: a control's shape (or a button's face), or its text, painted whole once at a fixed
// offset from the pixel grid and then composited pixel for pixel wherever it is needed, so
// that a control drawn again inside a damaged rectangle comes out exactly as drawn whole.
#pragma once

#include <cairo.h>

#include <vector>

#include "render/DisplayList.h"
#include "render/Pixels.h"
#include "render/RowImage.h"
#include "render/ShapeCoverage.h"

namespace render {

// What a control's sprite holds: an image composited pixel by pixel through its runs, or, for
// a shape of solid colours, the image of its fill and line made from their coverage over just
// the pixels they cover, composited whole by pixman. Both give the same pixels wherever they are
// composited and through any area, and the second spares the reading of runs for the shapes
// that change every frame.
class TSprite {
public:
    TSprite() = default;
    explicit TSprite(TRowImage image) : Image_(std::move(image)), Valid_(true) {}
    explicit TSprite(std::vector<TCoverLayer> layers) : Layers_(std::move(layers)), Valid_(true) {}

    bool Valid() const { return Valid_; }
    // The image; null for a sprite of coverage.
    const TRowImage* Image() const {
        return Layers_.empty() && Image_.Surface() ? &Image_ : nullptr;
    }
    // Composites the sprite with its top left corner at (x, y) of `target` over the part of
    // `area` it covers, as TRowImage::CompositeOver does.
    void CompositeOver(cairo_surface_t* target, int x, int y, const scene::TBoxI& area) const;

private:
    TRowImage Image_;
    std::vector<TCoverLayer> Layers_;
    bool Valid_ = false;
};

// Paints the sprites of display-list items, keeping the rasteriser's working memory between
// them.
class TSpritePainter {
public:
    // The sprite of an item whose state has Sprite set, of SpriteBox's size: its coverage
    // layer where Covered is set, else a premultiplied ARGB image (a shape's from its coverage,
    // an upright rectangle's and a button face's Cairo's own).
    TSprite Paint(const TDrawItem& item, const TItemState& state);

    // The sprite of an item's text: premultiplied ARGB of TextBox's size. Composited over the
    // frame it gives the pixels that drawing the text straight onto the frame gives, because
    // Cairo composites glyph coverage over a pixel by the same rounded steps in both cases and
    // places glyphs on whole pixels, so a move by whole pixels leaves their rasters alone.
    static TSurfacePtr PaintText(const TDrawItem& item, const TItemState& state);

private:
    TCoverPainter Covers_;
};

}  // namespace render
