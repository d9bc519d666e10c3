// A text drawn again from its kept coverage gives the pixels Cairo gives when it fills or
// strokes the outline itself, over every background, to the byte: the coverage of the outline
// in an image of the text's box, and Cairo's arithmetic for an opaque and a translucent colour.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "app/TextPixels.h"
#include "render/Brush.h"

namespace {

using scene::TBoxI;

constexpr int kWidth = 300;
constexpr int kHeight = 64;

// An image of noise: every level of every channel under the outlines, the top byte too.
cairo_surface_t* Noise(std::uint32_t seed) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_surface_flush(image);
    std::mt19937 random(seed);
    unsigned char* data = cairo_image_surface_get_data(image);
    for (int i = 0; i < cairo_image_surface_get_stride(image) * kHeight; ++i)
        data[i] = static_cast<unsigned char>(random());
    cairo_surface_mark_dirty(image);
    return image;
}

std::vector<std::uint32_t> Pixels(cairo_surface_t* image) {
    cairo_surface_flush(image);
    std::vector<std::uint32_t> out;
    const unsigned char* data = cairo_image_surface_get_data(image);
    for (int y = 0; y < kHeight; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            data + y * cairo_image_surface_get_stride(image));
        out.insert(out.end(), row, row + kWidth);
    }
    return out;
}

// Letters and a box with rounded corners, at a fractional place.
cairo_path_t* Outline(double size, double x, double y) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(image);
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, "Demo 0:12 @g");
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + 40.3, y + 6.6, 5.2, 0, std::numbers::pi);
    cairo_close_path(cr);
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    return path;
}

TEST(TextPixels, KeptCoverageGivesCairosOwnPixels) {
    const struct {
        double r, g, b, alpha;
        double strokeWidth;
        const char* what;
    } cases[] = {{1, 1, 1, 1, 0, "white letters"},
                 {0.1, 0.1, 0.1, 1, 0, "a dark fill"},
                 {0.1, 0.1, 0.1, 1, 2.2, "a dark edge"},
                 {0.05, 0.05, 0.08, 0.62, 0, "a translucent box"},
                 {0.9, 0.3, 0.05, 0.3, 0, "a faint colour"}};
    // The box the coverage is kept for, away from the image's corner.
    const TBoxI box{3, 2, kWidth - 5, kHeight - 1};
    std::uint32_t seed = 1;
    for (const auto& c : cases) {
        for (const double size : {11.0, 17.7, 27.0}) {
            SCOPED_TRACE(c.what + std::string(" at ") + std::to_string(size));
            cairo_path_t* path = Outline(size, 6.37, size + 4.81);
            cairo_surface_t* drawn = Noise(seed);
            cairo_t* cr = cairo_create(drawn);
            cairo_append_path(cr, path);
            cairo_set_source_rgba(cr, c.r, c.g, c.b, c.alpha);
            if (c.strokeWidth > 0) {
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                cairo_set_line_width(cr, c.strokeWidth);
                cairo_stroke(cr);
            } else {
                cairo_fill(cr);
            }
            cairo_destroy(cr);

            cairo_surface_t* kept = Noise(seed++);
            const std::vector<std::uint8_t> coverage = app::CoverageOf(*path, box, c.strokeWidth);
            ASSERT_EQ(coverage.size(), static_cast<std::size_t>(box.Width()) * box.Height());
            const std::uint32_t colour = render::PremultipliedPixel(c.r, c.g, c.b, c.alpha);
            cairo_surface_flush(kept);
            unsigned char* data = cairo_image_surface_get_data(kept);
            std::size_t covered = 0;
            for (int y = box.Y0; y < box.Y1; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(
                    data + y * cairo_image_surface_get_stride(kept));
                for (int x = box.X0; x < box.X1; ++x) {
                    const std::uint32_t a =
                        coverage[static_cast<std::size_t>(y - box.Y0) * box.Width() + x - box.X0];
                    if (a == 0) continue;
                    ++covered;
                    row[x] = c.alpha < 1 ? app::BlendOver(colour, a, row[x])
                                         : app::BlendOpaque(colour, a, row[x]);
                }
            }
            cairo_surface_mark_dirty(kept);
            EXPECT_GT(covered, 200u);
            EXPECT_EQ(Pixels(kept), Pixels(drawn));
            cairo_surface_destroy(kept);
            cairo_surface_destroy(drawn);
            cairo_path_destroy(path);
        }
    }
}

}  // namespace
