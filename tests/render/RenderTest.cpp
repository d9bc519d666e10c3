// The renderer on scenes built in code: shapes, fills, transforms, text, and incremental
// frames that must match frames drawn from scratch. Every probe is given in units and runs at
// scale 1, 2 and a fractional scale.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/Brush.h"
#include "render/ItemPainter.h"
#include "render/ReferencePainter.h"
#include "render/RenderProbe.h"
#include "render/SceneBuilder.h"
#include "render/Renderer.h"
#include "scene/Form.h"
#include "scene/Shapes.h"
#include "scene/Text.h"

using namespace scene;
using namespace render;
using probe::Near;

namespace {

constexpr TAlphaColor Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF;
constexpr TAlphaColor White = 0xFFFFFFFF, Black = 0xFF000000;

class Render : public ::testing::TestWithParam<double> {
protected:
    Render() { form.SetClientSize(320, 240); }

    template <class T>
    T* Add(TFmxObject& parent, float x, float y, float w, float h) {
        return builder::Add<T>(form, parent, x, y, w, h);
    }
    template <class T>
    T* AddShape(TFmxObject& parent, float x, float y, float w, float h, TAlphaColor fill,
                bool stroke = false) {
        T* s = Add<T>(parent, x, y, w, h);
        s->Fill().SetColor(fill);
        if (!stroke) s->Stroke().SetKind(TBrushKind::None);
        return s;
    }

    double S() const { return GetParam(); }
    TSurfacePtr Draw() { return DrawForm(form, S()); }
    TAlphaColor At(const TSurfacePtr& img, double x, double y) { return probe::At(img.get(), S(), x, y); }
    probe::TInk Ink(const TSurfacePtr& img, double l, double t, double r, double b) {
        return probe::DarkInk(img.get(), S(), l, t, r, b);
    }

    TForm form;
};

std::string ScaleName(const ::testing::TestParamInfo<double>& info) {
    std::string s = std::to_string(info.param);
    s.erase(s.find_last_not_of('0') + 1);
    for (char& c : s)
        if (c == '.') c = '_';
    return "x" + s;
}

INSTANTIATE_TEST_SUITE_P(Scales, Render, ::testing::Values(1.0, 2.0, 1.37), ScaleName);

// ---- Shapes ----------------------------------------------------------------------------------

TEST_P(Render, ShapeRectangleIsInsetByHalfTheStroke) {
    struct Case {
        float thickness;
        double inStroke;  // x of a point inside the left stroke
        double inFill;    // x of a point just inside it
    };
    for (const Case c : {Case{1, 20.5, 22}, Case{6, 22, 27}}) {
        SCOPED_TRACE(c.thickness);
        auto* r = AddShape<TRectangle>(form, 20, 20, 100, 60, Red, true);
        r->Stroke().SetThickness(c.thickness);
        const auto img = Draw();
        EXPECT_TRUE(probe::IsDark(At(img, c.inStroke, 50)));
        EXPECT_TRUE(probe::IsDark(At(img, 70, 20 + c.thickness / 2)));
        EXPECT_TRUE(probe::IsDark(At(img, 120 - c.thickness / 2, 50)));
        EXPECT_TRUE(probe::IsDark(At(img, 70, 80 - c.thickness / 2)));
        EXPECT_TRUE(Near(At(img, c.inFill, 50), Red));
        EXPECT_TRUE(Near(At(img, 70, 50), Red));
        // Nothing outside the control: the stroke is centred on the inset outline.
        EXPECT_TRUE(Near(At(img, 18, 50), White));
        EXPECT_TRUE(Near(At(img, 122, 50), White));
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
    EXPECT_TRUE(Near(At(img, 45, 95), White));
}

TEST_P(Render, PieWedgeFollowsItsAngles) {
    struct Case {
        float start, end;
        bool lowerRight, lowerLeft, upperLeft, upperRight;
    };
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
        EXPECT_TRUE(Near(At(img, 85, 85), c.lowerRight ? Red : White));
        EXPECT_TRUE(Near(At(img, 35, 85), c.lowerLeft ? Red : White));
        EXPECT_TRUE(Near(At(img, 35, 35), c.upperLeft ? Red : White));
        EXPECT_TRUE(Near(At(img, 85, 35), c.upperRight ? Red : White));
        form.RemoveObject(pie);
    }
}

TEST_P(Render, PieRadiusAllowsForTheStrokeEvenWithoutOne) {
    auto* pie = AddShape<TPie>(form, 10, 10, 100, 100, Red);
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
    grown->Scale().SetPoint({2, 2});
    AddShape<TRectangle>(*grown, 0, 0, 20, 10, Green);

    const auto img = Draw();
    // Turned clockwise about its centre (150, 70): the left end is now at the top.
    EXPECT_TRUE(Near(At(img, 150, 23), Red, 16));
    EXPECT_TRUE(Near(At(img, 150, 117), Blue, 16));
    EXPECT_TRUE(Near(At(img, 150, 70), 0xFF800080, 8));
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
    AddShape<TEllipse>(form, 250, 150, 50, 50, 0x8000FF00, true)->SetOpacity(0.6f);

    const TSurfacePtr ours = Draw();
    const TBoxI size = TRenderer::DeviceSize(form, S());
    const TSurfacePtr plain(cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.Width(), size.Height()));
    std::vector<std::unique_ptr<TTextLayout>> texts;
    const auto items = CollectDrawItems(form, TMatrix::Scale(S(), S()), size,
                                        [&texts](const TTextControl& c, const TMatrix& m) -> const TTextLayout& {
                                            texts.push_back(std::make_unique<TTextLayout>(MakeTextKey(c, m)));
                                            return *texts.back();
                                        });
    cairo_t* cr = cairo_create(plain.get());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const TDrawItem& item : items) PaintWhole(cr, item);
    cairo_destroy(cr);

    int worst = 0;
    double total = 0;
    for (int py = 0; py < size.Height(); ++py)
        for (int px = 0; px < size.Width(); ++px) {
            const int d = probe::Distance(probe::Pixel(ours.get(), px, py), probe::Pixel(plain.get(), px, py));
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
    EXPECT_TRUE(Near(At(img, 30, 30), 0xFF808080, 1));
    EXPECT_TRUE(Near(At(img, 80, 80), 0xFF404040, 1));
}

