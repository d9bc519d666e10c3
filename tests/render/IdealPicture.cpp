#include "render/IdealPicture.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "render/Brush.h"
#include "render/DisplayList.h"
#include "render/FrameArea.h"
#include "render/ItemPainter.h"
#include "render/Pixels.h"
#include "render/ShapePath.h"
#include "scene/Shapes.h"
#include "scene/Text.h"

using render::TDrawItem;
using render::TSurfacePtr;
using scene::TBoxI;
using scene::TMatrix;

namespace ideal {

namespace {

constexpr int Fine = 16;
// The picture is drawn a tile at a time, so that the fine image stays a few megabytes.
constexpr int Tile = 64;

// Spreads each pixel of a device-scale image over its block of the fine image, composited over
// what is there: averaged again, the block gives the image's pixel over the block's average.
void PaintSpread(cairo_t* fine, cairo_surface_t* image) {
    cairo_pattern_t* p = cairo_pattern_create_for_surface(image);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 1.0 / Fine, 1.0 / Fine);
    cairo_pattern_set_matrix(p, &m);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    cairo_set_source(fine, p);
    cairo_paint(fine);
    cairo_pattern_destroy(p);
}

void PaintTile(const render::TDisplayList& items, const TBoxI& tile, TPicture& out) {
    const int w = tile.Width(), h = tile.Height();
    const TSurfacePtr fine(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * Fine, h * Fine));
    cairo_t* cr = cairo_create(fine.get());
    const TBoxI all{0, 0, w * Fine, h * Fine};
    render::PaintBackground(cr, &all, &all + 1);
    const TMatrix toFine = TMatrix::Scale(Fine, Fine) * TMatrix::Translate(-tile.X0, -tile.Y0);
    for (const TDrawItem& item : items) {
        if (item.Box.Intersect(tile).Empty()) continue;
        if (item.Kind == render::TDrawKind::Button || render::IsShape(item.Kind)) {
            cairo_save(cr);
            render::SetMatrix(cr, toFine * item.Device);
            if (item.Kind == render::TDrawKind::Button)
                render::PaintButtonFace(cr, static_cast<const scene::TButton&>(*item.Control), item.Opacity);
            else
                render::PaintShape(cr, static_cast<const scene::TShape&>(*item.Control), item.Kind, item.Opacity);
            cairo_restore(cr);
        }
        if (item.Text) {
            // Drawn as onto the frame: into an image addressed in the frame's pixels.
            const TSurfacePtr text = render::NewSprite(CAIRO_FORMAT_ARGB32, tile.X0, tile.Y0, w, h);
            cairo_t* tc = cairo_create(text.get());
            render::SetMatrix(tc, item.Device);
            render::PaintText(tc, *item.Text, item.Opacity);
            cairo_destroy(tc);
            cairo_surface_flush(text.get());
            const TSurfacePtr plain(cairo_image_surface_create_for_data(
                cairo_image_surface_get_data(text.get()), CAIRO_FORMAT_ARGB32, w, h,
                cairo_image_surface_get_stride(text.get())));
            PaintSpread(cr, plain.get());
        }
    }
    cairo_destroy(cr);
    cairo_surface_flush(fine.get());
    const unsigned char* data = cairo_image_surface_get_data(fine.get());
    const int stride = cairo_image_surface_get_stride(fine.get());
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int fy = 0; fy < Fine; ++fy) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y * Fine + fy} * stride);
            for (int x = 0; x < w; ++x) {
                std::uint32_t r = 0, g = 0, b = 0;
                for (int fx = 0; fx < Fine; ++fx) {
                    const std::uint32_t p = row[x * Fine + fx];
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                }
                sums[static_cast<std::size_t>(x) * 3] += r;
                sums[static_cast<std::size_t>(x) * 3 + 1] += g;
                sums[static_cast<std::size_t>(x) * 3 + 2] += b;
            }
        }
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                out.Levels[(static_cast<std::size_t>(tile.Y0 + y - out.Box.Y0) * static_cast<std::size_t>(out.Box.Width()) +
                            static_cast<std::size_t>(tile.X0 + x - out.Box.X0)) * 3 + static_cast<std::size_t>(c)] =
                    static_cast<float>(sums[static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(c)]) /
                    (Fine * Fine);
    }
}

}  // namespace

TPicture Draw(const scene::TForm& form, double scale, const TBoxI& box, const std::vector<TBoxI>* only) {
    std::vector<std::unique_ptr<render::TTextLayout>> texts;
    const TBoxI frame = render::DeviceSize(form, scale);
    const render::TDisplayList items = render::CollectDrawItems(
        form, TMatrix::Scale(scale, scale), frame,
        [&texts](const scene::TTextControl& c, const TMatrix& m) -> const render::TTextLayout& {
            texts.push_back(std::make_unique<render::TTextLayout>(render::MakeTextKey(c, m)));
            return *texts.back();
        });
    TPicture out{box.Intersect(frame), {}};
    out.Levels.assign(static_cast<std::size_t>(out.Box.Width()) * static_cast<std::size_t>(out.Box.Height()) * 3, 0.0f);
    for (int y = out.Box.Y0; y < out.Box.Y1; y += Tile)
        for (int x = out.Box.X0; x < out.Box.X1; x += Tile) {
            const TBoxI tile = TBoxI{x, y, x + Tile, y + Tile}.Intersect(out.Box);
            if (only && std::none_of(only->begin(), only->end(),
                                     [&tile](const TBoxI& b) { return !b.Intersect(tile).Empty(); }))
                continue;
            PaintTile(items, tile, out);
        }
    return out;
}

void TStray::Add(double levels) {
    levels = std::fabs(levels);
    Max_ = std::max(Max_, levels);
    Sum_ += levels;
    ++Count_;
    ++Bins_[std::min(Bins_.size() - 1, static_cast<std::size_t>(std::ceil(levels * PerLevel)))];
}

double TStray::Percentile(double fraction) const {
    const auto wanted = static_cast<std::uint64_t>(std::ceil(fraction * static_cast<double>(Count_)));
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < Bins_.size(); ++i) {
        seen += Bins_[i];
        if (seen >= wanted && seen > 0) return static_cast<double>(i) / PerLevel;
    }
    return Max_;
}

}  // namespace ideal
