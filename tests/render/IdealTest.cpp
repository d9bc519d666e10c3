// The renderer held against the ideal picture (each pixel the average of the scene over its
// square) wherever it draws curved or turned outlines, and against a plain Cairo program's
// drawing wherever what it draws is exact by construction: upright fills, text and images. The
// bird is followed through a game played by the headless driver, frame by frame; the game's
// states (waiting, playing as columns enter and leave, the crash flash, the result) are looked
// at whole. Each at the scales of common screens; the figures are printed beside plain Cairo's.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/Binding.h"
#include "game/PlumwickUnit1.h"
#include "render/DisplayList.h"
#include "render/IdealPicture.h"
#include "render/ReferencePainter.h"
#include "render/RenderProbe.h"
#include "render/Renderer.h"
#include "sim/Simulator.h"
#include "support/GameFixture.h"

using namespace scene;
using namespace render;

namespace {

// How far pixels stray from the ideal, and how far their change for a sixteenth of a pixel's
// move strays from the ideal's change (flicker).
struct TFigures {
    ideal::TStray Still;
    ideal::TStray Flicker;
};

// The bounds, per channel, in levels.
struct TBounds {
    double Mean = 0.6, P99 = 20, P999 = 36, Max = 64;
    double FlickerMean = 0.15, FlickerMax = 24;
};

void Print(const char* what, double scale, const char* who, const TFigures& f) {
    std::printf("%-8s x%-5.2f %-9s max %5.1f  p99.9 %5.2f  p99 %5.2f  mean %5.3f", what, scale, who,
                f.Still.Max(), f.Still.Percentile(0.999), f.Still.Percentile(0.99), f.Still.Mean());
    if (f.Flicker.Count())
        std::printf("  flicker mean %5.3f max %5.1f", f.Flicker.Mean(), f.Flicker.Max());
    std::printf("\n");
}

// Each figure within its bound, or, where plain Cairo's own figure is beyond the bound, no
// further from the ideal than plain Cairo.
void ExpectWithin(const TFigures& f, const TFigures& cairo, const std::string& what) {
    SCOPED_TRACE(what);
    const TBounds b;
    const auto expect = [](double figure, double cairoFigure, double bound, const char* name) {
        EXPECT_LE(figure, std::max(bound, cairoFigure))
            << name << " (plain Cairo: " << cairoFigure << ")";
    };
    ASSERT_GT(f.Still.Count(), 0u);
    expect(f.Still.Mean(), cairo.Still.Mean(), b.Mean, "mean");
    expect(f.Still.Percentile(0.99), cairo.Still.Percentile(0.99), b.P99, "p99");
    expect(f.Still.Percentile(0.999), cairo.Still.Percentile(0.999), b.P999, "p99.9");
    expect(f.Still.Max(), cairo.Still.Max(), b.Max, "max");
    if (f.Flicker.Count()) {
        expect(f.Flicker.Mean(), cairo.Flicker.Mean(), b.FlickerMean, "flicker mean");
        expect(f.Flicker.Max(), cairo.Flicker.Max(), b.FlickerMax, "flicker max");
    }
}

int Level(cairo_surface_t* s, int x, int y, int channel) {
    return static_cast<int>((probe::Pixel(s, x, y) >> (16 - 8 * channel)) & 0xFF);
}

TBoxI Union(const TBoxI& a, const TBoxI& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.X0, b.X0), std::min(a.Y0, b.Y0), std::max(a.X1, b.X1), std::max(a.Y1, b.Y1)};
}

TBoxI Grown(const TBoxI& b, int by) { return {b.X0 - by, b.Y0 - by, b.X1 + by, b.Y1 + by}; }

// The display list of the form at a scale, with layouts made for the occasion.
struct TItems {
    std::vector<std::unique_ptr<TTextLayout>> Texts;
    TDisplayList Items;

    TItems(const TForm& form, double scale) {
        Items =
            CollectDrawItems(form, TMatrix::Scale(scale, scale), DeviceSize(form, scale),
                             [this](const TTextControl& c, const TMatrix& m) -> const TTextLayout& {
                                 Texts.push_back(std::make_unique<TTextLayout>(MakeTextKey(c, m)));
                                 return *Texts.back();
                             });
    }
};

// Whether an item draws nothing but what Cairo draws exactly: an upright rectangle, or text.
bool ExactByConstruction(const TDrawItem& item) {
    return item.Kind == TDrawKind::Label ||
           (item.Kind == TDrawKind::Rectangle && item.Device.B == 0 && item.Device.C == 0);
}

// The strays of `frame` from `truth` over `box`, into `into`.
void AddStill(cairo_surface_t* frame, const ideal::TPicture& truth, const TBoxI& box,
              ideal::TStray& into) {
    for (int y = box.Y0; y < box.Y1; ++y)
        for (int x = box.X0; x < box.X1; ++x)
            for (int c = 0; c < 3; ++c) into.Add(Level(frame, x, y, c) - truth.At(x, y, c));
}

