/*
 * Renders a form's items to floating-point levels by painting them on an enlarged image and
 * averaging it down, and gathers statistics on differences handed to it. Draw collects the items
 * once, cuts the box into tiles and passes each tile it needs to PaintTile, which paints through
 * PaintItem, reads the result back through Averages and writes it into its own part of the
 * picture. The items refer to text layouts that Draw holds, so these must live until the last tile
 * is done. TStray shares nothing with the drawing.
 */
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

// Samples along each side of a device pixel, 256 to a block. A full tile is thus 1024 by 1024 fine
// pixels, 4 MiB at four bytes each.
constexpr int Fine = 16;
// The picture is drawn a tile at a time, so that the fine image stays a few megabytes.
constexpr int Tile = 64;

// Spreads each pixel of a device-scale image over its block of the fine image, composited over
// what is there: averaged again, the block gives the image's pixel over the block's average.
void PaintSpread(cairo_t* fine, cairo_surface_t* image) {
    cairo_pattern_t* p = cairo_pattern_create_for_surface(image);
    cairo_matrix_t m;
    // A pattern matrix maps from the target to the image, hence the inverse scale: the centre of
    // fine pixel 35 falls at 35.5 / 16 = 2.2, in image pixel 2.
    cairo_matrix_init_scale(&m, 1.0 / Fine, 1.0 / Fine);
    cairo_pattern_set_matrix(p, &m);
    // Nearest keeps a block uniform; a smoothing filter would mix neighbouring pixels in and
    // change the block's average.
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    cairo_set_source(fine, p);
    cairo_paint(fine);
    cairo_pattern_destroy(p);
}

// Paints an item onto the fine image of `tile`, whose transform is the identity.
void PaintItem(cairo_t* cr, const TDrawItem& item, const TBoxI& tile) {
    const int w = tile.Width(), h = tile.Height();
    // The translation applies first: in a tile starting at x = 64, device x = 65 lands on fine x =
    // 16.
    const TMatrix toFine = TMatrix::Scale(Fine, Fine) * TMatrix::Translate(-tile.X0, -tile.Y0);
    if (item.Kind == render::TDrawKind::Button || render::IsShape(item.Kind)) {
        cairo_save(cr);
        render::SetMatrix(cr, toFine * item.Device);
        if (item.Kind == render::TDrawKind::Button)
            render::PaintButtonFace(cr, static_cast<const scene::TButton&>(*item.Control),
                                    item.Opacity);
        else
            render::PaintShape(cr, static_cast<const scene::TShape&>(*item.Control), item.Kind,
                               item.Opacity);
        cairo_restore(cr);
    }
    // Not an alternative to the branch above: an item with both a face and a text gets the text on
    // top.
    if (item.Text) {
        // Drawn as onto the frame: into an image addressed in the frame's pixels.
        const TSurfacePtr text = render::NewSprite(CAIRO_FORMAT_ARGB32, tile.X0, tile.Y0, w, h);
        cairo_t* tc = cairo_create(text.get());
        render::SetMatrix(tc, item.Device);
        render::PaintText(tc, *item.Text, item.Opacity);
        cairo_destroy(tc);
        cairo_surface_flush(text.get());
        // A second surface over the same pixels with its origin at 0, 0, since PaintSpread works
        // relative to the tile. It borrows the data, so it is declared after the owner and
        // destroyed before it.
        const TSurfacePtr plain(cairo_image_surface_create_for_data(
            cairo_image_surface_get_data(text.get()), CAIRO_FORMAT_ARGB32, w, h,
            cairo_image_surface_get_stride(text.get())));
        PaintSpread(cr, plain.get());
    }
}

// The average of each block of the fine image of `tile`: premultiplied ARGB, four floats a
// pixel from 0 to 1, alpha first.
std::vector<float> Averages(cairo_surface_t* fine, const TBoxI& tile) {
    const int w = tile.Width(), h = tile.Height();
    cairo_surface_flush(fine);
    const unsigned char* data = cairo_image_surface_get_data(fine);
    const int stride = cairo_image_surface_get_stride(fine);
    std::vector<float> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    // One row of device pixels, four sums each. A sum reaches at most 256 * 255 = 65280, which is
    // also the divisor below, so a block half covered by opaque samples gives alpha 32640 / 65280
    // = 0.5.
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(w) * 4);
    for (int y = 0; y < h; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int fy = 0; fy < Fine; ++fy) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                data + std::ptrdiff_t{y * Fine + fy} * stride);
            for (int x = 0; x < w; ++x) {
                std::uint32_t* sum = &sums[static_cast<std::size_t>(x) * 4];
                for (int fx = 0; fx < Fine; ++fx) {
                    const std::uint32_t p = row[x * Fine + fx];
                    sum[0] += p >> 24;
                    sum[1] += (p >> 16) & 0xFF;
                    sum[2] += (p >> 8) & 0xFF;
                    sum[3] += p & 0xFF;
                }
            }
        }
        for (std::size_t i = 0; i < sums.size(); ++i)
            out[static_cast<std::size_t>(y) * sums.size() + i] =
                static_cast<float>(sums[i]) / (Fine * Fine * 255.0f);
    }
    return out;
}

