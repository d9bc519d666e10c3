// Compositing by rows must give exactly the pixels Cairo gives for the same image composited
// OVER the same frame through the same rectangle.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "render/RowImage.h"
#include "render/Sprite.h"

using namespace scene;
using namespace render;

namespace {

TSurfacePtr Image(cairo_format_t format, int w, int h) {
    return TSurfacePtr(cairo_image_surface_create(format, w, h));
}

std::uint32_t* Pixels(cairo_surface_t* s, int y) {
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) +
                                            std::ptrdiff_t{y} * cairo_image_surface_get_stride(s));
}

// A sprite as the renderer makes them: rows of clear, opaque and partly covered runs, many
// rows repeating the row above, and every premultiplied value there is, including a pixel
// with colour but no alpha. With `rowsEach` above 1 every row is repeated at least that many
// times, as down the pipes of a column.
TSurfacePtr Sprite(int w, int h, std::mt19937& rng, int rowsEach = 1) {
    TSurfacePtr s = Image(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(s.get());
    std::uniform_int_distribution<int> byte(0, 255), kind(0, 5);
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = Pixels(s.get(), y);
        if (y > 0 && (y % rowsEach != 0 || kind(rng) < 3)) {
            std::memcpy(row, Pixels(s.get(), y - 1), static_cast<std::size_t>(w) * 4);
            continue;
        }
        for (int x = 0; x < w;) {
            const int k = kind(rng), len = 1 + byte(rng) % 9;
            for (int i = 0; i < len && x < w; ++i, ++x) {
                const std::uint32_t a = k < 2   ? 0
                                        : k < 4 ? 255
                                                : static_cast<std::uint32_t>(byte(rng));
                auto c = [&] { return static_cast<std::uint32_t>(byte(rng)) * a / 255; };
                row[x] = a << 24 | c() << 16 | c() << 8 | c();
            }
        }
    }
    Pixels(s.get(), 0)[0] = 0x00102030;
    cairo_surface_mark_dirty(s.get());
    return s;
}

// An opaque frame of random colour, as the renderer's frames are.
TSurfacePtr Frame(cairo_format_t format, int w, int h, std::mt19937& rng) {
    TSurfacePtr s = Image(format, w, h);
    cairo_surface_flush(s.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Pixels(s.get(), y)[x] = 0xFF000000u | (rng() & 0xFFFFFFu);
    cairo_surface_mark_dirty(s.get());
    return s;
}

TSurfacePtr Copy(cairo_surface_t* from) {
    const int w = cairo_image_surface_get_width(from), h = cairo_image_surface_get_height(from);
    TSurfacePtr s = Image(cairo_image_surface_get_format(from), w, h);
    cairo_surface_flush(from);
    cairo_surface_flush(s.get());
    for (int y = 0; y < h; ++y)
        std::memcpy(Pixels(s.get(), y), Pixels(from, y), static_cast<std::size_t>(w) * 4);
    cairo_surface_mark_dirty(s.get());
    return s;
}

// Every byte of every pixel the same; for RGB24 the unused top byte too, as the frames the
// renderer compares keep it.
::testing::AssertionResult SamePixels(cairo_surface_t* a, cairo_surface_t* b) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (Pixels(a, y)[x] != Pixels(b, y)[x]) {
                char text[64];
                std::snprintf(text, sizeof text, "at %d,%d: %08X against %08X", x, y,
                              Pixels(a, y)[x], Pixels(b, y)[x]);
                return ::testing::AssertionFailure() << text;
            }
    return ::testing::AssertionSuccess();
}

void CairoOver(cairo_surface_t* target, cairo_surface_t* sprite, int x, int y, const TBoxI& area) {
    cairo_t* cr = cairo_create(target);
    cairo_set_source_surface(cr, sprite, x, y);
    cairo_rectangle(cr, area.X0, area.Y0, area.Width(), area.Height());
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
}

struct TPlacement {
    const char* Name;
    int X, Y;    // the sprite's corner on the frame
    TBoxI Area;  // the frame pixels composited
};