void AddStill(const ideal::TPicture& picture, const ideal::TPicture& truth, const TBoxI& box,
              ideal::TStray& into) {
    for (int y = box.Y0; y < box.Y1; ++y)
        for (int x = box.X0; x < box.X1; ++x)
            for (int c = 0; c < 3; ++c) into.Add(picture.At(x, y, c) - truth.At(x, y, c));
}

// The strays of a frame's change from the ideal's change over `box`.
void AddFlicker(cairo_surface_t* before, cairo_surface_t* after, const ideal::TPicture& truthBefore,
                const ideal::TPicture& truthAfter, const TBoxI& box, ideal::TStray& into) {
    for (int y = box.Y0; y < box.Y1; ++y)
        for (int x = box.X0; x < box.X1; ++x)
            for (int c = 0; c < 3; ++c)
                into.Add((Level(after, x, y, c) - Level(before, x, y, c)) -
                         (truthAfter.At(x, y, c) - truthBefore.At(x, y, c)));
}

TSurfacePtr Copy(cairo_surface_t* s) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    TSurfacePtr out(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    cairo_t* cr = cairo_create(out.get());
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out.get());
    return out;
}

std::string ScaleName(const ::testing::TestParamInfo<double>& info) {
    // Appended rather than "x" + ...: GCC 12 at -O3 misreads the prepend as an overlapping copy.
    std::string name = "x";
    name += std::to_string(static_cast<int>(info.param * 100));
    return name;
}

// The bird through a played game: taps every 30 frames, a new game started whenever one ends.
class IdealBird : public ::testing::TestWithParam<double> {
protected:
    void Run(const std::string& line) {
        std::ostringstream out;
        const auto error = Simulator.Execute(line, out);
        ASSERT_FALSE(error) << line << ": " << *error;
    }
    PlumwickUnit1::TPlumwickForm& Form() {
        return static_cast<PlumwickUnit1::TPlumwickForm&>(*Simulator.Form());
    }

    // The pixels the bird's shapes may change.
    TBoxI BirdBox(double scale) {
        const TItems items(Form(), scale);
        TBoxI box;
        for (const TDrawItem& item : items.Items)
            for (const TControl* c = item.Control; c;
                 c = dynamic_cast<const TControl*>(c->Parent()))
                if (c == Form().LayoutBird) box = Union(box, item.Box);
        return box;
    }

    sim::TSimulator Simulator{PlumwickUnit1::Binding()};
};

INSTANTIATE_TEST_SUITE_P(Scales, IdealBird, ::testing::Values(1.0, 1.25, 1.5, 2.0), ScaleName);

TEST_P(IdealBird, PlayedGameNearTheIdealPicture) {
    const double scale = GetParam();
    // Every frame at the common scale, every fourth at the others: the poses are as many.
    const int frames = 420, every = scale == 1 ? 1 : 4;
    TRenderer renderer;
    renderer.SetScale(scale);
    TFigures drawn, cairo, shapeByShape, fromFloor;
    int games = 1, compared = 0;
    for (int frame = 0; frame < frames; ++frame) {
        if (Form().StartButton1->Visible()) {
            const TRectF r = Form().StartButton1->AbsoluteRect();
            Run("click " + std::to_string((r.Left + r.Right) / 2) + " " +
                std::to_string((r.Top + r.Bottom) / 2));
            ++games;
        }
        if (frame % 30 == 0) Run("click 100 300");
        Run("step 10");
        renderer.Render(Form());
        if (frame % every != 0) continue;
        ++compared;
        // A sixteenth of a pixel down and to the right, and back.
        TLayout& bird = *Form().LayoutBird;
        const float x = bird.Position().X(), y = bird.Position().Y();
        const auto shift = static_cast<float>(1 / (16 * scale));
        const TBoxI before = BirdBox(scale);
        const ideal::TPicture truth = ideal::Draw(Form(), scale, Grown(before, 1));
        const TSurfacePtr reference = DrawReference(Form(), scale);
        const TSurfacePtr frameBefore = Copy(renderer.BackBuffer());
        bird.Position().SetX(x + shift);
        bird.Position().SetY(y + shift);
        renderer.Render(Form());
        // The move changes no pixel beyond one around the bird's box.
        const TBoxI both = truth.Box;
        const ideal::TPicture truthAfter = ideal::Draw(Form(), scale, Grown(before, 1));
        const TSurfacePtr referenceAfter = DrawReference(Form(), scale);
        bird.Position().SetX(x);
        bird.Position().SetY(y);
        AddStill(frameBefore.get(), truth, before, drawn.Still);
        // Now and then, the floor of drawing shape by shape, and the renderer against it.
        if (compared % 16 == 1) {
            const ideal::TPicture floor = ideal::Draw(Form(), scale, before, nullptr, true);
            AddStill(floor, truth, before, shapeByShape.Still);
            AddStill(frameBefore.get(), floor, before, fromFloor.Still);
        }
        AddStill(reference.get(), truth, before, cairo.Still);
        AddFlicker(frameBefore.get(), renderer.BackBuffer(), truth, truthAfter, both,
                   drawn.Flicker);
        AddFlicker(reference.get(), referenceAfter.get(), truth, truthAfter, both, cairo.Flicker);
    }
    EXPECT_GT(games, 1);
    std::printf("the bird over %d frames of %d games:\n", compared, games);
    Print("bird", scale, "renderer", drawn);
    Print("bird", scale, "Cairo", cairo);
    Print("bird", scale, "floor", shapeByShape);
    std::printf("  the renderer against the floor of drawing shape by shape:\n");
    Print("bird", scale, "renderer", fromFloor);
    ExpectWithin(drawn, cairo, "the bird");
    // Each shape's own picture within a rounding or two: what is left is where shapes meet.
    ASSERT_GT(fromFloor.Still.Count(), 0u);
    EXPECT_LE(fromFloor.Still.Max(), 4);
}

