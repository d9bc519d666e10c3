/*
 * Paints a control's shape or text into a sprite and composites shape sprites onto a frame. A
 * shape becomes either coverage layers or an ARGB image, as the item's state says, and
 * CompositeOver takes the matching route. Opacity goes in at painting time, so compositing needs
 * only a position and an area.
 */
#include "render/Sprite.h"

#include <pixman.h>

#include "render/Brush.h"
#include "render/ShapePath.h"

using scene::TBoxI;
using scene::TShape;

namespace render {

void TSprite::CompositeOver(cairo_surface_t* target, int x, int y, const TBoxI& area) const {
    if (Image_.Surface()) {
        Image_.CompositeOver(target, x, y, area);
        return;
    }
    const TBoxI frame{0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)};
    // Pixman, Cairo's own compositor, blends the colour through the coverage as Cairo does, a
    // whole layer in one call and several pixels at a time.
    pixman_image_t* dst = nullptr;
    // Layers go down in stored order, fill before stroke. The frame is wrapped at the first layer
    // that shows, so a sprite wholly outside the area costs no Pixman image.
    for (const TCoverLayer& layer : Layers_) {
        const TBoxI placed{x + layer.Box.X0, y + layer.Box.Y0, x + layer.Box.X1, y + layer.Box.Y1};
        // Clipping to the frame as well keeps the rectangle handed to Pixman within the target's
        // pixels.
        const TBoxI b = placed.Intersect(area).Intersect(frame);
        if (b.Empty()) continue;
        if (!dst)
            dst = pixman_image_create_bits_no_clear(
                cairo_image_surface_get_format(target) == CAIRO_FORMAT_ARGB32 ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8,
                frame.X1, frame.Y1, reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(target)),
                cairo_image_surface_get_stride(target));
        cairo_surface_t* m = layer.Mask.get();
        pixman_image_t* mask = pixman_image_create_bits_no_clear(
            PIXMAN_a8, cairo_image_surface_get_width(m), cairo_image_surface_get_height(m),
            reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(m)), cairo_image_surface_get_stride(m));
        // Pixman's colours have 16 bits a channel; a byte repeated is that byte again.
        const auto channel = [&layer](int shift) {
            // For example, 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF.
            return static_cast<std::uint16_t>(((layer.Colour >> shift) & 0xFF) * 0x101);
        };
        const pixman_color_t colour{channel(16), channel(8), channel(0), channel(24)};
        pixman_image_t* source = pixman_image_create_solid_fill(&colour);
        // The mask offset skips what clipping cut off: a layer placed at column 103 and clipped to
        // start at 105 is read from its column 2. The source is one colour throughout, so its
        // offset stays 0.
        pixman_image_composite32(PIXMAN_OP_OVER, source, mask, dst, 0, 0, b.X0 - placed.X0, b.Y0 - placed.Y0, b.X0, b.Y0,
                                 b.Width(), b.Height());
        pixman_image_unref(source);
        pixman_image_unref(mask);
    }
    if (dst) pixman_image_unref(dst);
}

TSprite TSpritePainter::Paint(const TDrawItem& item, const TItemState& state) {
    const TBoxI& box = state.SpriteBox;
    // The shape may yield no layers at all; the sprite is still valid and simply draws nothing, so
    // a cache need not paint it again.
    if (state.Covered)
        return TSprite(Covers_.Layers(static_cast<const TShape&>(*item.Control), item.Kind, item.Device, box,
                                      item.Opacity));
    TSurfacePtr sprite = NewSprite(CAIRO_FORMAT_ARGB32, box.X0, box.Y0, box.Width(), box.Height());
    cairo_t* cr = cairo_create(sprite.get());
    SetMatrix(cr, item.Device);
    if (item.Kind == TDrawKind::Button)
        PaintButtonFace(cr, static_cast<const scene::TButton&>(*item.Control), item.Opacity);
    else
        PaintShape(cr, static_cast<const TShape&>(*item.Control), item.Kind, item.Opacity);
    cairo_destroy(cr);
    // The row image reads the pixels directly, so Cairo's drawing must be finished first. It takes
    // its own reference, which keeps the surface alive after `sprite` goes.
    cairo_surface_flush(sprite.get());
    return TSprite(TRowImage(sprite.get()));
}

TSurfacePtr TSpritePainter::PaintText(const TDrawItem& item, const TItemState& state) {
    const TBoxI& box = state.TextBox;
    TSurfacePtr sprite = NewSprite(CAIRO_FORMAT_ARGB32, box.X0, box.Y0, box.Width(), box.Height());
    cairo_t* cr = cairo_create(sprite.get());
    SetMatrix(cr, item.Device);
    // Qualified because the member of the same name hides the free function here.
    render::PaintText(cr, *item.Text, item.Opacity);
    cairo_destroy(cr);
    cairo_surface_flush(sprite.get());
    return sprite;
}

}  // namespace render
