// The renderer held against the reference drawing, a plain Cairo program's picture of the
// scene, over the game's states: waiting, playing as columns enter and leave the field, the
// crash flash and the result shown, each drawn incrementally, at the scales of common screens.
#include <gtest/gtest.h>

#include <string>

#include "support/GameFixture.h"
#include "render/ReferencePainter.h"
#include "render/RenderProbe.h"
#include "render/Renderer.h"

using namespace scene;
using namespace render;

namespace {

// How far one image strays from another: the largest difference of any channel of any
// pixel, the number of pixels that differ at all, and the first pixel at the largest.
struct TStray {
    int Worst = 0;
    long Differing = 0;
    int X = -1, Y = -1;
};

TStray Compare(cairo_surface_t* a, cairo_surface_t* b) {
    TStray s;
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int d = probe::Distance(probe::Pixel(a, x, y), probe::Pixel(b, x, y));
            s.Differing += d != 0;
            if (d > s.Worst) s = {d, s.Differing, x, y};
        }
    return s;
}

class ReferenceRender : public gametest::GameFixture, public ::testing::WithParamInterface<double> {
protected:
    ReferenceRender() { Renderer.SetScale(GetParam()); }

    // The renderer's frame of the present state against the reference drawing.
    void ExpectNearReference(const std::string& state) {
        SCOPED_TRACE(state);
        Renderer.Render(*Form);
        const TSurfacePtr reference = DrawReference(*Form, GetParam());
        ASSERT_EQ(cairo_image_surface_get_width(reference.get()),
                  cairo_image_surface_get_width(Renderer.BackBuffer()));
        ASSERT_EQ(cairo_image_surface_get_height(reference.get()),
                  cairo_image_surface_get_height(Renderer.BackBuffer()));
        const TStray s = Compare(Renderer.BackBuffer(), reference.get());
        EXPECT_LE(s.Worst, Tolerance) << s.Differing << " pixels differ, the worst at (" << s.X
                                      << ", " << s.Y << ")";
        ++Compared;
    }

    // Solid fills and strokes, and text, come out as Cairo draws them straight onto the frame,
    // to the bit. A gradient drawn into a sprite, and a shape whose fill and outline share one
    // sprite (the button's face), may be a level off in a channel: Cairo rounds the gradient's
    // colours from the sprite's place, and rounds the outline over the fill once in the sprite and
    // again onto the frame, where straight onto the frame it rounds once.
    static constexpr int Tolerance = 1;
    TRenderer Renderer;
    int Compared = 0;
};

std::string ScaleName(const ::testing::TestParamInfo<double>& info) {
    // Appended rather than "x" + ...: GCC 12 at -O3 misreads the prepend as an overlapping copy.
    std::string name = "x";
    name += std::to_string(static_cast<int>(info.param * 100));
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scales, ReferenceRender, ::testing::Values(1.0, 1.25, 1.5, 2.0), ScaleName);

TEST_P(ReferenceRender, GameStatesMatchAPlainCairoDrawing) {
    ExpectNearReference("waiting");
    bool flashSeen = false;
    int playing = 0;
    for (int step = 0; step < 600 && !Over(); ++step) {
        if (step % 45 == 0 && step < 300) Tap();
        Step();
        if (Form->ColorAnimation1->Running() && !flashSeen) {
            flashSeen = true;
            ExpectNearReference("flash at step " + std::to_string(step));
            Step(5);
            ExpectNearReference("flash fading at step " + std::to_string(step + 5));
        } else if (step % 25 == 0) {
            ++playing;
            ExpectNearReference("playing at step " + std::to_string(step));
        }
    }
    ASSERT_TRUE(Over());
    EXPECT_TRUE(flashSeen);
    ExpectNearReference("result shown");
    EXPECT_GT(playing, 5);
}

}  // namespace