// ---- Text ------------------------------------------------------------------------------------

TEST_P(Render, LabelTextIsOneLineCentredInTheLabel) {
    auto* label = Add<TLabel>(form, 10, 20, 300, 34);
    label->SetStyledSettings(TStyledSetting::Family | TStyledSetting::Style | TStyledSetting::FontColor);
    label->TextSettings().Font().SetSize(25);
    label->TextSettings().SetHorzAlign(TTextAlign::Center);
    label->TextSettings().SetWordWrap(false);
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
    constexpr int rims = 0xC0;
    const int x0 = static_cast<int>(std::ceil(l * scale)), x1 = static_cast<int>(std::floor(r * scale));
    const int y0 = static_cast<int>(std::ceil(t * scale)), y1 = static_cast<int>(std::floor(b * scale));
    std::vector<probe::TInk> lines;
    int top = -1;
    for (int y = y0; y <= y1; ++y) {
        const bool ink = y < y1 && probe::DarkInkPixels(img, scale, x0, y, x1, y + 1, rims).Count > 0;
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
    button->MouseDown(TMouseButton::mbLeft, 0, 10, 10);
    const TAlphaColor pressed = At(Draw(), 110, 80);
    EXPECT_NE(hovered, normal);
    EXPECT_LT(pressed & 0xFF, normal & 0xFF);
    EXPECT_LT(pressed & 0xFF, hovered & 0xFF);
}

// ---- Incremental frames ----------------------------------------------------------------------

// A scene like the game's: sky with sun and clouds, columns of gradient pipes, a bird of
// ellipses and a gradient wedge, two labels and a button.
struct GameLikeScene {
    TRectangle* sky;
    std::vector<TLayout*> columns;
    TLayout* bird;
    TPie* wing;
    TLabel* score;
    TButton* button;
    TEllipse* cloud;
    TRectangle* panel;  // solid and outlined: painted straight onto the frame
};

template <class T>
T* Make(TForm& form, TFmxObject& parent, float x, float y, float w, float h) {
    T* o = form.Own(std::make_unique<T>());
    o->Position().SetPoint({x, y});
    o->SetSize(w, h);
    parent.AddObject(o);
    return o;
}

GameLikeScene BuildGameLikeScene(TForm& form) {
    GameLikeScene g;
    g.sky = Make<TRectangle>(form, form, 0, 0, 320, 240);
    g.sky->SetAlign(TAlignLayout::Client);
    auto* sun = Make<TCircle>(form, *g.sky, 40, 30, 65, 57);
    sun->Stroke().SetKind(TBrushKind::None);
    sun->Fill().SetKind(TBrushKind::Gradient);
    sun->Fill().Gradient().SetStyle(TGradientStyle::Radial);
    sun->Fill().Gradient().SetPoints({{0xFFF7D469, 0}, {White, 1}});
    for (int i = 0; i < 3; ++i) {
        g.cloud = Make<TEllipse>(form, *g.sky, -10.0f + 110 * i, 70.0f + 9 * i, 95, 50);
        g.cloud->Stroke().SetKind(TBrushKind::None);
        g.cloud->Fill().SetColor(0xFFF5F5F5);
    }
    for (int i = 0; i < 4; ++i) {
        auto* column = Make<TLayout>(form, form, 60.0f + 95 * i, 0, 25, 240);
        for (int j = 0; j < 2; ++j) {
            auto* pipe = Make<TRectangle>(form, *column, 0, j ? 170.0f : 0, 25, 70);
            pipe->Stroke().SetKind(TBrushKind::None);
            pipe->Fill().SetKind(TBrushKind::Gradient);
            pipe->Fill().Gradient().StartPosition().SetPoint({0, 0.5f});
            pipe->Fill().Gradient().StopPosition().SetPoint({1, 0.5f});
            pipe->Fill().Gradient().SetPoints({{0xFF428EA6, 0.0031f}, {0xFF6FEED3, 0.99f}});
        }
        g.columns.push_back(column);
    }
    g.panel = Make<TRectangle>(form, form, 120.4f, 150.6f, 90, 40);
    g.panel->Fill().SetColor(0xFF3060C0);
    g.panel->Stroke().SetThickness(1.5f);
    g.bird = Make<TLayout>(form, form, 140, 110, 25, 12.5f);
    auto* body = Make<TEllipse>(form, *g.bird, 0, 0, 56.5f, 25);
    body->Scale().SetPoint({0.3f, 0.3f});
    body->Fill().SetColor(0xFFA52A2A);
    auto* head = Make<TEllipse>(form, *body, 39, -9, 33, 25);
    head->SetRotationAngle(-5);
    head->Fill().SetColor(0xFFDEB887);
    g.wing = Make<TPie>(form, *body, 1, -28, 72.5f, 72.5f);
    g.wing->SetRotationAngle(170);
    g.wing->Stroke().SetKind(TBrushKind::None);
    g.wing->Fill().SetKind(TBrushKind::Gradient);
    g.wing->Fill().Gradient().StartPosition().SetPoint({0.5f, 1});
    g.wing->Fill().Gradient().StopPosition().SetPoint({0.5f, 0});
    g.wing->Fill().Gradient().SetPoints({{0xFFC16F36, 0}, {0xFFE9AA42, 1}});
    auto* overlay = Make<TLayout>(form, form, 0, 0, 320, 240);
    overlay->SetAlign(TAlignLayout::Client);
    g.score = Make<TLabel>(form, *overlay, 0, 0, 320, 34);
    g.score->SetStyledSettings(TStyledSetting::Family | TStyledSetting::Style |
                               TStyledSetting::FontColor);
    g.score->TextSettings().Font().SetSize(25);
    g.score->TextSettings().SetHorzAlign(TTextAlign::Center);
    g.score->SetText("Score: 0");
    g.button = Make<TButton>(form, *overlay, 115, 75, 90, 90);
    g.button->SetVisible(false);
    return g;
}

// Every pixel that changed between two frames lies in one of the reported rectangles.
::testing::AssertionResult Covers(const std::vector<TBoxI>& damage, cairo_surface_t* before,
                                  cairo_surface_t* after) {
    const int w = cairo_image_surface_get_width(after), h = cairo_image_surface_get_height(after);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (probe::Pixel(before, x, y) == probe::Pixel(after, x, y)) continue;
            bool inside = false;
            for (const TBoxI& r : damage)
                inside |= x >= r.X0 && y >= r.Y0 && x < r.X1 && y < r.Y1;
            if (!inside)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") changed outside the damage";
        }
    return ::testing::AssertionSuccess();
}