TEST(RowImage, CompositesExactlyAsCairoDoesThroughAnyArea) {
    // Areas inside the sprite, cutting through its runs, reaching past it and past the frame.
    const TPlacement placements[] = {
        {"whole", 10, 7, {0, 0, 200, 120}},
        {"inside", 10, 7, {23, 19, 57, 61}},
        {"one column", 10, 7, {40, 0, 41, 120}},
        {"one row", 10, 7, {0, 30, 200, 31}},
        {"hanging off the top left", -13, -9, {0, 0, 50, 40}},
        {"hanging off the bottom right", 150, 90, {140, 80, 200, 120}},
        {"missing the sprite", 10, 7, {150, 0, 200, 5}},
    };
    std::mt19937 rng(7);
    for (const int rowsEach : {1, 12}) {
        for (cairo_format_t format : {CAIRO_FORMAT_RGB24, CAIRO_FORMAT_ARGB32}) {
            for (const TPlacement& p : placements) {
                SCOPED_TRACE(std::string(p.Name) +
                             (format == CAIRO_FORMAT_RGB24 ? " on RGB24" : " on ARGB32") +
                             (rowsEach > 1 ? ", rows repeated" : ""));
                const TSurfacePtr sprite = Sprite(97, 71, rng, rowsEach);
                const TSurfacePtr ours = Frame(format, 200, 120, rng);
                const TSurfacePtr cairos = Copy(ours.get());
                TRowImage(sprite.get()).CompositeOver(ours.get(), p.X, p.Y, p.Area);
                CairoOver(cairos.get(), sprite.get(), p.X, p.Y, p.Area);
                EXPECT_TRUE(SamePixels(ours.get(), cairos.get()));
            }
        }
    }
}

TEST(RowImage, LayersComposedRowByRowGiveThePixelsOfCompositingThemInTurn) {
    std::mt19937 rng(5);
    // A sky of bands of equal rows, but for a star that twinkles on every row far to the
    // right, outside both areas: rows are taken over from the row above where the areas see
    // no change, and the bands still show.
    const TSurfacePtr backdrop = Frame(CAIRO_FORMAT_ARGB32, 160, 100, rng);
    cairo_surface_flush(backdrop.get());
    for (int y = 1; y < 100; ++y) {
        if (y % 17 != 0)
            std::memcpy(Pixels(backdrop.get(), y), Pixels(backdrop.get(), y - 1), 160 * 4);
        Pixels(backdrop.get(), y)[150] = 0xFF000000u | static_cast<std::uint32_t>(y * 2477);
    }
    cairo_surface_mark_dirty(backdrop.get());
    const TSurfacePtr a = Sprite(40, 30, rng), b = Sprite(25, 60, rng, 4);
    const TRowImage base(backdrop.get()), first(a.get()), second(b.get());
    ASSERT_TRUE(base.Opaque());
    ASSERT_FALSE(first.Opaque());

    const std::vector<TPlacedImage> layers{{&base, 0, 0}, {&first, 10, 5}, {&second, 30, 20}};
    const TBoxI areas[] = {{0, 0, 45, 50}, {45, 10, 120, 90}};
    const TSurfacePtr ours = Frame(CAIRO_FORMAT_RGB24, 160, 100, rng);
    const TSurfacePtr cairos = Copy(ours.get());
    ASSERT_TRUE(ComposeLayers(ours.get(), {{areas[0], layers}, {areas[1], layers}}));
    for (const TBoxI& area : areas) {
        CairoOver(cairos.get(), backdrop.get(), 0, 0, area);
        CairoOver(cairos.get(), a.get(), 10, 5, area);
        CairoOver(cairos.get(), b.get(), 30, 20, area);
    }
    EXPECT_TRUE(SamePixels(ours.get(), cairos.get()));

    // Without an opaque first layer under the whole area the rows would start from nothing:
    // refused, and the frame left alone.
    const TSurfacePtr before = Copy(ours.get());
    EXPECT_FALSE(ComposeLayers(ours.get(), {{areas[0], {{&first, 0, 0}}}}));
    EXPECT_FALSE(ComposeLayers(ours.get(), {{areas[1], {{&base, 50, 0}}}}));
    EXPECT_TRUE(SamePixels(ours.get(), before.get()));
}

