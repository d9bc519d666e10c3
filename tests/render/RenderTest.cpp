// The renderer on scenes built in code: shapes, fills, transforms and text, every probe given
// in units and run at scale 1, 2 and a fractional scale.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "render/Brush.h"
#include "render/ItemPainter.h"
#include "render/ReferencePainter.h"
#include "render/RenderFixture.h"
#include "render/RenderProbe.h"
#include "render/Renderer.h"
#include "scene/Form.h"
#include "scene/Shapes.h"
#include "scene/Text.h"

using namespace scene;
using namespace render;
using namespace render_test;
using probe::Near;

namespace {

// Test names may hold only letters, digits and underscores, so the decimal point must go.
// std::to_string gives six decimals: 1.37 becomes "1.370000", then "1.37", then "x1_37". A whole
// scale keeps its point when the zeros are cut, so 1.0 ends as "x1_". The search for the last
// non-zero character stops at the point at the latest, so it finds one for every scale listed.
std::string ScaleName(const ::testing::TestParamInfo<double>& info) {
    std::string s = std::to_string(info.param);
    s.erase(s.find_last_not_of('0') + 1);
    for (char& c : s)
        if (c == '.') c = '_';
    return "x" + s;
}

// At 1.37 the edges of shapes fall between pixels: x = 20 lands at 27.4. The probes below
// therefore keep a little away from edges, or allow a tolerance where a colour is still changing.
INSTANTIATE_TEST_SUITE_P(Scales, Render, ::testing::Values(1.0, 2.0, 1.37), ScaleName);

// ---- Shapes ----------------------------------------------------------------------------------

TEST_P(Render, ShapeRectangleIsInsetByHalfTheStroke) {
    struct Case {
        float thickness;
        double inStroke;  // x of a point inside the left stroke
        double inFill;    // x of a point just inside it
    };
    // With the control's left side at 20, a stroke of 1 covers x 20 to 21 and a stroke of 6 covers
    // 20 to 26. The points on either side of the inner edge are 20.5 and 22, then 22 and 27.
    for (const Case c : {Case{1, 20.5, 22}, Case{6, 22, 27}}) {
        SCOPED_TRACE(c.thickness);
        auto* r = AddShape<TRectangle>(form, 20, 20, 100, 60, Red, true);
        r->Stroke().SetThickness(c.thickness);
        const auto img = Draw();
        EXPECT_TRUE(probe::IsDark(At(img, c.inStroke, 50)));
        // Half a thickness in from each side is the middle of the stroke: for a thickness of 6 the
        // top stroke runs from y 20 to 26 and is probed at 23.
        EXPECT_TRUE(probe::IsDark(At(img, 70, 20 + c.thickness / 2)));
        EXPECT_TRUE(probe::IsDark(At(img, 120 - c.thickness / 2, 50)));
        EXPECT_TRUE(probe::IsDark(At(img, 70, 80 - c.thickness / 2)));
        EXPECT_TRUE(Near(At(img, c.inFill, 50), Red));
        EXPECT_TRUE(Near(At(img, 70, 50), Red));
        // Nothing outside the control: the stroke is centred on the inset outline.
        EXPECT_TRUE(Near(At(img, 18, 50), White));
        EXPECT_TRUE(Near(At(img, 122, 50), White));
        // Each case adds its own rectangle in the same place, so the last one has to leave the
        // form first.
        form.RemoveObject(r);
    }
}

TEST_P(Render, CircleIsTheLargestCentredCircleWhereTheEllipseFillsTheBox) {
    AddShape<TEllipse>(form, 10, 10, 120, 60, Blue);
    AddShape<TCircle>(form, 10, 90, 120, 60, Blue);
    const auto img = Draw();
    // The ellipse reaches the ends of its box and stays out of its corners.
    EXPECT_TRUE(Near(At(img, 14, 40), Blue));
    EXPECT_TRUE(Near(At(img, 45, 15), Blue));
    EXPECT_TRUE(Near(At(img, 12, 12), White));
    // The circle is 60 across, centred: x 40 to 100.
    EXPECT_TRUE(Near(At(img, 14, 120), White));
    EXPECT_TRUE(Near(At(img, 37, 120), White));
    EXPECT_TRUE(Near(At(img, 43, 120), Blue));
    EXPECT_TRUE(Near(At(img, 97, 120), Blue));
    EXPECT_TRUE(Near(At(img, 103, 120), White));
    EXPECT_TRUE(Near(At(img, 70, 93), Blue));
    // This point tells a circle from an ellipse in the same box. It lies 25 left of and 25 above
    // the centre (70, 120), about 35 away and so beyond the radius of 30, yet an ellipse filling
    // the box would cover it, as the one above covers (45, 15).
    EXPECT_TRUE(Near(At(img, 45, 95), White));
}

TEST_P(Render, PieWedgeFollowsItsAngles) {
    struct Case {
        float start, end;
        bool lowerRight, lowerLeft, upperLeft, upperRight;
    };
    // Angles are in degrees from the right-hand side, growing clockwise on the screen, so 0 to 90
    // is the lower right quarter. The sweep is the end minus the start and keeps its sign: 180 to
    // 90 goes backwards over the lower left. Equal angles draw nothing, and a sweep beyond a full
    // turn, such as -90 to 450, fills the whole disc.
    const Case cases[] = {
        {0, 0, false, false, false, false},   {0, 90, true, false, false, false},
        {0, -90, false, false, false, true},  {0, 180, true, true, false, false},
        {90, 180, false, true, false, false}, {-90, 450, true, true, true, true},
        {180, 90, false, true, false, false}, {180, 270, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " to " << c.end);
        auto* pie = AddShape<TPie>(form, 10, 10, 100, 100, Red);
        pie->SetStartAngle(c.start);
        pie->SetEndAngle(c.end);
        const auto img = Draw();
        // Each probe is 25 units across and 25 down or up from the centre (60, 60), in the middle
        // of its quarter and well clear of the wedge's straight edges.
        EXPECT_TRUE(Near(At(img, 85, 85), c.lowerRight ? Red : White));
        EXPECT_TRUE(Near(At(img, 35, 85), c.lowerLeft ? Red : White));
        EXPECT_TRUE(Near(At(img, 35, 35), c.upperLeft ? Red : White));
        EXPECT_TRUE(Near(At(img, 85, 35), c.upperRight ? Red : White));
        form.RemoveObject(pie);
    }
}

TEST_P(Render, PieRadiusAllowsForTheStrokeEvenWithoutOne) {
    auto* pie = AddShape<TPie>(form, 10, 10, 100, 100, Red);
    // AddShape has set the stroke's kind to None, but its thickness still counts in the radius.
    // Without that the radius would be 50 and the second probe, 48 from the centre, would be red.
    pie->Stroke().SetThickness(10);
    pie->SetEndAngle(90);
    const auto img = Draw();
    // Radius (100 − 10) / 2 = 45 about (60, 60).
    EXPECT_TRUE(Near(At(img, 60 + 42, 62), Red));
    EXPECT_TRUE(Near(At(img, 60 + 48, 62), White));
}

TEST_P(Render, LinearGradientHoldsItsEndColoursOutsideItsOffsets) {
    auto* r = AddShape<TRectangle>(form, 10, 10, 200, 20, Red);
    r->Fill().SetKind(TBrushKind::Gradient);
    auto& g = r->Fill().Gradient();
    g.StartPosition().SetPoint({0, 0.5f});
    g.StopPosition().SetPoint({1, 0.5f});
    // The start and stop positions are fractions of the box, and the offsets are fractions of the
    // way between them. On a box from x 10 to 210, offset 0.25 is at 60 and 0.75 at 160, so 55 and
    // 165 lie just inside the flat ends and 110 is the even mix.
    g.SetPoints({{Red, 0.25f}, {Blue, 0.75f}});
    const auto img = Draw();
    EXPECT_TRUE(Near(At(img, 13, 20), Red));
    EXPECT_TRUE(Near(At(img, 55, 20), Red));
    EXPECT_TRUE(Near(At(img, 110, 20), 0xFF800080, 4));
    EXPECT_TRUE(Near(At(img, 165, 20), Blue));
    EXPECT_TRUE(Near(At(img, 207, 20), Blue));
}

TEST_P(Render, RadialGradientRunsFromTheRimToTheCentreOfTheInscribedEllipse) {
    constexpr TAlphaColor gold = 0xFFF7D469;
    // Offset 0 is the rim and offset 1 the centre, so the gold listed first ends up outside. The
    // probes near the rim sit slightly inside it, where some white is already mixed in, hence
    // their wider tolerance.
    auto radial = [](TShape& s) {
        s.Fill().SetKind(TBrushKind::Gradient);
        s.Fill().Gradient().SetStyle(TGradientStyle::Radial);
        s.Fill().Gradient().SetPoints({{gold, 0}, {White, 1}});
    };
    radial(*AddShape<TCircle>(form, 10, 10, 100, 100, gold));
    radial(*AddShape<TEllipse>(form, 120, 10, 180, 100, gold));
    const auto img = Draw();
    EXPECT_TRUE(Near(At(img, 60, 60), White, 4));
    EXPECT_TRUE(Near(At(img, 12.5, 60), gold, 12));
    EXPECT_TRUE(Near(At(img, 60, 107.5), gold, 12));
    // Halfway out: halfway between the colours.
    EXPECT_TRUE(Near(At(img, 85, 60), 0xFFFBEAB4, 6));
    // Stretched over the ellipse: the rim colour at both ends of both axes.
    EXPECT_TRUE(Near(At(img, 210, 60), White, 4));
    EXPECT_TRUE(Near(At(img, 123, 60), gold, 12));
    EXPECT_TRUE(Near(At(img, 297, 60), gold, 12));
    EXPECT_TRUE(Near(At(img, 210, 12), gold, 12));
}

TEST_P(Render, FillsTurnAndScaleWithTheirControls) {
    auto* bar = AddShape<TRectangle>(form, 100, 60, 100, 20, Red);
    bar->Fill().SetKind(TBrushKind::Gradient);
    bar->Fill().Gradient().StartPosition().SetPoint({0, 0.5f});
    bar->Fill().Gradient().StopPosition().SetPoint({1, 0.5f});
    bar->Fill().Gradient().SetPoints({{Red, 0}, {Blue, 1}});
    bar->SetRotationAngle(90);

    auto* grown = Add<TLayout>(form, 20, 150, 20, 10);
    // Scaling keeps the top left corner at (20, 150), so the layout covers x 20 to 60 and y 150 to
    // 170. Grown about its centre it would end at x 50, and the probe at (57, 167) would miss it.
    grown->Scale().SetPoint({2, 2});
    AddShape<TRectangle>(*grown, 0, 0, 20, 10, Green);

    const auto img = Draw();
    // Turned clockwise about its centre (150, 70): the left end is now at the top.
    EXPECT_TRUE(Near(At(img, 150, 23), Red, 16));
    EXPECT_TRUE(Near(At(img, 150, 117), Blue, 16));
    EXPECT_TRUE(Near(At(img, 150, 70), 0xFF800080, 8));
    // This point is inside the bar before it is turned. White here shows that the shape itself has
    // turned and not just its gradient.
    EXPECT_TRUE(Near(At(img, 110, 70), White));
    // Scaled by 2 with its child: 40 × 20 units.
    EXPECT_TRUE(Near(At(img, 57, 167), Green));
    EXPECT_TRUE(Near(At(img, 63, 160), White));
    EXPECT_TRUE(Near(At(img, 30, 173), White));
}

TEST_P(Render, ShapesAreDrawnAsAPlainCairoProgramDrawsThem) {
    // Sprites are filled through coverage of their own making; a plain Cairo program fills
    // the same outlines with Cairo's scan converter. The two differ only in the last shades
    // of antialiasing, and where an outlined ellipse is drawn as two fills.
    AddShape<TEllipse>(form, 10, 10, 60, 30, Red, true)->SetRotationAngle(25);
    AddShape<TCircle>(form, 80, 5, 40, 50, Blue, true);
    auto* small = AddShape<TEllipse>(form, 130, 10, 33.9f, 15.1f, 0xFF8B4513, true);
    small->Stroke().SetThickness(0.3f);
    // The sweeps cover a quarter, a backward turn of 230 degrees, nearly a full turn, more than a
    // full turn (390) and a thin sliver of 5.
    const std::pair<float, float> arcs[] = {{0, 90}, {30, -200}, {-45, 300}, {10, 400}, {0, 5}};
    float x = 10;
    for (const auto& [from, to] : arcs) {
        auto* pie = AddShape<TPie>(form, x, 70, 50, 40, Green);
        pie->SetStartAngle(from);
        pie->SetEndAngle(to);
        pie->SetRotationAngle(from / 3);
        x += 60;
    }
    auto* bar = AddShape<TRectangle>(form, 40, 150, 90, 20, Red);
    bar->SetRotationAngle(-17);
    bar->Fill().SetKind(TBrushKind::Gradient);
    bar->Fill().Gradient().SetPoints({{Red, 0}, {Blue, 1}});
    auto* sun = AddShape<TEllipse>(form, 170, 130, 70, 60, Red);
    sun->Fill().SetKind(TBrushKind::Gradient);
    sun->Fill().Gradient().SetStyle(TGradientStyle::Radial);
    sun->Fill().Gradient().SetPoints({{0xFFFFD700, 0}, {White, 1}});
    // Two transparencies multiply here: the fill's alpha of 0x80, about 0.5, and the control's
    // opacity of 0.6 give a fill of about 0.3.
    AddShape<TEllipse>(form, 250, 150, 50, 50, 0x8000FF00, true)->SetOpacity(0.6f);

    const TSurfacePtr ours = Draw();
    const TBoxI size = TRenderer::DeviceSize(form, S());
    const TSurfacePtr plain(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.Width(), size.Height()));
    // The callback hands out references to these layouts, so they must outlive the painting below.
    // Holding them by pointer keeps each one at its address when the vector grows.
    std::vector<std::unique_ptr<TTextLayout>> texts;
    const auto items =
        CollectDrawItems(form, TMatrix::Scale(S(), S()), size,
                         [&texts](const TTextControl& c, const TMatrix& m) -> const TTextLayout& {
                             texts.push_back(std::make_unique<TTextLayout>(MakeTextKey(c, m)));
                             return *texts.back();
                         });
    cairo_t* cr = cairo_create(plain.get());
    // A new RGB24 surface starts out black, so the form's white has to be painted before the
    // items.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const TDrawItem& item : items) PaintWhole(cr, item);
    cairo_destroy(cr);

