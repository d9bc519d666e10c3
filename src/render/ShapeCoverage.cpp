#include "render/ShapeCoverage.h"

#include <algorithm>
#include <cstring>

#include "render/Brush.h"
#include "render/ShapePath.h"

using scene::TBoxI;
using scene::TBrushKind;
using scene::TShape;

namespace render {

namespace {

bool Paints(const scene::TBrush& b) { return b.Kind() == TBrushKind::Solid && (b.Color() >> 24) != 0; }

// The rows and columns of the top left w × h pixels of an A8 image that hold some coverage.
TBoxI Covered(const unsigned char* data, int stride, int w, int h) {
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

std::vector<TCoverLayer> TCoverPainter::Layers(const TShape& s, TDrawKind kind, const scene::TMatrix& device,
                                               const TBoxI& sprite, double opacity) {
    std::vector<TCoverLayer> layers;
    const bool fill = Paints(s.Fill());
    const bool stroke = Paints(s.Stroke()) && s.Stroke().Thickness() > 0;
    if (!fill && !stroke) return layers;
    const int w = sprite.Width(), h = sprite.Height();
    const int keptW = Scratch_ ? cairo_image_surface_get_width(Scratch_.get()) : 0;
    const int keptH = Scratch_ ? cairo_image_surface_get_height(Scratch_.get()) : 0;
    // A new image comes cleared; a kept one is cleared where the last shape covered it.
    if (keptW < w || keptH < h)
        Scratch_.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, std::max(w, keptW), std::max(h, keptH)));
    // An image of the sprite's very size on the working memory: Cairo clips what it draws to
    // the image's edges, and the sprite's edges must be where it clips.
    const int stride = cairo_image_surface_get_stride(Scratch_.get());
    unsigned char* data = cairo_image_surface_get_data(Scratch_.get());
    const TSurfacePtr view(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_A8, w, h, stride));
    cairo_surface_t* scratch = view.get();
    cairo_surface_set_device_offset(scratch, -sprite.X0, -sprite.Y0);
    cairo_t* cr = cairo_create(scratch);
    SetMatrix(cr, device);
    // One path for both passes, as a plain Cairo program fills and then strokes it.
    if (AddShapePath(cr, s, kind).Empty()) {
        cairo_destroy(cr);
        return layers;
    }
    for (int pass = 0; pass < 2; ++pass) {
        if (!(pass == 0 ? fill : stroke)) continue;
        // Cairo's default source, opaque black, leaves the coverage itself in an A8 image.
        if (pass == 0) {
            cairo_fill_preserve(cr);
        } else {
            SetStrokeStyle(cr, s, kind);
            cairo_stroke_preserve(cr);
        }
        cairo_surface_flush(scratch);
        const TBoxI box = Covered(data, stride, w, h);
        if (box.Empty()) continue;
        // The covered part alone, so that compositing walks no empty rows; the image is left
        // cleared for the next pass.
        TSurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, box.Width(), box.Height()));
        const int to = cairo_image_surface_get_stride(mask.get());
        for (int y = 0; y < box.Height(); ++y) {
            unsigned char* from = data + std::ptrdiff_t{y + box.Y0} * stride + box.X0;
            std::memcpy(cairo_image_surface_get_data(mask.get()) + std::ptrdiff_t{y} * to, from,
                        static_cast<std::size_t>(box.Width()));
            std::memset(from, 0, static_cast<std::size_t>(box.Width()));
        }
        cairo_surface_mark_dirty(mask.get());
        cairo_surface_mark_dirty(scratch);
        const scene::TAlphaColor colour = pass == 0 ? s.Fill().Color() : s.Stroke().Color();
        layers.push_back({PremultipliedPixel(colour, opacity), box, std::move(mask)});
    }
    cairo_destroy(cr);
    return layers;
}

}  // namespace render