TEST(RowImage, KeepsARepeatedRowOnce) {
    // A column of a course: one row over the whole height but for the antialiased ends.
    const TSurfacePtr pipe = Image(CAIRO_FORMAT_ARGB32, 52, 400);
    cairo_t* cr = cairo_create(pipe.get());
    cairo_pattern_t* g = cairo_pattern_create_linear(1, 0, 51, 0);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.26, 0.56, 0.65);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.44, 0.93, 0.83);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 1, 0.5, 50, 399);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_destroy(cr);
    EXPECT_EQ(TRowImage(pipe.get()).DistinctRows(), 3);

    const TSurfacePtr empty = Image(CAIRO_FORMAT_ARGB32, 0, 0);
    const TRowImage none(empty.get());
    EXPECT_TRUE(none.Empty());
    std::mt19937 rng(3);
    const TSurfacePtr frame = Frame(CAIRO_FORMAT_RGB24, 8, 8, rng);
    const TSurfacePtr before = Copy(frame.get());
    none.CompositeOver(frame.get(), 0, 0, {0, 0, 8, 8});
    EXPECT_TRUE(SamePixels(frame.get(), before.get()));
}

// Every coverage there is of a colour, in the order of a row, and random coverage in the
// other rows: a premultiplied image.
TSurfacePtr Covered(std::uint32_t colour, int w, int h) {
    std::mt19937 rng(17);
    TSurfacePtr image = Image(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(image.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t k = y == 3 ? static_cast<std::uint32_t>(x) : rng() & 0xFF;
            std::uint32_t p = 0;
            for (int shift = 0; shift < 32; shift += 8)
                p |= (((colour >> shift) & 0xFF) * k + 127) / 255 << shift;
            Pixels(image.get(), y)[x] = p;
        }
    cairo_surface_mark_dirty(image.get());
    return image;
}

TEST(CoverageSprite, CoveredShapeComposesExactlyAsCairoDoes) {
    // Over opaque frames and over sprites half painted, in opaque, translucent and clear
    // colours. The layer sits inside its sprite, the sprite on the frame, and the area
    // composited cuts rows off both ends.
    const int w = 256, h = 6;
    const TBoxI layerBox{3, 2, 3 + w, 2 + h};
    const int x = -1, y = 4;  // the sprite's corner on the frame
    const TBoxI area{0, 7, w + 2, 5 + h};
    std::mt19937 rng(13);
    for (const std::uint32_t colour :
         {0xFF8B4513u, 0xFF000000u, 0xFFFFFFFFu, 0x80402010u, 0x01010000u, 0u}) {
        for (cairo_format_t format : {CAIRO_FORMAT_RGB24, CAIRO_FORMAT_ARGB32}) {
            SCOPED_TRACE(::testing::Message()
                         << std::hex << colour
                         << (format == CAIRO_FORMAT_RGB24 ? " on RGB24" : " on ARGB32"));
            const TSurfacePtr ours = format == CAIRO_FORMAT_RGB24 ? Frame(format, w + 4, h + 8, rng)
                                                                  : Sprite(w + 4, h + 8, rng);
            const TSurfacePtr cairos = Copy(ours.get());
            std::vector<TCoverLayer> layers;
            layers.push_back({layerBox, Covered(colour, w, h)});
            cairo_surface_t* const image = layers[0].Image.get();
            const TSprite sprite(std::move(layers));
            cairo_surface_flush(ours.get());
            sprite.CompositeOver(ours.get(), x, y, area);
            cairo_surface_mark_dirty(ours.get());

            cairo_t* cr = cairo_create(cairos.get());
            cairo_rectangle(cr, area.X0, area.Y0, area.Width(), area.Height());
            cairo_clip(cr);
            cairo_set_source_surface(cr, image, x + layerBox.X0, y + layerBox.Y0);
            cairo_paint(cr);
            cairo_destroy(cr);
            EXPECT_TRUE(SamePixels(ours.get(), cairos.get()));
        }
    }
}

}  // namespace
