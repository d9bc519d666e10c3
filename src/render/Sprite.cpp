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
        const int maskStride = layer.Box.Width();
        for (int row = b.Y0; row < b.Y1; ++row)
            BlendSolidOver(reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t{row} * stride) + b.X0, layer.Colour,
                           layer.Mask.data() + std::ptrdiff_t{row - placed.Y0} * maskStride + (b.X0 - placed.X0),
                           b.Width());
    }
}

TSprite TSpritePainter::Paint(const TDrawItem& item) {
    const int w = item.SpriteBox.Width(), h = item.SpriteBox.Height();
    if (item.Covered)
        return TSprite(Shapes_.CoverLayers(static_cast<const TShape&>(*item.Control), item.Kind,
                                           item.SpriteMatrix, item.Opacity, w, h));
    TSurfacePtr sprite(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    cairo_t* cr = cairo_create(sprite.get());
    SetMatrix(cr, item.SpriteMatrix);
    if (item.Kind == TDrawKind::Button)
        PaintButtonFace(cr, static_cast<const scene::TButton&>(*item.Control), item.Opacity);
    else
        Shapes_.Paint(cr, static_cast<const TShape&>(*item.Control), item.Kind, item.Opacity);
    cairo_destroy(cr);
    cairo_surface_flush(sprite.get());
    return TSprite(TRowImage(sprite.get()));
}

TSurfacePtr TSpritePainter::PaintText(const TDrawItem& item) {
    TSurfacePtr sprite(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, item.TextBox.Width(), item.TextBox.Height()));
    cairo_t* cr = cairo_create(sprite.get());
    SetMatrix(cr, item.TextMatrix);
    render::PaintText(cr, *item.Text, item.Opacity);
    cairo_destroy(cr);
    cairo_surface_flush(sprite.get());
    return sprite;
}

}  // namespace render