// The game's states drawn incrementally: curved and turned outlines against the ideal, all else
// within a level of plain Cairo.
class IdealStates : public gametest::GameFixture, public ::testing::WithParamInterface<double> {
protected:
    IdealStates() { Renderer.SetScale(GetParam()); }

    void Check(const std::string& state) {
        SCOPED_TRACE(state);
        const double scale = GetParam();
        Renderer.Render(*Form);
        cairo_surface_t* frame = Renderer.BackBuffer();
        const TSurfacePtr reference = DrawReference(*Form, scale);
        ASSERT_EQ(cairo_image_surface_get_width(reference.get()),
                  cairo_image_surface_get_width(frame));
        ASSERT_EQ(cairo_image_surface_get_height(reference.get()),
                  cairo_image_surface_get_height(frame));
        const TBoxI whole = DeviceSize(*Form, scale);
        const TItems items(*Form, scale);
        std::vector<TBoxI> curved;
        for (const TDrawItem& item : items.Items)
            if (!ExactByConstruction(item)) curved.push_back(item.Box.Intersect(whole));
        const ideal::TPicture truth = ideal::Draw(*Form, scale, whole, &curved);
        TFigures drawn, cairo;
        int worst = 0, wx = -1, wy = -1;
        for (int y = 0; y < whole.Y1; ++y)
            for (int x = 0; x < whole.X1; ++x) {
                const bool inCurve =
                    std::any_of(curved.begin(), curved.end(), [x, y](const TBoxI& b) {
                        return x >= b.X0 && x < b.X1 && y >= b.Y0 && y < b.Y1;
                    });
                if (inCurve) {
                    for (int c = 0; c < 3; ++c) {
                        const double d = Level(frame, x, y, c) - truth.At(x, y, c);
                        const double dc = Level(reference.get(), x, y, c) - truth.At(x, y, c);
                        drawn.Still.Add(d);
                        cairo.Still.Add(dc);
                        Drawn.Still.Add(d);
                        Cairo.Still.Add(dc);
                    }
                    continue;
                }
                const int d =
                    probe::Distance(probe::Pixel(frame, x, y), probe::Pixel(reference.get(), x, y));
                if (d > worst) worst = d, wx = x, wy = y;
            }
        // Solid fills and text come out as Cairo draws them straight onto the frame, to the bit;
        // a gradient drawn into a sprite may be a level off in a channel, as Cairo rounds the
        // gradient's colours from the sprite's place.
        EXPECT_LE(worst, 1) << "the worst exact pixel at (" << wx << ", " << wy << ")";
        ExpectWithin(drawn, cairo, state);
        ++Compared;
    }

    TRenderer Renderer;
    // Over all the states looked at.
    TFigures Drawn, Cairo;
    int Compared = 0;
};

INSTANTIATE_TEST_SUITE_P(Scales, IdealStates, ::testing::Values(1.0, 1.25, 1.5, 2.0), ScaleName);

TEST_P(IdealStates, GameStatesNearTheIdealPicture) {
    Check("waiting");
    bool flashSeen = false;
    int playing = 0;
    for (int step = 0; step < 600 && !Over(); ++step) {
        if (step % 45 == 0 && step < 300) Tap();
        Step();
        if (Form->ColorAnimation1->Running() && !flashSeen) {
            flashSeen = true;
            Check("flash at step " + std::to_string(step));
            Step(5);
            Check("flash fading at step " + std::to_string(step + 5));
        } else if (step % 25 == 0) {
            ++playing;
            Check("playing at step " + std::to_string(step));
        }
    }
    ASSERT_TRUE(Over());
    EXPECT_TRUE(flashSeen);
    Check("result shown");
    EXPECT_GT(playing, 5);
    std::printf("the curved outlines of %d states:\n", Compared);
    Print("states", GetParam(), "renderer", Drawn);
    Print("states", GetParam(), "Cairo", Cairo);
}

}  // namespace