TSurfacePtr Copy(cairo_surface_t* s) {
    TSurfacePtr c(cairo_image_surface_create(CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(s),
                                             cairo_image_surface_get_height(s)));
    cairo_t* cr = cairo_create(c.get());
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return c;
}

TEST_P(Render, IncrementalFramesMatchFramesDrawnFromScratch) {
    GameLikeScene g = BuildGameLikeScene(form);
    TRenderer renderer;
    renderer.SetScale(S());

    struct Step {
        const char* what;
        std::function<void()> change;
        // What the frame is expected to redraw: a small part, most of it, or all of it anew.
        enum { Small, Large, Full } redraw = Small;
    };
    auto scroll = [&g](float dx) {
        for (TLayout* c : g.columns) c->Position().SetX(c->Position().X() + dx);
    };
    const Step steps[] = {
        {"first frame", [] {}, Step::Full},
        {"columns scroll", [&] { scroll(-3); }},
        {"columns scroll again", [&] { scroll(-3); }},
        {"bird climbs and turns", [&] {
             g.bird->Position().SetY(95.5f);
             g.bird->SetRotationAngle(-10);
         }},
        {"wing raised", [&] { g.wing->SetEndAngle(90); }},
        {"wing gone", [&] { g.wing->SetEndAngle(0); }},
        {"wing lowered", [&] { g.wing->SetEndAngle(-90); }},
        {"pipe tinted", [&] { static_cast<TShape*>(g.columns[1]->Children(0))->Fill().SetColor(0xFFFFA500); }},
        {"pipe grows", [&] { static_cast<TControl*>(g.columns[2]->Children(1))->SetHeight(90.3f); }},
        {"score written", [&] { g.score->SetText("Score: 17"); }},
        {"button shown", [&] {
             g.button->SetText("Game over\nScore: 17\n\nPlay again");
             g.button->SetVisible(true);
         }},
        {"button hovered", [&] { g.button->MouseEnter(); }},
        {"bird brought to the front of the overlay", [&] { g.bird->BringToFront(); }},
        {"cloud hidden", [&] { g.cloud->SetVisible(false); }},
        {"column faded", [&] { g.columns[0]->SetOpacity(0.4f); }},
        {"column leaves the scene", [&] { form.RemoveObject(g.columns[2]); }},
        {"column comes back on top", [&] { form.AddObject(g.columns[2]); }},
        {"bird moves by a fraction", [&] { g.bird->Position().SetX(140.3f); }},
        {"bird dives over the panel", [&] { g.bird->Position().SetY(160.7f); }},
        {"panel slides by a fraction", [&] { g.panel->Position().SetX(118.9f); }},
        {"score turned", [&] { g.score->SetRotationAngle(8); }},
        {"button turned", [&] { g.button->SetRotationAngle(-12); }},
        {"column half out at the left", [&] { g.columns[0]->Position().SetX(-12.7f); }},
        {"sky flashes", [&] { g.sky->Fill().SetColor(Black); }, Step::Large},
        {"sky flashes back", [&] { g.sky->Fill().SetColor(0xFFE0E0E0); }, Step::Large},
        {"columns scroll after the flash", [&] { scroll(-3); }},
        {"window grows", [&] { form.SetClientSize(350, 260); }, Step::Full},
        {"columns scroll in the larger window", [&] { scroll(-3); }},
    };

    TSurfacePtr target(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
    TSurfacePtr previous;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const TBoxI size = TRenderer::DeviceSize(form, S());
        if (cairo_image_surface_get_width(target.get()) != size.Width() ||
            cairo_image_surface_get_height(target.get()) != size.Height())
            target.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.Width(), size.Height()));

        const std::vector<TBoxI> damage = renderer.Render(form, target.get());
        const TFrameStats stats = renderer.LastFrame();
        EXPECT_TRUE(probe::SamePixels(renderer.BackBuffer(), DrawForm(form, S()).get()));
        EXPECT_TRUE(probe::SamePixels(target.get(), renderer.BackBuffer()));
        EXPECT_EQ(stats.Full, step.redraw == Step::Full);
        EXPECT_FALSE(damage.empty());
        if (step.redraw != Step::Full) {
            EXPECT_TRUE(Covers(damage, previous.get(), renderer.BackBuffer()));
        }
        if (step.redraw == Step::Small) {
            EXPECT_LT(stats.DamagedPixels, std::int64_t{size.Width()} * size.Height() / 2);
        }
        previous = Copy(renderer.BackBuffer());

        // Nothing changed: no damage, nothing painted.
        EXPECT_TRUE(renderer.Render(form, target.get()).empty());
        EXPECT_EQ(renderer.LastFrame().Painted, 0u);
    }
}

