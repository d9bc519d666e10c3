// The icon at each size the theme installs: the game's bird in its own colours on the sky.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/AppIcon.h"
#include "game/Binding.h"

namespace {

struct Rgb {
    int R, G, B;
};

// Whether some opaque pixel of the image lies within `tolerance` of `c` in every channel.
bool HasColour(cairo_surface_t* image, Rgb c, int tolerance) {
    const int w = cairo_image_surface_get_width(image);
    const int h = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t p;
            std::memcpy(&p, data + y * stride + x * 4, 4);
            if ((p >> 24) != 0xFF) continue;
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (std::abs(r - c.R) <= tolerance && std::abs(g - c.G) <= tolerance &&
                std::abs(b - c.B) <= tolerance)
                return true;
        }
    }
    return false;
}

TEST(AppIconTest, ShowsTheBirdsColoursAtEveryInstalledSize) {
    const struct {
        const char* Part;
        Rgb Colour;
        int Tolerance;
        int MinSize;
    } parts[] = {
        {"sky", {0xE0, 0xE0, 0xE0}, 8, 0},
        {"body", {0xA5, 0x2A, 0x2A}, 8, 0},
        {"head", {0xDE, 0xB8, 0x87}, 8, 0},
        {"pupil", {0, 0, 0}, 8, 0},
        {"eye", {0xFF, 0xF8, 0xDC}, 8, 32},
        // The wing's gradient, somewhere between its two ends.
        {"wing", {0xD5, 0x8C, 0x3C}, 24, 0},
    };
    const binding::TIconPainter paint = PlumwickUnit1::Binding().PaintIcon;
    for (int size : {16, 32, 48, 256}) {
        cairo_surface_t* image = app::NewAppIconImage(paint, size);
        ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
        for (const auto& part : parts) {
            if (size < part.MinSize) continue;
            EXPECT_TRUE(HasColour(image, part.Colour, part.Tolerance))
                << part.Part << " missing at " << size << " pixels";
        }
        cairo_surface_destroy(image);
    }
}

}  // namespace
