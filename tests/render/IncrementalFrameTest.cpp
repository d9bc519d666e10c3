// Incremental frames on scenes built in code: each must match the frame drawn from scratch,
// and redraw no more than what changed; at scale 1, 2 and a fractional scale.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "render/ReferencePainter.h"
#include "render/RenderFixture.h"
#include "render/RenderProbe.h"
#include "render/Renderer.h"
#include "scene/Form.h"
#include "scene/Shapes.h"
#include "scene/Text.h"
#include "support/ReusedStorage.h"
#include "support/SceneBuilder.h"

using namespace scene;
using namespace render;
using namespace render_test;

namespace {

// A scene like the game's: sky with sun and clouds, columns of gradient pipes, a bird of
// ellipses and a gradient wedge, two labels and a button.
struct GameLikeScene {
    // Aligned to the form's client area, so its fill is behind everything and a change of its
    // colour touches most of the frame.
    TRectangle* sky;
    // Layouts of two pipes each. A layout counts as no item of its own, so moving a column
    // rebuilds two items.
    std::vector<TLayout*> columns;
    TLayout* bird;
    // A child of the bird's body, so it follows the bird's moves and turns without being changed
    // itself.
    TPie* wing;
    TLabel* score;
    TButton* button;
    // The last of the three clouds built, the one at x 210; the loop overwrites the earlier two.
    TEllipse* cloud;
    TRectangle* panel;  // solid and outlined: painted straight onto the frame
};

// Controls added later to a parent are painted over the earlier ones, so the order here is the
// painting order: sky with sun and clouds, columns, panel, bird, and the overlay with score and
// button on top. The tests count on the item numbers: five for the background, two for a column,
// three for the bird.
GameLikeScene BuildGameLikeScene(TForm& form) {
    GameLikeScene g;
    g.sky = support::Add<TRectangle>(form, form, 0, 0, 320, 240);
    // The alignment makes the sky follow the form's size, which matters where a test grows the
    // form to 350 by 260 or builds this scene in one of 160 by 120.
    g.sky->SetAlign(TAlignLayout::Client);
    auto* sun = support::Add<TCircle>(form, *g.sky, 40, 30, 65, 57);
    sun->Stroke().SetKind(TBrushKind::None);
    sun->Fill().SetKind(TBrushKind::Gradient);
    sun->Fill().Gradient().SetStyle(TGradientStyle::Radial);
    sun->Fill().Gradient().SetPoints({{0xFFF7D469, 0}, {White, 1}});
    for (int i = 0; i < 3; ++i) {
        // The clouds stand at x -10, 100 and 210, so the first is cut by the left edge of the
        // frame.
        g.cloud = support::Add<TEllipse>(form, *g.sky, -10.0f + 110 * i, 70.0f + 9 * i, 95, 50);
        g.cloud->Stroke().SetKind(TBrushKind::None);
        g.cloud->Fill().SetColor(0xFFF5F5F5);
    }
    for (int i = 0; i < 4; ++i) {
        // The columns stand at x 60, 155, 250 and 345. The last begins to the right of the 320
        // units the sky is given here, so an item outside the picture is part of the scene too.
        auto* column = support::Add<TLayout>(form, form, 60.0f + 95 * i, 0, 25, 240);
        for (int j = 0; j < 2; ++j) {
            // The pipes cover y 0 to 70 and 170 to 240, leaving a gap of 100 units through which
            // the background shows.
            auto* pipe = support::Add<TRectangle>(form, *column, 0, j ? 170.0f : 0, 25, 70);
            pipe->Stroke().SetKind(TBrushKind::None);
            pipe->Fill().SetKind(TBrushKind::Gradient);
            // Both ends of the gradient have the same height, so the colours run from left to
            // right across the pipe.
            pipe->Fill().Gradient().StartPosition().SetPoint({0, 0.5f});
            pipe->Fill().Gradient().StopPosition().SetPoint({1, 0.5f});
            pipe->Fill().Gradient().SetPoints({{0xFF428EA6, 0.0031f}, {0xFF6FEED3, 0.99f}});
        }
        g.columns.push_back(column);
    }
    // The fractional place puts the panel's edges between pixels: at scale 1 the left side is at
    // 120.4, at scale 2 at 240.8. Its partly covered edge pixels must come out the same in an
    // incremental frame as in a fresh one.
    g.panel = support::Add<TRectangle>(form, form, 120.4f, 150.6f, 90, 40);
    g.panel->Fill().SetColor(0xFF3060C0);
    g.panel->Stroke().SetThickness(1.5f);
    g.bird = support::Add<TLayout>(form, form, 140, 110, 25, 12.5f);
    auto* body = support::Add<TEllipse>(form, *g.bird, 0, 0, 56.5f, 25);
    // The scale is passed down to the head and the wing, which are children of the body: the
    // wing's 72.5 units become 21.75. The wing's square starts at -28 x 0.3 = -8.4, above the top
    // of the bird's layout, so the layout's own rectangle doesn't bound what the bird may paint.
    body->Scale().SetPoint({0.3f, 0.3f});
    body->Fill().SetColor(0xFFA52A2A);
    auto* head = support::Add<TEllipse>(form, *body, 39, -9, 33, 25);
    head->SetRotationAngle(-5);
    head->Fill().SetColor(0xFFDEB887);
    g.wing = support::Add<TPie>(form, *body, 1, -28, 72.5f, 72.5f);
    g.wing->SetRotationAngle(170);
    g.wing->Stroke().SetKind(TBrushKind::None);
    g.wing->Fill().SetKind(TBrushKind::Gradient);
    g.wing->Fill().Gradient().StartPosition().SetPoint({0.5f, 1});
    g.wing->Fill().Gradient().StopPosition().SetPoint({0.5f, 0});
    g.wing->Fill().Gradient().SetPoints({{0xFFC16F36, 0}, {0xFFE9AA42, 1}});
    auto* overlay = support::Add<TLayout>(form, form, 0, 0, 320, 240);
    overlay->SetAlign(TAlignLayout::Client);
    g.score = support::Add<TLabel>(form, *overlay, 0, 0, 320, 34);
    // The settings named here are taken from the style. Size is left out, so that the 25 set below
    // takes effect.
    g.score->SetStyledSettings(TStyledSetting::Family | TStyledSetting::Style |
                               TStyledSetting::FontColor);
    g.score->TextSettings().Font().SetSize(25);
    g.score->TextSettings().SetHorzAlign(TTextAlign::Center);
    g.score->SetText("Score: 0");
    g.button = support::Add<TButton>(form, *overlay, 115, 75, 90, 90);
    // Hidden at first, so the button adds neither an item nor a text sprite until a test shows it.
    g.button->SetVisible(false);
    return g;
}

// Every pixel that changed between two frames lies in one of the reported rectangles.
::testing::AssertionResult Covers(const std::vector<TBoxI>& damage, cairo_surface_t* before,
                                  cairo_surface_t* after) {
    // The size is that of the later frame, so both frames must have the same size. Callers compare
    // only frames between which the size did not change.
    const int w = cairo_image_surface_get_width(after), h = cairo_image_surface_get_height(after);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (probe::Pixel(before, x, y) == probe::Pixel(after, x, y)) continue;
            bool inside = false;
            // The rectangles are half open: {0, 0, 160, 120} holds x 0 to 159 and y 0 to 119. They
            // may overlap, since one that holds the pixel is enough.
            for (const TBoxI& r : damage) inside |= x >= r.X0 && y >= r.Y0 && x < r.X1 && y < r.Y1;
            if (!inside)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") changed outside the damage";
        }
    return ::testing::AssertionSuccess();
}