TEST_P(Render, UnchangedBackgroundIsCopiedFromItsCache) {
    GameLikeScene g = BuildGameLikeScene(form);
    TRenderer renderer;
    renderer.SetScale(S());
    renderer.Render(form);
    for (int frame = 0; frame < 3; ++frame) {
        g.columns[0]->Position().SetX(g.columns[0]->Position().X() - 3);
        renderer.Render(form);
        EXPECT_TRUE(renderer.LastFrame().FromBackgroundCache);
        // The sky, the sun and the clouds stay out of the painted count.
        EXPECT_LT(renderer.LastFrame().Painted, renderer.LastFrame().Items - 4);
    }
    g.sky->Fill().SetColor(Black);
    renderer.Render(form);
    EXPECT_FALSE(renderer.LastFrame().FromBackgroundCache);
    EXPECT_TRUE(probe::SamePixels(renderer.BackBuffer(), DrawForm(form, S()).get()));
}

// Text is composited from a sprite of its own, painted again only when the text, its look or
// its offset from the pixel grid changes, and showing what text drawn straight onto the frame
// shows.
TEST_P(Render, TextSpritesAreReusedUntilTheTextOrItsPlaceOnThePixelGridChanges) {
    GameLikeScene g = BuildGameLikeScene(form);
    g.button->SetText("Game over\nScore: 17");
    g.button->SetVisible(true);
    TRenderer renderer;
    renderer.SetScale(S());
    renderer.Render(form);
    EXPECT_EQ(renderer.LastFrame().TextSpritesPainted, 2u);

    // A move by whole units is a move by whole pixels only at a whole scale.
    const std::size_t afterWholeMove = S() == std::floor(S()) ? 0 : 1;
    auto moveScore = [&g](float dx) { g.score->Position().SetX(g.score->Position().X() + dx); };
    struct Step {
        const char* what;
        std::function<void()> change;
        std::size_t textsPainted;
    };
    const Step steps[] = {
        {"a column passes under the score", [&] { g.columns[0]->Position().SetX(57); }, 0},
        {"the button is hovered", [&] { g.button->MouseEnter(); }, 0},
        {"the score moves by whole units", [&] { moveScore(3); }, afterWholeMove},
        {"the score slides half out of the frame", [&] { moveScore(-163); }, afterWholeMove},
        {"the score moves by a fraction", [&] { moveScore(0.25f); }, 1},
        {"the score is rewritten", [&] { g.score->SetText("Score: 18"); }, 1},
        {"the score is written back", [&] { g.score->SetText("Score: 0"); }, 1},
        {"the score turns red", [&] {
             g.score->TextSettings().SetFontColor(Red);
             g.score->SetStyledSettings(TStyledSetting::Family | TStyledSetting::Style);
         }, 1},
        {"the score fades", [&] { g.score->SetOpacity(0.5f); }, 1},
        {"the button's text changes", [&] { g.button->SetText("Play again"); }, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        renderer.Render(form);
        EXPECT_EQ(renderer.LastFrame().TextSpritesPainted, step.textsPainted);
        EXPECT_TRUE(probe::SamePixels(renderer.BackBuffer(), Draw().get()));
    }
}

TEST(RenderColour, PremultipliedPixelsAreThoseCairoPaints) {
    for (const TAlphaColor c : {0xFF8B4513u, 0xFFDEB887u, 0x80FF0000u, 0x01FFFFFFu, 0x7F123456u, 0u})
        for (const double opacity : {1.0, 0.5, 0.3, 0.0}) {
            const TSurfacePtr px(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
            cairo_t* cr = cairo_create(px.get());
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                  ((c >> 24) & 0xFF) / 255.0 * opacity);
            cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_flush(px.get());
            EXPECT_EQ(PremultipliedPixel(c, opacity),
                      *reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(px.get())))
                << std::hex << c << " at " << opacity;
        }
}

