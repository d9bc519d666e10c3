/*
 * Paints a control's shape, face or text offscreen and composites shape sprites onto a target.
 * Paint yields either coverage layers or an image, and CompositeOver follows the same split,
 * taking the image when there is one. Boxes and matrices arrive ready in the item's state. Each
 * image's context is destroyed and its surface flushed before the image is handed on.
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
    const TBoxI frame{0, 0, cairo_image_surface_get_width(target),
                      cairo_image_surface_get_height(target)};
    // Pixman, Cairo's own compositor, a whole layer in one call and several pixels at a time.
    pixman_image_t* dst = nullptr;
    // Layers are composited in their stored order, so a later one lands on top of an earlier one.
    for (const TCoverLayer& layer : Layers_) {
        const TBoxI placed{x + layer.Box.X0, y + layer.Box.Y0, x + layer.Box.X1, y + layer.Box.Y1};
        const TBoxI b = placed.Intersect(area).Intersect(frame);
        if (b.Empty()) continue;
        // The target is wrapped at the first layer that shows, so a sprite wholly outside the area
        // creates no pixman image. The wrapper borrows the target's pixels, and pixman writes
        // straight into them.
        if (!dst)
            dst = pixman_image_create_bits_no_clear(
                cairo_image_surface_get_format(target) == CAIRO_FORMAT_ARGB32 ? PIXMAN_a8r8g8b8
                                                                              : PIXMAN_x8r8g8b8,
                frame.X1, frame.Y1,
                reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(target)),
                cairo_image_surface_get_stride(target));
        cairo_surface_t* m = layer.Image.get();
        pixman_image_t* source = pixman_image_create_bits_no_clear(
            PIXMAN_a8r8g8b8, cairo_image_surface_get_width(m), cairo_image_surface_get_height(m),
            reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(m)),
            cairo_image_surface_get_stride(m));
        // The source offset skips what was clipped away: a layer placed at 13 and clipped to start
        // at 20 is read from its column 7.
        pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, dst, b.X0 - placed.X0,
                                 b.Y0 - placed.Y0, 0, 0, b.X0, b.Y0, b.Width(), b.Height());
        // This frees the wrapper, while the pixels stay with the layer's surface.
        pixman_image_unref(source);
    }
    if (dst) pixman_image_unref(dst);
}

TSprite TSpritePainter::Paint(const TDrawItem& item, const TItemState& state) {
    const TBoxI& box = state.SpriteBox;
    if (state.Covered)
        return TSprite(Covers_.Layers(static_cast<const TShape&>(*item.Control), item.Kind,
                                      state.SpriteMatrix, box.Width(), box.Height(), item.Opacity));
    // A button's face, and an upright rectangle (a gradient's), which Cairo fills exactly and
    // without scan conversion: Cairo's own, drawn as onto the frame.
    if (item.Kind == TDrawKind::Button ||
        (item.Kind == TDrawKind::Rectangle && item.Device.B == 0 && item.Device.C == 0)) {
        // This surface is given the box's corner and drawn through the item's frame matrix. The
        // plain image further down starts at its own origin, so it needs SpriteMatrix, from which
        // the corner is already subtracted.
        TSurfacePtr sprite =
            NewSprite(CAIRO_FORMAT_ARGB32, box.X0, box.Y0, box.Width(), box.Height());
        cairo_t* cr = cairo_create(sprite.get());
        SetMatrix(cr, item.Device);
        if (item.Kind == TDrawKind::Button)
            PaintButtonFace(cr, static_cast<const scene::TButton&>(*item.Control), item.Opacity);
        else
            PaintShape(cr, static_cast<const TShape&>(*item.Control), item.Kind, item.Opacity);
        cairo_destroy(cr);
        cairo_surface_flush(sprite.get());
        return TSprite(TRowImage(sprite.get()));
    }
    // What remains is a curved or turned shape that is not Covered.
    TSurfacePtr sprite(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.Width(), box.Height()));
    cairo_t* cr = cairo_create(sprite.get());
    SetMatrix(cr, state.SpriteMatrix);
    Covers_.Paint(cr, static_cast<const TShape&>(*item.Control), item.Kind, state.SpriteMatrix,
                  item.Opacity);
    cairo_destroy(cr);
    cairo_surface_flush(sprite.get());
    return TSprite(TRowImage(sprite.get()));
}

TSurfacePtr TSpritePainter::PaintText(const TDrawItem& item, const TItemState& state) {
    const TBoxI& box = state.TextBox;
    TSurfacePtr sprite = NewSprite(CAIRO_FORMAT_ARGB32, box.X0, box.Y0, box.Width(), box.Height());
    cairo_t* cr = cairo_create(sprite.get());
    SetMatrix(cr, item.Device);
    // The qualifier is needed because the member of the same name hides the free function. The
    // item must have a text here, as the pointer is dereferenced unchecked.
    render::PaintText(cr, *item.Text, item.Opacity);
    cairo_destroy(cr);
    cairo_surface_flush(sprite.get());
    return sprite;
}

}  // namespace render