// The renderer goes on drawing into its back buffer, so a frame to be compared with the next one
// has to be copied out first.
TSurfacePtr Copy(cairo_surface_t* s) {
    TSurfacePtr c(cairo_image_surface_create(CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(s),
                                             cairo_image_surface_get_height(s)));
    cairo_t* cr = cairo_create(c.get());
    cairo_set_source_surface(cr, s, 0, 0);
    // Replaces the new surface's pixels instead of blending with them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return c;
}

// Each step changes the scene the earlier ones left behind, with one renderer throughout, so an
// error in what it keeps can also show in a later step. The steps can't be reordered freely: a
// column is removed before it is added again, and the button is shown before it is hovered.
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
        // A column taken out of the form stays in this list, so the list must not outlive the
        // control.
        for (TLayout* c : g.columns) c->Position().SetX(c->Position().X() + dx);
    };
    const Step steps[] = {
        {"first frame", [] {}, Step::Full},
        {"columns scroll", [&] { scroll(-3); }},
        {"columns scroll again", [&] { scroll(-3); }},
        {"bird climbs and turns",
         [&] {
             // Two changes before one frame: the damage has to hold the bird both where it was and
             // where it ends up, turned.
             g.bird->Position().SetY(95.5f);
             g.bird->SetRotationAngle(-10);
         }},
        {"wing raised", [&] { g.wing->SetEndAngle(90); }},
        {"wing gone", [&] { g.wing->SetEndAngle(0); }},
        {"wing lowered", [&] { g.wing->SetEndAngle(-90); }},
        {"pipe tinted",
         [&] { static_cast<TShape*>(g.columns[1]->Children(0))->Fill().SetColor(0xFFFFA500); }},
        {"pipe grows",
         [&] { static_cast<TControl*>(g.columns[2]->Children(1))->SetHeight(90.3f); }},
        {"score written", [&] { g.score->SetText("Score: 17"); }},
        {"button shown",
         [&] {
             // The text is changed while the button is still hidden, so the same frame must pick
             // up both the new text and the new visibility.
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

    // One pixel only, so that the first step finds the size wrong and makes a target that fits.
    TSurfacePtr target(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
    TSurfacePtr previous;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const TBoxI size = TRenderer::DeviceSize(form, S());
        // The target is replaced only when the frame's size changes, which happens in steps marked
        // Full. In the other steps it keeps the last frame's pixels, and the renderer needs to
        // repaint only the damage.
        if (cairo_image_surface_get_width(target.get()) != size.Width() ||
            cairo_image_surface_get_height(target.get()) != size.Height())
            target.reset(
                cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.Width(), size.Height()));

        const std::vector<TBoxI> damage = renderer.Render(form, target.get());
        // Kept as a copy, because the second Render below replaces the figures of the last frame.
        const TFrameStats stats = renderer.LastFrame();
        EXPECT_TRUE(probe::SamePixels(renderer.BackBuffer(), DrawForm(form, S()).get()));
        // The target receives only the damaged parts of an incremental frame, so damage that is
        // too small leaves old pixels here even when the back buffer is right.
        EXPECT_TRUE(probe::SamePixels(target.get(), renderer.BackBuffer()));
        // Checked in both directions: a Small or Large step that falls back to a full redraw fails
        // as well, though its pixels would be right.
        EXPECT_EQ(stats.Full, step.redraw == Step::Full);
        EXPECT_FALSE(damage.empty());
        // The first step has no previous frame, and the one that grows the window has a previous
        // frame of another size, so Covers can't be used for either.
        if (step.redraw != Step::Full) {
            EXPECT_TRUE(Covers(damage, previous.get(), renderer.BackBuffer()));
        }
        if (step.redraw == Step::Small) {
            // Less than half of the frame: at scale 1, with 320 by 240 pixels, fewer than 38400.
            // The product is formed in 64 bits. Large steps are held to no limit.
            EXPECT_LT(stats.DamagedPixels, std::int64_t{size.Width()} * size.Height() / 2);
        }
        previous = Copy(renderer.BackBuffer());

        // Nothing changed: no damage, nothing painted.
        EXPECT_TRUE(renderer.Render(form, target.get()).empty());
        EXPECT_EQ(renderer.LastFrame().Painted, 0u);
    }
}

// The display list is kept from frame to frame: a frame builds the items of what changed and
// no others, however far down the painting order they lie.
TEST_P(Render, AFrameBuildsTheItemsOfWhatChangedAndNoOthers) {
    GameLikeScene g = BuildGameLikeScene(form);
    TRenderer renderer;
    renderer.SetScale(S());
    renderer.Render(form);
    // The first frame has nothing to reuse, so it builds every item; the steps below are measured
    // against that.
    EXPECT_EQ(renderer.LastFrame().Built, renderer.LastFrame().Items);
    struct Step {
        const char* what;
        std::function<void()> change;
        std::size_t built;
    };
    // The count is of shapes and texts, not of changed controls: moving the bird's layout rebuilds
    // body, head and wing. A column both moved and brought to the front still counts two, as each
    // item is built once a frame.
    const Step steps[] = {
        {"the wing beats", [&] { g.wing->SetEndAngle(45); }, 1},
        {"the score is rewritten", [&] { g.score->SetText("Score: 3"); }, 1},
        {"the bird moves", [&] { g.bird->Position().SetY(100); }, 3},
        {"a column scrolls", [&] { g.columns[1]->Position().SetX(150); }, 2},
        {"a column is recycled: moved on and brought to the front",
         [&] {
             g.columns[0]->Position().SetX(300);
             g.columns[0]->BringToFront();
         },
         2},
        {"the overlay is brought behind the bird", [&] { g.bird->BringToFront(); }, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_FALSE(renderer.Render(form).empty());
        EXPECT_EQ(renderer.LastFrame().Built, step.built);
        EXPECT_TRUE(probe::SamePixels(renderer.BackBuffer(), DrawForm(form, S()).get()));
    }
}

// Another renderer drawing the same form takes the marks of the changes first; this one has
// not seen them and is cleared, and its frames are still those drawn from scratch.
TEST_P(Render, ARendererClearedAfterAnotherTookTheMarksDrawsTheChanges) {
    GameLikeScene g = BuildGameLikeScene(form);
    // The other renderer keeps its own scale of 1; it is there only to take the marks.
    TRenderer renderer, other;
    renderer.SetScale(S());
    renderer.Render(form);
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"column moved", [&] { g.columns[1]->Position().SetX(40.5f); }},
        {"wing raised", [&] { g.wing->SetEndAngle(90); }},
        {"score written", [&] { g.score->SetText("Score: 4"); }},
        {"cloud hidden", [&] { g.cloud->SetVisible(false); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        // This must come between the change and the renderer's own frame, otherwise the marks
        // would still be there and the case would not arise.
        other.Render(form);
        renderer.Invalidate();
        EXPECT_FALSE(renderer.Render(form).empty());
        EXPECT_TRUE(renderer.LastFrame().Full);
        EXPECT_TRUE(probe::SamePixels(renderer.BackBuffer(), DrawForm(form, S()).get()));
    }
}

// A program may free a control and make another between two frames, and the allocator may give
// the new control the freed one's address: the next frame draws the new control as it is, with
// nothing kept of the old one, and damages where either stood.
TEST_P(Render, AControlMadeAtAFreedControlsAddressIsDrawnAsItself) {
    AddShape<TRectangle>(form, 0, 0, 320, 240, 0xFFE0E0E0);
    TLayout* column = Add<TLayout>(form, 200, 0, 40, 240);
    // One storage for each type. The second Make of a case is called without a Free, relying on
    // the new control taking the old one's place at the same address.
    support::TReusedStorage<TRectangle> square;
    support::TReusedStorage<TLabel> label;
    // The control is set up completely before it joins its parent, so the next frame sees it as a
    // new control with its final look.
    auto makeSquare = [&](TObject& parent, float x, float y, float w, float h, TAlphaColor fill) {
        TRectangle* r = square.Make();
        r->Position().SetPoint({x, y});
        r->SetSize(w, h);
        r->Fill().SetColor(fill);
        r->Stroke().SetKind(TBrushKind::None);
        parent.AddObject(r);
    };
    auto makeLabel = [&](const std::string& text) {
        TLabel* l = label.Make();
        l->Position().SetPoint({10, 150});
        l->SetSize(180, 34);
        l->SetStyledSettings(TStyledSetting::Family | TStyledSetting::Style |
                             TStyledSetting::FontColor);
        l->TextSettings().Font().SetSize(25);
        l->SetText(text);
        form.AddObject(l);
    };
    // Between them the cases vary the colour, the place and size, the parent and the text, so that
    // each kind of kept data would show if it were taken over from the old control.
    const struct {
        const char* what;
        std::function<void()> before, after;
    } cases[] = {
        {"a square replaced by one of another colour in its place",
         [&] { makeSquare(form, 20, 20, 60, 60, Red); },
         [&] { makeSquare(form, 20, 20, 60, 60, Blue); }},
        {"a square replaced by a larger one elsewhere",
         [&] { makeSquare(form, 20, 20, 60, 60, Red); },
         [&] { makeSquare(form, 90.5f, 30, 80, 100, Green); }},
        {"a square replaced by one in another parent",
         [&] { makeSquare(form, 20, 20, 60, 60, Red); },
         [&] { makeSquare(*column, 5, 40, 30, 30, Blue); }},
        {"a label replaced by one with other text", [&] { makeLabel("Score: 0"); },
         [&] { makeLabel("Game over"); }},
    };
    // Shared by the cases, so an address used in one case comes back in the next with the renderer
    // still remembering it.
    TRenderer renderer;
    renderer.SetScale(S());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both are freed because a case uses only one of them, and the other may still hold a
        // control from an earlier case.
        square.Free();
        label.Free();
        c.before();
        // This frame makes the renderer keep items for the old control; without it there would be
        // nothing stale to find.
        renderer.Render(form);
        ASSERT_TRUE(probe::SamePixels(renderer.BackBuffer(), Draw().get()));
        const TSurfacePtr previous = Copy(renderer.BackBuffer());

        c.after();
        const std::vector<TBoxI> damage = renderer.Render(form);
        // A frame drawn whole would hide anything kept by mistake, so the test insists on an
        // incremental one.
        EXPECT_FALSE(renderer.LastFrame().Full);
        const TSurfacePtr expected = Draw();
        EXPECT_TRUE(probe::SamePixels(renderer.BackBuffer(), expected.get()));
        // Covers both places: a square gone from x 20 to 80 and one new at 90.5 to 170.5 each
        // leave changed pixels that the damage must hold.
        EXPECT_TRUE(Covers(damage, previous.get(), expected.get()));
    }
}

TEST_P(Render, UnchangedBackgroundIsCopiedFromItsCache) {
    GameLikeScene g = BuildGameLikeScene(form);
    TRenderer renderer;
    renderer.SetScale(S());
    renderer.Render(form);
    for (int frame = 0; frame < 3; ++frame) {
        // Only a column moves, from x 60 to 57, 54 and 51, so the background behind it stays the
        // same.
        g.columns[0]->Position().SetX(g.columns[0]->Position().X() - 3);
        renderer.Render(form);
        EXPECT_TRUE(renderer.LastFrame().FromBackgroundCache);
        // The sky, the sun and the clouds stay out of the painted count.
        EXPECT_LT(renderer.LastFrame().Painted, renderer.LastFrame().Items - 4);
    }
    // The sky belongs to the cached background, so the next frame can't use the cache as it
    // stands.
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
    // One for the score and one for the button, which is why the button is shown before the first
    // frame.
    EXPECT_EQ(renderer.LastFrame().TextSpritesPainted, 2u);

    // A move by whole units is a move by whole pixels only at a whole scale.
    const std::size_t afterWholeMove = S() == std::floor(S()) ? 0 : 1;
    auto moveScore = [&g](float dx) { g.score->Position().SetX(g.score->Position().X() + dx); };
    struct Step {
        const char* what;
        std::function<void()> change;
        std::size_t textsPainted;
    };
    // The moves add up: 3 and then -163 put the 320 wide label at x -160, half out of the frame.
    // Going back to an earlier text costs a new painting too, as the sprite of a replaced text
    // isn't reused. The red takes effect once FontColor is no longer among the styled settings.
    const Step steps[] = {
        {"a column passes under the score", [&] { g.columns[0]->Position().SetX(57); }, 0},
        {"the button is hovered", [&] { g.button->MouseEnter(); }, 0},
        {"the score moves by whole units", [&] { moveScore(3); }, afterWholeMove},
        {"the score slides half out of the frame", [&] { moveScore(-163); }, afterWholeMove},
        {"the score moves by a fraction", [&] { moveScore(0.25f); }, 1},
        {"the score is rewritten", [&] { g.score->SetText("Score: 18"); }, 1},
        {"the score is written back", [&] { g.score->SetText("Score: 0"); }, 1},
        {"the score turns red",
         [&] {
             g.score->TextSettings().SetFontColor(Red);
             g.score->SetStyledSettings(TStyledSetting::Family | TStyledSetting::Style);
         },
         1},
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

TEST(RenderScale, FrameSizeFollowsScaleAndAScaleChangeRedrawsEverything) {
    TForm form;
    form.SetClientSize(640, 480);
    EXPECT_EQ(TRenderer::DeviceSize(form, 1.1), (TBoxI{0, 0, 704, 528}));
    EXPECT_EQ(TRenderer::DeviceSize(form, 1.25), (TBoxI{0, 0, 800, 600}));
    // Sides are rounded up: 640 x 1.3333 is 853.312 and gives 854, and 480 x 1.3333 is 639.984 and
    // gives 640.
    EXPECT_EQ(TRenderer::DeviceSize(form, 1.3333), (TBoxI{0, 0, 854, 640}));
    // Beyond the range of int a side stays at its largest value, and DevicePixels tells it.
    TForm huge;
    // Only measured, never rendered.
    huge.SetClientSize(2147483647, 100);
    EXPECT_EQ(TRenderer::DeviceSize(huge, 1.5), (TBoxI{0, 0, 2147483647, 150}));
    // The product is 3221225470.5, rounded up. It is returned as a floating-point number, so a
    // caller can see that the side was cut off at the largest int.
    EXPECT_EQ(TRenderer::DevicePixels(2147483647, 1.5), 3221225471.0);
    // A vanishingly small product counts as no pixel at all, although it is above zero.
    EXPECT_EQ(TRenderer::DeviceSize(form, 1e-300), (TBoxI{0, 0, 0, 0}));

    TRenderer renderer;
    renderer.Render(form);
    // Shows that the renderer is up to date, so the full redraw that follows can come only from
    // the change of scale.
    EXPECT_TRUE(renderer.Render(form).empty());
    renderer.SetScale(2);
    EXPECT_EQ(renderer.Render(form), (std::vector<TBoxI>{{0, 0, 1280, 960}}));
    EXPECT_EQ(cairo_image_surface_get_width(renderer.BackBuffer()), 1280);
}

// A form freed and another made at its address, drawn by the same renderer: whatever the new
// form's marks say, its first frame is drawn whole.
TEST(RenderForm, AFormMadeAtAFreedFormsAddressIsDrawnWhole) {
    support::TReusedStorage<TForm> forms;
    auto make = [&forms](float x, TAlphaColor fill) {
        TForm* form = forms.Make();
        form->SetClientSize(160, 120);
        auto* r = support::Add<TRectangle>(*form, *form, x, 20, 40, 40);
        r->Fill().SetColor(fill);
        return form;
    };
    TRenderer renderer;
    renderer.Render(*make(10, Red));
    // The first form is gone from here on, but the renderer still remembers its address and its
    // picture, with a red square at x 10 where the new form has none.
    TForm* form = make(90, Blue);
    // Another reader took the new form's first marks.
    TRenderer().Render(*form);
    EXPECT_EQ(renderer.Render(*form), (std::vector<TBoxI>{{0, 0, 160, 120}}));
    EXPECT_TRUE(probe::SamePixels(renderer.BackBuffer(), DrawForm(*form, 1).get()));
}

// The windowed program draws into its window's image, which keeps its pixels between frames.
TEST(RenderTarget, ATargetIsRedrawnWholeUnlessItHoldsTheLastFrame) {
    TForm form;
    form.SetClientSize(160, 120);
    // The scene is laid out for 320 by 240 units, so in this smaller form much of it lies outside
    // the frame.
    GameLikeScene g = BuildGameLikeScene(form);
    auto image = [](int w, int h) {
        return TSurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    };
    // The last image is narrower and taller than the frame, so it matches in neither direction.
    const TSurfacePtr a = image(160, 120), b = image(160, 120), odd = image(100, 200);
    const std::vector<TBoxI> whole{{0, 0, 160, 120}};
    TRenderer renderer;

    EXPECT_EQ(renderer.Render(form, a.get()), whole);
    g.bird->Position().SetX(30);
    const std::vector<TBoxI> damage = renderer.Render(form, a.get());
    EXPECT_FALSE(damage.empty());
    // An incremental frame must also report less than the whole, since the target already held the
    // frame before.
    EXPECT_NE(damage, whole);
    EXPECT_TRUE(probe::SamePixels(a.get(), DrawForm(form, 1).get()));
    EXPECT_TRUE(renderer.Render(form, a.get()).empty());

    // Another image, and then the first again, which missed a frame.
    EXPECT_EQ(renderer.Render(form, b.get()), whole);
    g.bird->Position().SetX(60);
    EXPECT_NE(renderer.Render(form, b.get()), whole);
    // The first image still shows the bird at x 30. Damage counted from the last frame would not
    // be enough to bring it up to date.
    EXPECT_EQ(renderer.Render(form, a.get()), whole);
    EXPECT_TRUE(probe::SamePixels(a.get(), DrawForm(form, 1).get()));

    // An image of another size gets what fits of the whole frame, every time.
    EXPECT_EQ(renderer.Render(form, odd.get()), (std::vector<TBoxI>{{0, 0, 100, 200}}));
    EXPECT_EQ(renderer.Render(form, odd.get()), (std::vector<TBoxI>{{0, 0, 100, 200}}));
    // A point that lies inside both the image and the frame.
    EXPECT_EQ(probe::Pixel(odd.get(), 50, 60), probe::Pixel(DrawForm(form, 1).get(), 50, 60));
}

}  // namespace
