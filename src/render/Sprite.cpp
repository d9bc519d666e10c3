#include "render/Sprite.h"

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
    unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    const TBoxI frame{0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)};
    for (const TCoverLayer& layer : Layers_) {
        const TBoxI placed{x + layer.Box.X0, y + layer.Box.Y0, x + layer.Box.X1, y + layer.Box.Y1};
        const TBoxI b = placed.Intersect(area).Intersect(frame);
        if (b.Empty()) continue;
        const int maskStride = cairo_image_surface_get_stride(layer.Mask.get());
        const unsigned char* mask = cairo_image_surface_get_data(layer.Mask.get());
        for (int row = b.Y0; row < b.Y1; ++row)
            BlendSolidOver(reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t{row} * stride) + b.X0, layer.Colour,
                           mask + std::ptrdiff_t{row - y} * maskStride + (b.X0 - x), b.Width());
    }
}

TSprite TSpritePainter::Paint(const TDrawItem& item) {
    if (item.Covered)
        return TSprite(CoverLayers(static_cast<const TShape&>(*item.Control), item.Kind, item.Device,
                                   item.SpriteBox, item.Opacity));
    TSurfacePtr sprite = NewSprite(CAIRO_FORMAT_ARGB32, item.SpriteBox.X0, item.SpriteBox.Y0, item.SpriteBox.Width(), item.SpriteBox.Height());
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

TSurfacePtr TSpritePainter::PaintText(const TDrawItem& item) {
    TSurfacePtr sprite = NewSprite(CAIRO_FORMAT_ARGB32, item.TextBox.X0, item.TextBox.Y0, item.TextBox.Width(), item.TextBox.Height());
    cairo_t* cr = cairo_create(sprite.get());
    SetMatrix(cr, item.Device);
    render::PaintText(cr, *item.Text, item.Opacity);
    cairo_destroy(cr);
    cairo_surface_flush(sprite.get());
    return sprite;
}

}  // namespace render