TEST(RenderScale, FrameSizeFollowsScaleAndAScaleChangeRedrawsEverything) {
    TForm form;
    form.SetClientSize(640, 480);
    EXPECT_EQ(TRenderer::DeviceSize(form, 1.1), (TBoxI{0, 0, 704, 528}));
    EXPECT_EQ(TRenderer::DeviceSize(form, 1.25), (TBoxI{0, 0, 800, 600}));
    EXPECT_EQ(TRenderer::DeviceSize(form, 1.3333), (TBoxI{0, 0, 854, 640}));
    // Beyond the range of int a side stays at its largest value, and DevicePixels tells it.
    TForm huge;
    huge.SetClientSize(2147483647, 100);
    EXPECT_EQ(TRenderer::DeviceSize(huge, 1.5), (TBoxI{0, 0, 2147483647, 150}));
    EXPECT_EQ(TRenderer::DevicePixels(2147483647, 1.5), 3221225471.0);
    EXPECT_EQ(TRenderer::DeviceSize(form, 1e-300), (TBoxI{0, 0, 0, 0}));

    TRenderer renderer;
    renderer.Render(form);
    EXPECT_TRUE(renderer.Render(form).empty());
    renderer.SetScale(2);
    EXPECT_EQ(renderer.Render(form), (std::vector<TBoxI>{{0, 0, 1280, 960}}));
    EXPECT_EQ(cairo_image_surface_get_width(renderer.BackBuffer()), 1280);
}

}  // namespace