    // Two limits work together. The worst pixel may be 48 levels off, but the mean over the frame
    // must stay under 0.3, which keeps such pixels few: at scale 1, with 320 × 240 pixels, 480 of
    // them would already use up the allowance.
    int worst = 0;
    double total = 0;
    for (int py = 0; py < size.Height(); ++py)
        for (int px = 0; px < size.Width(); ++px) {
            const int d = probe::Distance(probe::Pixel(ours.get(), px, py),
                                          probe::Pixel(plain.get(), px, py));
            worst = std::max(worst, d);
            total += d;
        }
    EXPECT_LE(worst, 48);
    EXPECT_LT(total / (size.Width() * size.Height()), 0.3);
}

TEST_P(Render, HiddenOrTinyControlsAreSkippedWithTheirChildren) {
    struct Case {
        const char* what;
        bool visible;
        float width, height;
        bool drawn;
    };
    // The limit is one unit in either direction, and a side of exactly 1 still counts as drawn. In
    // that last case the child, at x 25 to 45, lies wholly outside its parent's strip and must
    // still appear, so a parent doesn't clip its children.
    const Case cases[] = {
        {"visible", true, 50, 50, true},
        {"hidden", false, 50, 50, false},
        {"narrower than a unit", true, 0.9f, 50, false},
        {"lower than a unit", true, 50, 0.5f, false},
        {"exactly a unit", true, 1, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* parent = AddShape<TRectangle>(form, 10, 10, c.width, c.height, Red);
        parent->SetVisible(c.visible);
        AddShape<TRectangle>(*parent, 15, 15, 20, 20, Green);
        const auto img = Draw();
        EXPECT_TRUE(Near(At(img, 35, 35), c.drawn ? Green : White));
        // A parent one unit wide or less doesn't reach x = 15, so its own colour is probed only
        // when it is wide enough.
        if (c.width >= 50) {
            EXPECT_TRUE(Near(At(img, 15, 55), c.drawn ? Red : White));
        }
        form.RemoveObject(parent);
    }
}

TEST_P(Render, OpacityMultipliesDownTheTree) {
    auto* parent = AddShape<TRectangle>(form, 10, 10, 100, 100, Black);
    parent->SetOpacity(0.5f);
    AddShape<TRectangle>(*parent, 50, 50, 40, 40, Black);
    const auto img = Draw();
    // Half black over white gives 0x80. The child has no opacity of its own but takes on the
    // parent's 0.5, and so darkens that grey by half again, to 0x40. If the parent and child were
    // blended as one group, the child couldn't be told from the parent.
    EXPECT_TRUE(Near(At(img, 30, 30), 0xFF808080, 1));
    EXPECT_TRUE(Near(At(img, 80, 80), 0xFF404040, 1));
}

// ---- Text ------------------------------------------------------------------------------------

TEST_P(Render, LabelTextIsOneLineCentredInTheLabel) {
    auto* label = Add<TLabel>(form, 10, 20, 300, 34);
    // Size is left out of the styled settings, so the 25 set below takes effect in place of the
    // style's size.
    label->SetStyledSettings(TStyledSetting::Family | TStyledSetting::Style |
                             TStyledSetting::FontColor);
    label->TextSettings().Font().SetSize(25);
    label->TextSettings().SetHorzAlign(TTextAlign::Center);
    label->TextSettings().SetWordWrap(false);
    // None of these characters reaches below the baseline, so the height of the ink is the cap
    // height checked below.
    label->SetText("Current Score:12");
    const auto img = Draw();

    const probe::TInk ink = Ink(img, 0, 0, 320, 240);
    ASSERT_GT(ink.Count, 0);
    EXPECT_NEAR(ink.CenterX(), 160, 3);
    EXPECT_NEAR(ink.CenterY(), 37, 3);
    // Cap height of a 25-unit font, and room to spare on both sides of the one line.
    EXPECT_NEAR(ink.Bottom - ink.Top, 18, 3);
    EXPECT_GT(ink.Left, 40);
    EXPECT_LT(ink.Right, 280);
}

// The lines of text inside a rectangle in units, split at pixel rows without any ink.
std::vector<probe::TInk> InkLines(cairo_surface_t* img, double scale, double l, double t, double r,
                                  double b) {
    // The high limit counts the faint rims of glyphs as ink, so a row touched only by antialiasing
    // still belongs to its line. The button's face, near 0xF0, stays above the limit.
    constexpr int rims = 0xC0;
    const int x0 = static_cast<int>(std::ceil(l * scale)),
              x1 = static_cast<int>(std::floor(r * scale));
    const int y0 = static_cast<int>(std::ceil(t * scale)),
              y1 = static_cast<int>(std::floor(b * scale));
    std::vector<probe::TInk> lines;
    int top = -1;
    // The loop runs one row past the end, where `ink` is false without a pixel being read, so that
    // a line touching the bottom is closed too. With ink in rows 10 to 17, `top` becomes 10 and
    // row 18 closes the line as rows 10 up to but not including 18.
    for (int y = y0; y <= y1; ++y) {
        const bool ink =
            y < y1 && probe::DarkInkPixels(img, scale, x0, y, x1, y + 1, rims).Count > 0;
        if (ink && top < 0) top = y;
        if (!ink && top >= 0) {
            lines.push_back(probe::DarkInkPixels(img, scale, x0, top, x1, y, rims));
            top = -1;
        }
    }
    return lines;
}

TEST_P(Render, ButtonShowsItsLinesAsACentredBlockWhileVisible) {
    auto* button = Add<TButton>(form, 100, 50, 120, 120);
    button->SetText("Game over\nScore: 3\nBest: 7\n\nPlay again");
    const auto img = Draw();

    // The face: light, but not the form's white.
    const TAlphaColor face = At(img, 104, 110);
    EXPECT_FALSE(Near(face, White, 2));
    EXPECT_TRUE(Near(face, 0xFFF0F0F0, 24));

    // Three units in from each side of the button, to keep its border out of the ink.
    const probe::TInk block = Ink(img, 103, 53, 217, 167);
    ASSERT_GT(block.Count, 0);
    EXPECT_NEAR(block.CenterX(), 160, 2);
    EXPECT_NEAR(block.CenterY(), 110, 3);

    const auto lines = InkLines(img.get(), S(), 103, 53, 217, 167);
    ASSERT_EQ(lines.size(), 4u);  // the empty fourth line leaves a wider gap
    for (const probe::TInk& line : lines) {
        EXPECT_NEAR(line.CenterX(), 160, 2);
        EXPECT_LT(line.Bottom - line.Top, 15);  // a 12-unit font
    }
    // The blank line between the third line and the last is a whole line high.
    EXPECT_NEAR(lines[3].Top - lines[2].Top, 2 * (lines[2].Top - lines[1].Top), 1.5);

    button->SetVisible(false);
    const auto hidden = Draw();
    EXPECT_EQ(probe::DarkInk(hidden.get(), S(), 100, 50, 220, 170).Count, 0);
    EXPECT_TRUE(Near(At(hidden, 104, 110), White));
}

TEST_P(Render, ButtonFaceFollowsPointerAndPress) {
    auto* button = Add<TButton>(form, 100, 50, 120, 60);
    const TAlphaColor normal = At(Draw(), 110, 80);
    button->MouseEnter();
    const TAlphaColor hovered = At(Draw(), 110, 80);
    // There is no release, so the button is still held down, with the pointer over it, when the
    // next frame is drawn.
    button->MouseDown(TMouseButton::mbLeft, 0, 10, 10);
    const TAlphaColor pressed = At(Draw(), 110, 80);
    EXPECT_NE(hovered, normal);
    EXPECT_LT(pressed & 0xFF, normal & 0xFF);
    EXPECT_LT(pressed & 0xFF, hovered & 0xFF);
}

TEST(RenderColour, PremultipliedPixelsAreThoseCairoPaints) {
    for (const TAlphaColor c :
         {0xFF8B4513u, 0xFFDEB887u, 0x80FF0000u, 0x01FFFFFFu, 0x7F123456u, 0u})
        for (const double opacity : {1.0, 0.5, 0.3, 0.0}) {
            const TSurfacePtr px(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
            cairo_t* cr = cairo_create(px.get());
            // SOURCE replaces the pixel instead of blending with it, so it ends up holding Cairo's
            // own premultiplied form of the colour. For 0x80FF0000 at opacity 0.5, alpha and red
            // both come to 0x40.
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                  (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0 * opacity);
            cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_flush(px.get());
            // An ARGB32 pixel is a 32-bit word in the machine's byte order, so it can be compared
            // as a number. The match must be exact, rounding included, which colours of low alpha
            // such as 0x01FFFFFF put to the test.
            EXPECT_EQ(PremultipliedPixel(c, opacity), *reinterpret_cast<const std::uint32_t*>(
                                                          cairo_image_surface_get_data(px.get())))
                << std::hex << c << " at " << opacity;
        }
}

}  // namespace
