// What a form paints, as a flat list in painting order, and the painting of one control.
//
// Cairo's rasterising of curves and gradients depends in its last bits on the clip it draws
// through, so a control that is drawn again inside a damaged rectangle could come out a shade
// different from the same control drawn whole. Such controls are therefore painted whole into
// a sprite of their own, always with the same geometry relative to the pixel grid, and the
// sprite is composited pixel for pixel. Only what Cairo draws the same through any clip (solid
// rectangles upright on the pixel grid, and text) is painted straight onto the frame; text is
// painted into a sprite of its own as well where it is drawn again and again, because laying
// glyphs through a clip costs far more than compositing the same pixels.
//
// A sprite's fills go through coverage made by TCoverage, which for the small shapes drawn
// anew every frame costs a fraction of Cairo's scan conversion; Cairo composites gradients
// through it, solid colours are blended by the same arithmetic, and strokes stay Cairo's. A
// shape of solid fills only keeps just its coverage as its sprite (TSprite).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "scene/Control.h"
#include "scene/RowImage.h"
#include "scene/TextLayout.h"

namespace scene {

class TForm;

enum class TDrawKind { Rectangle, Ellipse, Circle, Pie, Label, Button };

// One control that paints something, as it stands in one frame.
struct TDrawItem {
    const TControl* Control = nullptr;
    TDrawKind Kind = TDrawKind::Rectangle;
    std::uint64_t Revision = 0;
    // Local coordinates -> device pixels.
    TMatrix Device;
    // The product of the opacities down the tree.
    double Opacity = 1;
    // Every pixel of the frame the control may change, antialiasing included.
    TBoxI Box;
    // Pixels of the frame it covers entirely with opaque colour; what lies below them is
    // hidden. Often empty.
    TBoxI Opaque;
    // Whether its shape (or a button's face) is painted as a sprite covering SpriteBox, which
    // may reach beyond the frame; SpriteMatrix maps local coordinates into the sprite.
    bool Sprite = false;
    // Whether that sprite is made of solid fills through coverage only (see TSprite).
    bool Covered = false;
    TBoxI SpriteBox;
    TMatrix SpriteMatrix;
    // For labels and buttons; owned by the caller of CollectDrawItems.
    const TTextLayout* Text = nullptr;
    // The text's own sprite, which covers its ink and keeps its offset from the pixel grid
    // like a shape's; TextMatrix maps local coordinates into it.
    TBoxI TextBox;
    TMatrix TextMatrix;

    // Whether the control paints the same pixels as `o`.
    bool SameAs(const TDrawItem& o) const;
};

// Supplies the text layout of a label or button at a device transform.
using TTextSource = std::function<const TTextLayout&(const TTextControl&, const TMatrix&)>;

// The controls the form paints, in painting order: the form's children in list order, each
// visible control and then its visible children. Invisible controls, controls narrower or
// lower than 1 unit and controls whose transform collapses are left out with their children;
// a control that paints nothing inside the frame is left out, its children are not.
// `base` maps the form's client coordinates to device pixels; `frame` is the device area.
std::vector<TDrawItem> CollectDrawItems(const TForm& form, const TMatrix& base, TBoxI frame,
                                        const TTextSource& text);

// A fill of one solid colour through exact coverage, kept as its mask: the coverage of the
// pixels in Box (relative to the sprite's corner), Box.Width() bytes a row.
struct TCoverLayer {
    std::uint32_t Colour = 0;  // premultiplied
    TBoxI Box;
    std::vector<unsigned char> Mask;
};

// What a control's sprite holds: an image composited pixel by pixel, or, for a shape filled
// only with solid colours, the coverage of each of its fills, blended straight onto the frame
// in turn. Both give the same pixels wherever they are composited and through any area, and
// the coverage spares the image and the reading of its runs for the shapes that change every
// frame.
class TSprite {
public:
    TSprite() = default;
    explicit TSprite(TRowImage image) : Image_(std::move(image)), Valid_(true) {}
    explicit TSprite(std::vector<TCoverLayer> layers) : Layers_(std::move(layers)), Valid_(true) {}

    bool Valid() const { return Valid_; }
    // The image; null for a sprite of coverage.
    const TRowImage* Image() const { return Layers_.empty() && Image_.Surface() ? &Image_ : nullptr; }
    // Composites the sprite with its top left corner at (x, y) of `target` over the part of
    // `area` it covers, as TRowImage::CompositeOver does.
    void CompositeOver(cairo_surface_t* target, int x, int y, const TBoxI& area) const;

private:
    TRowImage Image_;
    std::vector<TCoverLayer> Layers_;
    bool Valid_ = false;
};

// The sprite of an item with Sprite set, of SpriteBox's size: its coverage layers where
// Covered is set, else a premultiplied ARGB image.
TSprite PaintSprite(const TDrawItem& item);

// The sprite of an item's text: premultiplied ARGB of TextBox's size. Composited over the
// frame it gives the pixels that drawing the text straight onto the frame gives, because Cairo
// composites glyph coverage over a pixel by the same rounded steps in both cases and places
// glyphs on whole pixels, so a move by whole pixels leaves their rasters alone.
TSurfacePtr PaintTextSprite(const TDrawItem& item);

// Paints the direct part of an item through `cr`, whose transform is the identity on the
// frame's device pixels: an upright solid rectangle, and the text when `withText`.
void PaintDirect(cairo_t* cr, const TDrawItem& item, bool withText = true);

// Paints the whole item through `cr`, whose transform is the identity on the frame's device
// pixels, the way a plain Cairo program would: shape or face and text straight onto the frame.
void PaintWhole(cairo_t* cr, const TDrawItem& item);

// The premultiplied ARGB pixel that Cairo paints for a colour at an opacity (0 to 1).
std::uint32_t PremultipliedPixel(TAlphaColor c, double opacity);

// Sprites kept from frame to frame, one per control, reused while the control paints the same
// pixels at the same offset from the pixel grid.
class TSpriteCache {
public:
    const TSprite& Get(const TDrawItem& item, std::size_t& painted);
    // The sprite of the item's text, reused while the layout, its colour, its opacity and its
    // offset from the pixel grid hold.
    const TRowImage& GetText(const TDrawItem& item, std::size_t& painted);
    // Keeps the sprites of these controls and drops all others.
    void Keep(const std::vector<TDrawItem>& items);
    void Clear() { Entries_.clear(); }

private:
    struct TEntry {
        TDrawItem Item;  // as it stood when the sprite was painted
        TSprite Sprite;
        TDrawItem TextItem;  // as it stood when the text's sprite was painted
        std::uint64_t TextSerial = 0;
        TRowImage TextSprite;
        std::uint64_t Seen = 0;  // the last call of Keep that named the control
    };
    std::unordered_map<const TControl*, TEntry> Entries_;
    std::uint64_t Generation_ = 0;
};

// What shows where nothing is painted.
inline constexpr TAlphaColor FormBackground = TAlphaColors::White;

}  // namespace scene