// Together, the items meet in the fine image before averaging; separately, each is averaged alone
// and then blended by its coverage. Two opaque shapes that each fill half of a pixel, side by
// side, hide the background entirely in the first mode, but leave 0.5 * 0.5 = 0.25 of it in the
// second.
void PaintTile(const render::TDisplayList& items, const TBoxI& tile, bool separately,
               TPicture& out) {
    const int w = tile.Width(), h = tile.Height();
    const TBoxI all{0, 0, w * Fine, h * Fine};
    const TSurfacePtr fine(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * Fine, h * Fine));
    cairo_t* cr = cairo_create(fine.get());
    // Each pixel as premultiplied RGB; the background is opaque.
    std::vector<float> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 1.0f);
    // The two pointers bound a range of one box. In the separate mode the background is the 1.0
    // that rgb starts with, and the fine image must stay transparent.
    if (!separately) render::PaintBackground(cr, &all, &all + 1);
    for (const TDrawItem& item : items) {
        if (item.Box.Intersect(tile).Empty()) continue;
        if (separately) {
            cairo_save(cr);
            // Without clearing, the items before would be averaged and blended in again. The
            // restore brings back the operator that painting needs.
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        PaintItem(cr, item, tile);
        if (!separately) continue;
        const std::vector<float> one = Averages(fine.get(), tile);
        for (std::size_t i = 0; i < rgb.size() / 3; ++i)
            for (std::size_t c = 0; c < 3; ++c)
                rgb[i * 3 + c] = one[i * 4 + 1 + c] + (1 - one[i * 4]) * rgb[i * 3 + c];
    }
    cairo_destroy(cr);
    if (!separately) {
        const std::vector<float> all4 = Averages(fine.get(), tile);
        for (std::size_t i = 0; i < rgb.size() / 3; ++i)
            for (std::size_t c = 0; c < 3; ++c) rgb[i * 3 + c] = all4[i * 4 + 1 + c];
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                out.Levels[(static_cast<std::size_t>(tile.Y0 + y - out.Box.Y0) *
                                static_cast<std::size_t>(out.Box.Width()) +
                            static_cast<std::size_t>(tile.X0 + x - out.Box.X0)) *
                               3 +
                           static_cast<std::size_t>(c)] =
                    255 * rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                               static_cast<std::size_t>(x)) *
                                  3 +
                              static_cast<std::size_t>(c)];
}

}  // namespace

TPicture Draw(const scene::TForm& form, double scale, const TBoxI& box,
              const std::vector<TBoxI>* only, bool separately) {
    std::vector<std::unique_ptr<render::TTextLayout>> texts;
    const TBoxI frame = render::DeviceSize(form, scale);
    const render::TDisplayList items = render::CollectDrawItems(
        form, TMatrix::Scale(scale, scale), frame,
        [&texts](const scene::TTextControl& c, const TMatrix& m) -> const render::TTextLayout& {
            texts.push_back(std::make_unique<render::TTextLayout>(render::MakeTextKey(c, m)));
            return *texts.back();
        });
    // Clipped to the frame, so the picture may be smaller than asked for; its coordinates remain
    // those of the frame.
    TPicture out{box.Intersect(frame), {}};
    out.Levels.assign(
        static_cast<std::size_t>(out.Box.Width()) * static_cast<std::size_t>(out.Box.Height()) * 3,
        0.0f);
    for (int y = out.Box.Y0; y < out.Box.Y1; y += Tile)
        for (int x = out.Box.X0; x < out.Box.X1; x += Tile) {
            // Tiles at the right and bottom are cut short: a width of 100 gives 64 and 36. A tile
            // that touches one of the boxes is drawn whole.
            const TBoxI tile = TBoxI{x, y, x + Tile, y + Tile}.Intersect(out.Box);
            if (only && std::none_of(only->begin(), only->end(), [&tile](const TBoxI& b) {
                    return !b.Intersect(tile).Empty();
                }))
                continue;
            PaintTile(items, tile, separately, out);
        }
    return out;
}

void TStray::Add(double levels) {
    levels = std::fabs(levels);
    Max_ = std::max(Max_, levels);
    Sum_ += levels;
    ++Count_;
    // Rounding up keeps a percentile from understating: 0.02 levels is 1.28 bins, counted in bin 2
    // and reported as 0.03125. The last bin also takes everything above 256 levels.
    ++Bins_[std::min(Bins_.size() - 1, static_cast<std::size_t>(std::ceil(levels * PerLevel)))];
}

double TStray::Percentile(double fraction) const {
    const auto wanted =
        static_cast<std::uint64_t>(std::ceil(fraction * static_cast<double>(Count_)));
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < Bins_.size(); ++i) {
        seen += Bins_[i];
        // Requiring a sample seen makes a fraction of 0 give the lowest occupied bin rather than
        // bin 0. With no samples the loop runs out and the result is Max_, still 0.
        if (seen >= wanted && seen > 0) return static_cast<double>(i) / PerLevel;
    }
    return Max_;
}

}  // namespace ideal