namespace {

// The windowed program draws into its window's image, which keeps its pixels between frames.
TEST(RenderTarget, ATargetIsRedrawnWholeUnlessItHoldsTheLastFrame) {
    TForm form;
    form.SetClientSize(160, 120);
    GameLikeScene g = BuildGameLikeScene(form);
    auto image = [](int w, int h) {
        return TSurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    };
    const TSurfacePtr a = image(160, 120), b = image(160, 120), odd = image(100, 200);
    const std::vector<TBoxI> whole{{0, 0, 160, 120}};
    TRenderer renderer;

    EXPECT_EQ(renderer.Render(form, a.get()), whole);
    g.bird->Position().SetX(30);
    const std::vector<TBoxI> damage = renderer.Render(form, a.get());
    EXPECT_FALSE(damage.empty());
    EXPECT_NE(damage, whole);
    EXPECT_TRUE(probe::SamePixels(a.get(), DrawForm(form, 1).get()));
    EXPECT_TRUE(renderer.Render(form, a.get()).empty());

    // Another image, and then the first again, which missed a frame.
    EXPECT_EQ(renderer.Render(form, b.get()), whole);
    g.bird->Position().SetX(60);
    EXPECT_NE(renderer.Render(form, b.get()), whole);
    EXPECT_EQ(renderer.Render(form, a.get()), whole);
    EXPECT_TRUE(probe::SamePixels(a.get(), DrawForm(form, 1).get()));

    // An image of another size gets what fits of the whole frame, every time.
    EXPECT_EQ(renderer.Render(form, odd.get()), (std::vector<TBoxI>{{0, 0, 100, 200}}));
    EXPECT_EQ(renderer.Render(form, odd.get()), (std::vector<TBoxI>{{0, 0, 100, 200}}));
    EXPECT_EQ(probe::Pixel(odd.get(), 50, 60), probe::Pixel(DrawForm(form, 1).get(), 50, 60));
}

}  // namespace
