// A covered shape's image, made straight from the running sums of its fill and its line's outer
// edge, must be the picture that painting the same coverage through Cairo masks gives, wherever
// the shape lies against its sprite and whichever of its colours are clear.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstdlib>

#include "render/ShapeCoverage.h"

using namespace scene;
using namespace render;

namespace {

struct TCase {
    const char* Name;
    TDrawKind Kind;
    float Width, Height, Line;
    TAlphaColor Fill, Stroke;
    // Where the shape lies in a sprite of 40 x 30 pixels.
    TMatrix Place;
};

// The stride counts bytes, so the row is found through a byte pointer before the cast to 32-bit
// pixels. The caller keeps x and y inside the surface and flushes any drawing first.
std::uint32_t PixelAt(cairo_surface_t* s, int x, int y) {
    const unsigned char* row =
        cairo_image_surface_get_data(s) + std::ptrdiff_t{y} * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

// The largest difference in any one of the four bytes: 0xFF102030 against 0xFF112230 differs by 0,
// 1, 2 and 0, which gives 2. The bytes become int before the subtraction, as an unsigned
// difference would wrap below zero.
int WorstChannel(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                         static_cast<int>((b >> shift) & 0xFF)));
    return worst;
}

TEST(ShapeCoverage, LayersShowWhatMasksThroughCairoShow) {
    // The case adds a shift by half its 30 x 12 size, so the ellipse turns about its centre.
    const TMatrix turned = TMatrix::Translate(20.3, 14.6) * TMatrix::Rotate(23);
    const TCase cases[] = {
        {"a turned ellipse with a thin line", TDrawKind::Ellipse, 30, 12, 0.3f, 0xFFA52A2A,
         0xFF000000, turned * TMatrix::Translate(-15, -6)},
        {"a circle with a wide half-clear line", TDrawKind::Circle, 20, 20, 4, 0xFFFFF8DC,
         0x80204060, TMatrix::Translate(9.4, 4.7)},
        {"a clear fill inside a line", TDrawKind::Ellipse, 26, 18, 1.5f, 0x00000000, 0xFF336699,
         TMatrix::Translate(6.2, 5.1)},
        {"a clear line round a fill", TDrawKind::Ellipse, 26, 18, 1.5f, 0xFF336699, 0x00000000,
         TMatrix::Translate(6.2, 5.1)},
        {"a line wider than the shape inside it", TDrawKind::Circle, 12, 12, 8, 0xFF00FF00,
         0xC0FF0000, TMatrix::Translate(14.5, 9.25)},
        {"cut by the right side", TDrawKind::Ellipse, 30, 20, 1, 0xFFDEB887, 0xFF000000,
         TMatrix::Translate(25.3, 4.2)},
        {"cut by the left side and the top", TDrawKind::Ellipse, 30, 20, 1, 0xFFDEB887, 0xFF000000,
         TMatrix::Translate(-12.6, -7.9)},
        {"reaching past every side", TDrawKind::Circle, 60, 60, 2, 0xFF102030, 0xFFFFFFFF,
         TMatrix::Translate(-10.5, -15.5)},
    };
    // One painter serves all the cases, so whatever it keeps from one shape is still there for the
    // next.
    TCoverPainter painter;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEllipse ellipse;
        TCircle circle;
        // The cast gives both branches the common type TShape; without it the two sibling
        // references would not convert to each other.
        TShape& s = c.Kind == TDrawKind::Circle ? static_cast<TShape&>(circle) : ellipse;
        s.SetSize(c.Width, c.Height);
        s.Fill().SetColor(c.Fill);
        s.Stroke().SetColor(c.Stroke);
        s.Stroke().SetThickness(c.Line);
        ASSERT_TRUE(SolidFillsOnly(s, c.Kind));
        constexpr int w = 40, h = 30;

        const TSurfacePtr painted(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        cairo_t* cr = cairo_create(painted.get());
        // Cairo's fields run xx, yx, xy, yy, x0, y0, so A and B are where the x axis goes and E
        // and F the shift.
        cairo_matrix_t m{c.Place.A, c.Place.B, c.Place.C, c.Place.D, c.Place.E, c.Place.F};
        cairo_set_matrix(cr, &m);
        painter.Paint(cr, s, c.Kind, c.Place, 1);
        cairo_destroy(cr);
        cairo_surface_flush(painted.get());

        const std::vector<TCoverLayer> layers = painter.Layers(s, c.Kind, c.Place, w, h, 1);
        ASSERT_EQ(layers.size(), 1u);
        const TCoverLayer& layer = layers[0];
        ASSERT_FALSE(layer.Box.Empty());
        // Cutting the box to the sprite must change nothing: it may not reach past any side.
        EXPECT_TRUE(layer.Box.Intersect({0, 0, w, h}) == layer.Box);
        int worst = 0, shown = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Outside the box our picture counts as clear, so a box too small shows up as a
                // difference wherever Cairo painted.
                const bool inside =
                    x >= layer.Box.X0 && x < layer.Box.X1 && y >= layer.Box.Y0 && y < layer.Box.Y1;
                // The layer's image starts at the box's corner: with X0 at 25, sprite column 27 is
                // image column 2.
                const std::uint32_t ours =
                    inside ? PixelAt(layer.Image.get(), x - layer.Box.X0, y - layer.Box.Y0) : 0;
                const std::uint32_t cairos = PixelAt(painted.get(), x, y);
                worst = std::max(worst, WorstChannel(ours, cairos));
                shown += cairos != 0;
            }
        // Cairo rounds a colour through a mask its own way, the sum of fill and line once more.
        EXPECT_LE(worst, 2);
        // Two blank pictures would agree perfectly, so Cairo must have painted something.
        EXPECT_GT(shown, 0);
    }
}

}  // namespace
