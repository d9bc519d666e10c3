#include "render/ShapeCoverage.h"

#include <algorithm>

#include "render/Brush.h"
#include "render/ShapePath.h"

using scene::TBoxI;
using scene::TBrushKind;
using scene::TShape;

namespace render {

namespace {

bool Paints(const scene::TBrush& b) { return b.Kind() == TBrushKind::Solid && (b.Color() >> 24) != 0; }

// The rows and columns of an A8 image that hold some coverage.
TBoxI Covered(cairo_surface_t* mask) {
    const int w = cairo_image_surface_get_width(mask), h = cairo_image_surface_get_height(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    const unsigned char* data = cairo_image_surface_get_data(mask);
    TBoxI box{w, h, 0, 0};
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = data + std::ptrdiff_t{y} * stride;
        int x0 = 0, x1 = w;
        while (x0 < w && row[x0] == 0) ++x0;
        if (x0 == w) continue;
        while (row[x1 - 1] == 0) --x1;
        box = {std::min(box.X0, x0), std::min(box.Y0, y), std::max(box.X1, x1), y + 1};
    }
    return box.Empty() ? TBoxI{} : box;
}

}  // namespace

bool SolidFillsOnly(const TShape& s, TDrawKind kind) {
    return IsShape(kind) && s.Fill().Kind() != TBrushKind::Gradient &&
           s.Stroke().Kind() != TBrushKind::Gradient;
}

std::vector<TCoverLayer> CoverLayers(const TShape& s, TDrawKind kind, const scene::TMatrix& device,
                                     const TBoxI& sprite, double opacity) {
    std::vector<TCoverLayer> layers;
    const bool fill = Paints(s.Fill());
    const bool stroke = Paints(s.Stroke()) && s.Stroke().Thickness() > 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (!(pass == 0 ? fill : stroke)) continue;
        TSurfacePtr mask = NewSprite(CAIRO_FORMAT_A8, sprite.X0, sprite.Y0, sprite.Width(), sprite.Height());
        cairo_t* cr = cairo_create(mask.get());
        SetMatrix(cr, device);
        // Cairo's default source, opaque black, leaves the coverage itself in an A8 image.
        if (!AddShapePath(cr, s, kind).Empty()) {
            if (pass == 0) {
                cairo_fill(cr);
            } else {
                SetStrokeStyle(cr, s, kind);
                cairo_stroke(cr);
            }
        }
        cairo_destroy(cr);
        cairo_surface_flush(mask.get());
        const TBoxI box = Covered(mask.get());
        if (box.Empty()) continue;
        const scene::TAlphaColor colour = pass == 0 ? s.Fill().Color() : s.Stroke().Color();
        layers.push_back({PremultipliedPixel(colour, opacity), box, std::move(mask)});
    }
    return layers;
}

}  // namespace render
