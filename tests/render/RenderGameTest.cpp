// The renderer on the game's own scene, created from its stored layout: the sky, the sun, the
// clouds, the pipes, the bird and its wing, the labels, the flash, and incremental frames
// during a game that match frames drawn from scratch. Probes are given in the units of the
// controls they look at, so they hold at every scale.
#include <gtest/gtest.h>

#include <string>

#include "render/ReferencePainter.h"
#include "render/RenderProbe.h"
#include "render/Renderer.h"
#include "support/GameFixture.h"

using namespace scene;
using namespace render;
using probe::Near;

namespace {

constexpr TAlphaColor Sky = 0xFFE0E0E0, Black = 0xFF000000;

class GameRender : public gametest::GameFixture, public ::testing::WithParamInterface<double> {
protected:
    double S() const { return GetParam(); }
    TSurfacePtr Draw() { return DrawForm(*Form, S()); }
    TAlphaColor At(const TSurfacePtr& img, TPointF p) {
        return probe::At(img.get(), S(), p.X, p.Y);
    }
    // The pixel under a point of a control's own coordinates.
    TAlphaColor At(const TSurfacePtr& img, const TControl& c, float x, float y) {
        return At(img, c.LocalToAbsolute({x, y}));
    }

    // A column brought into the field at `x`, its gap from 200 to 330.
    TLayout& PlaceColumn(TLayout& column, float x) {
        column.Position().SetX(x);
        Pipe(column, 0).SetHeight(200);
        Pipe(column, 1).SetHeight(150);
        return column;
    }
};

std::string ScaleName(const ::testing::TestParamInfo<double>& info) {
    return info.param == 1 ? "x1" : info.param == 2 ? "x2" : info.param == 4 ? "x4" : "fractional";
}

// At 4 × the frame (2560 × 1920) is larger than the cache, and drawn row by row where it can.
INSTANTIATE_TEST_SUITE_P(Scales, GameRender, ::testing::Values(1.0, 2.0, 1.37, 4.0), ScaleName);

// Between the wing's two colours: reddish brown to golden.
bool IsWing(TAlphaColor c) {
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return r >= 0xB8 && r <= 0xF0 && g >= 0x68 && g <= 0xB0 && b >= 0x30 && b <= 0x48;
}

TEST_P(GameRender, SkyIsGreyInsideAOneUnitBlackFrame) {
    const auto img = Draw();
    EXPECT_TRUE(Near(At(img, {600, 400}), Sky));
    EXPECT_TRUE(Near(At(img, {3, 400}), Sky));
    for (TPointF edge :
         {TPointF{0.5f, 400}, TPointF{639.5f, 400}, TPointF{320, 0.5f}, TPointF{320, 479.5f}})
        EXPECT_TRUE(probe::IsDark(At(img, edge))) << edge.X << ", " << edge.Y;
}

TEST_P(GameRender, SunIsWhiteInTheMiddleAndGoldenAtTheRim) {
    const auto img = Draw();
    const TCircle& sun = *Form->Circle3;  // 129 × 113: a circle of diameter 113 in the middle
    EXPECT_TRUE(Near(At(img, sun, 64.5f, 56.5f), 0xFFFFFFFF, 6));
    EXPECT_TRUE(Near(At(img, sun, 64.5f, 3), 0xFFF7D469, 14));
    EXPECT_TRUE(Near(At(img, sun, 11, 56.5f), 0xFFF7D469, 14));
    // The box's corner beyond the circle shows the sky.
    EXPECT_TRUE(Near(At(img, sun, 4, 4), Sky));
}

TEST_P(GameRender, CloudsAreWhitesmoke) {
    const auto img = Draw();
    for (const TEllipse* cloud : {Form->Ellipse3, Form->Ellipse5, Form->Ellipse6, Form->Ellipse8}) {
        SCOPED_TRACE(cloud->Name());
        EXPECT_TRUE(Near(At(img, *cloud, cloud->Width() / 2, cloud->Height() * 0.6f), 0xFFF5F5F5));
    }
}

TEST_P(GameRender, PipesRunFromBlueToTurquoiseAndTheLastCloneFromOrange) {
    const auto columns = Columns();
    TLayout& first = PlaceColumn(*columns.front(), 560);
    TLayout& last = PlaceColumn(*columns.back(), 420);
    const auto img = Draw();
    for (TLayout* column : {&first, &last}) {
        const TAlphaColor left = column == &last ? 0xFFFFA500 : 0xFF428EA6;
        for (std::size_t pipe : {0u, 1u}) {
            const TControl& p = Pipe(*column, pipe);
            SCOPED_TRACE(::testing::Message()
                         << (column == &last ? "last" : "first") << " pipe " << pipe);
            EXPECT_TRUE(Near(At(img, p, 2.5f, p.Height() / 2), left, 12));
            EXPECT_TRUE(Near(At(img, p, 47.5f, p.Height() / 2), 0xFF6FEED3, 12));
        }
    }
    // The gap between the pipes shows the sky.
    EXPECT_TRUE(Near(At(img, first, 25, 320), Sky));
}

TEST_P(GameRender, BirdPartsShowTheirColoursInFrontOfThePipes) {
    Form->FluegelPie1->SetEndAngle(0);
    // A column right behind the bird.
    TLayout& column = PlaceColumn(*Columns().front(), Form->LayoutBird->Position().X() - 5);
    Pipe(column, 0).SetHeight(300);
    Pipe(column, 1).SetHeight(0);
    const auto img = Draw();
    EXPECT_TRUE(Near(At(img, *Form->Ellipse1, 45, 25), 0xFFA52A2A, 2));  // body
    EXPECT_TRUE(Near(At(img, *Form->Ellipse2, 57, 25), 0xFFDEB887, 2));  // head
    EXPECT_TRUE(Near(At(img, *Form->Circle1, 10, 25), 0xFFFFF8DC, 2));   // eye
    EXPECT_TRUE(Near(At(img, *Form->Circle2, 12.5f, 12.5f), Black, 2));  // pupil
}

TEST_P(GameRender, WingIsAbsentRaisedOrLoweredByItsEndAngle) {
    struct Case {
        float endAngle;
        bool raised, lowered;
    };
    // Points of the two quarters next to the start edge, in the wedge's own coordinates.
    constexpr float c = 72.5f, d = 28.3f;
    for (const Case k : {Case{0, false, false}, Case{90, true, false}, Case{-90, false, true}}) {
        SCOPED_TRACE(k.endAngle);
        Form->FluegelPie1->SetEndAngle(k.endAngle);
        const auto img = Draw();
        EXPECT_EQ(IsWing(At(img, *Form->FluegelPie1, c + d, c + d)), k.raised);
        EXPECT_EQ(IsWing(At(img, *Form->FluegelPie1, c + d, c - d)), k.lowered);
    }
}

TEST_P(GameRender, LabelsAreCentredInTheirLabels) {
    const auto img = Draw();
    for (const TLabel* label : {Form->MaxPointsLabel1, Form->PointsLabel2}) {
        SCOPED_TRACE(label->Name());
        const TRectF r = label->AbsoluteRect();
        // Clear of the sky's frame at the window's edges.
        const probe::TInk ink =
            probe::DarkInk(img.get(), S(), r.Left + 5, r.Top - 5, r.Right - 5, r.Bottom + 5);
        ASSERT_GT(ink.Count, 0);
        EXPECT_NEAR(ink.CenterX(), (r.Left + r.Right) / 2, 3);
        EXPECT_NEAR(ink.CenterY(), (r.Top + r.Bottom) / 2, 4);
        EXPECT_GE(ink.Top, r.Top);
        EXPECT_LE(ink.Bottom, r.Bottom);
    }
}

TEST_P(GameRender, FlashTurnsTheSkyBlackThenBackToItsGrey) {
    Form->ColorAnimation1->Start();
    EXPECT_TRUE(Near(At(Draw(), {600, 400}), Black));
    Step(10);
    const TAlphaColor halfway = At(Draw(), {600, 400});
    EXPECT_FALSE(Near(halfway, Black, 8));
    EXPECT_FALSE(Near(halfway, Sky, 8));
    Step(20);
    EXPECT_TRUE(Near(At(Draw(), {600, 400}), Sky));
}

// The outlines are 0.3 units wide on the bird (its body is scaled by 0.3); at scale 8 they are
// wide enough to hold a pixel of pure black.
TEST(GameRenderOutlines, BodyHeadAndEyeAreOutlinedInBlack) {
    anim::TScriptedTimerService timers;
    anim::SetTimerService(&timers);
    auto form = PlumwickUnit1::CreatePlumwickForm();
    form->FluegelPie1->SetEndAngle(0);
    const double scale = 8;
    const auto img = DrawForm(*form, scale);
    struct Edge {
        const TControl* control;
        float x, y0, y1;  // a short vertical scan across the top of the outline
    };
    for (const Edge e : {Edge{form->Ellipse1, 30, -3, 6}, Edge{form->Ellipse2, 33, -3, 4},
                         Edge{form->Circle1, 25, -3, 4}}) {
        SCOPED_TRACE(e.control->Name());
        int darkest = 0xFF;
        for (float y = e.y0; y <= e.y1; y += 0.05f)
            darkest = std::min(
                darkest,
                probe::Distance(probe::At(img.get(), scale, e.control->LocalToAbsolute({e.x, y}).X,
                                          e.control->LocalToAbsolute({e.x, y}).Y),
                                0xFF000000));
        EXPECT_LT(darkest, 0x10);
    }
    form.reset();
    anim::SetTimerService(nullptr);
}

TEST_P(GameRender, IncrementalFramesMatchFramesDrawnFromScratchThroughAGame) {
    TRenderer renderer;
    renderer.SetScale(S());
    renderer.Render(*Form);
    int frames = 0, compared = 0;
    // Taps keep the bird up while the course scrolls in; after the last tap it falls, hits or
    // passes the pipes and reaches the ground, and the button shows the result.
    for (int step = 0; step < 400 && !Over(); ++step) {
        if (step % 45 == 0 && step < 300) Tap();
        Step();
        const std::vector<TBoxI> damage = renderer.Render(*Form);
        frames += !damage.empty();
        EXPECT_FALSE(renderer.LastFrame().Full);
        if (step % 20 == 0) {
            ++compared;
            ASSERT_TRUE(probe::SamePixels(renderer.BackBuffer(), Draw().get())) << "step " << step;
        }
    }
    ASSERT_TRUE(Over());
    renderer.Render(*Form);
    EXPECT_TRUE(probe::SamePixels(renderer.BackBuffer(), Draw().get()));
    EXPECT_GT(frames, 100);
    EXPECT_GT(compared, 5);

    // The click that starts the next game.
    ClickStartButton();
    renderer.Render(*Form);
    EXPECT_TRUE(probe::SamePixels(renderer.BackBuffer(), Draw().get()));
}

// A window larger than the screens draws only its part on them: the part's frames, drawn
// incrementally through a game and as the part moves, are that part of the whole frame.
TEST_P(GameRender, AViewportDrawsItsPartOfTheFrame) {
    const TBoxI whole = TRenderer::DeviceSize(*Form, S());
    const std::vector<TBoxI> viewports = {
        {whole.X1 / 3, whole.Y1 / 4, whole.X1 / 3 + whole.X1 / 2, whole.Y1 / 4 + whole.Y1 / 2},
        {0, whole.Y1 / 2, whole.X1 / 4, whole.Y1 / 2 + whole.Y1},  // reaching out of the frame
        {},                                                        // the whole frame
        {whole.X1 / 2, 0, whole.X1 / 2 + whole.X1 / 2, whole.Y1 / 3},
    };
    TRenderer renderer;
    renderer.SetScale(S());
    int compared = 0;
    for (int step = 0; step < 400 && !Over(); ++step) {
        if (step % 45 == 0 && step < 300) Tap();
        if (step % 60 == 0) renderer.SetViewport(viewports[step / 60 % viewports.size()]);
        Step();
        renderer.Render(*Form);
        if (step % 20 != 0) continue;
        SCOPED_TRACE("step " + std::to_string(step));
        const TBoxI area = renderer.DrawnArea(*Form);
        ASSERT_FALSE(area.Empty());
        const TSurfacePtr full = Draw();
        const int stride = cairo_image_surface_get_stride(full.get());
        const TSurfacePtr part(cairo_image_surface_create_for_data(
            cairo_image_surface_get_data(full.get()) + area.Y0 * stride + area.X0 * 4,
            CAIRO_FORMAT_RGB24, area.Width(), area.Height(), stride));
        ASSERT_TRUE(probe::SamePixels(renderer.BackBuffer(), part.get()));
        ++compared;
    }
    EXPECT_GT(compared, 10);
}

}  // namespace
