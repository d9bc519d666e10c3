// The texts over the frame, as the renderer's last layer: shown, changed and hidden they cost
// the frame only their own pixels, and the frame they give is the one a renderer drawing
// everything anew gives; a frame where nothing changed costs nothing.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/Overlay.h"
#include "render/Renderer.h"
#include "scene/Form.h"
#include "scene/Shapes.h"
#include "support/SceneBuilder.h"

namespace {

using scene::TBoxI;

std::vector<std::uint32_t> Pixels(cairo_surface_t* image) {
    cairo_surface_flush(image);
    const int w = cairo_image_surface_get_width(image);
    const int h = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * w, data + y * stride, w * 4u);
    for (std::uint32_t& p : out) p &= 0xFFFFFF;  // RGB24: the top byte means nothing
    return out;
}

bool Covers(const std::vector<TBoxI>& boxes, int x, int y) {
    for (const TBoxI& b : boxes)
        if (x >= b.X0 && x < b.X1 && y >= b.Y0 && y < b.Y1) return true;
    return false;
}

// A field with a square on it.
struct TScene {
    TScene() {
        form.SetClientSize(320, 240);
        auto* field = support::Add<scene::TRectangle>(form, form, 0, 0, 320, 240);
        field->Fill().SetColor(0xFF3080C0);
        field->Stroke().SetKind(scene::TBrushKind::None);
        square = support::Add<scene::TRectangle>(form, form, 20, 20, 40, 40);
        square->Fill().SetColor(0xFFE0C020);
        square->Stroke().SetKind(scene::TBrushKind::None);
    }
    scene::TForm form;
    scene::TRectangle* square = nullptr;
};

// The scene drawn at 1.5 pixels a unit with the overlay over it, frame after frame; and a twin
// of both, each of whose frames a new renderer and overlay draw whole, to hold the kept frames
// against.
class OverlayLayer : public ::testing::Test {
protected:
    OverlayLayer() {
        renderer.SetScale(1.5);
        renderer.SetLayer(&overlay);
        renderer.Render(kept.form);
    }
    std::vector<TBoxI> Frame() { return renderer.Render(kept.form); }
    std::vector<std::uint32_t> Kept() { return Pixels(renderer.BackBuffer()); }
    // The twin's frame drawn whole, with its texts or without, by a new renderer and a new
    // overlay, which have drawn nothing before.
    std::vector<std::uint32_t> Whole(bool withTexts = true, double scale = 1.5) {
        app::TOverlay texts;
        for (std::size_t i = 0; i < twinTexts.size(); ++i)
            texts.Show(texts.Add(twinTexts[i]), twinShown[i]);
        render::TRenderer fresh;
        fresh.SetScale(scale);
        if (withTexts) fresh.SetLayer(&texts);
        fresh.Render(twin.form);
        return Pixels(fresh.BackBuffer());
    }
    app::TOverlay::TId Add(const app::TOverlay::TText& text) {
        twinTexts.push_back(text);
        twinShown.push_back(false);
        return overlay.Add(text);
    }
    void Show(app::TOverlay::TId id, bool shown) {
        overlay.Show(id, shown);
        twinShown[id] = shown;
    }
    void SetText(app::TOverlay::TId id, const std::string& text) {
        overlay.SetText(id, text);
        twinTexts[id].Text = text;
    }
    void MoveSquare(float x, float y) {
        kept.square->Position().SetPoint({x, y});
        twin.square->Position().SetPoint({x, y});
    }

    TScene kept, twin;
    app::TOverlay overlay;
    std::vector<app::TOverlay::TText> twinTexts;
    std::vector<bool> twinShown;
    render::TRenderer renderer;
};

TEST_F(OverlayLayer, PausedDimsTheFrameOnceAndAFrameWithNothingNewCostsNothing) {
    const std::vector<std::uint32_t> plain = Kept();
    const app::TOverlay::TId paused = Add({.Text = "Paused", .Dims = true});
    EXPECT_FALSE(overlay.Changed()) << "a hidden text changed the frame";
    EXPECT_TRUE(Frame().empty());

    Show(paused, true);
    EXPECT_TRUE(overlay.Changed());
    EXPECT_EQ(Frame(), (std::vector<TBoxI>{{0, 0, 480, 360}}));
    EXPECT_FALSE(overlay.Changed());
    const std::vector<std::uint32_t> dimmed = Kept();
    EXPECT_EQ(dimmed, Whole());
    // The field's corner, dimmed, and white letters in the middle.
    EXPECT_LT(dimmed[0] & 0xFF, plain[0] & 0xFF);
    bool white = false;
    for (int x = 120; x < 360; ++x) white = white || dimmed[180 * 480 + x] == 0xFFFFFF;
    EXPECT_TRUE(white) << "no letter of \"Paused\" across the middle";
    EXPECT_TRUE(Frame().empty()) << "a paused frame with nothing new drew again";

    // The scene changes under it: only its own pixels are drawn, dimmed as the rest.
    MoveSquare(200, 100);
    EXPECT_FALSE(Frame().empty());
    EXPECT_LT(renderer.LastFrame().DamagedPixels, 480 * 360 / 4);
    EXPECT_EQ(Kept(), Whole());

    Show(paused, false);
    EXPECT_EQ(Frame(), (std::vector<TBoxI>{{0, 0, 480, 360}}));
    EXPECT_EQ(Kept(), Whole(false));
}

TEST_F(OverlayLayer, ATextDrawsOnlyWhereItStandsAndAChangedOneWhereBothStood) {
    const std::vector<std::uint32_t> plain = Kept();
    // With a dark edge, and on a dark box, which reaches further than the letters.
    for (const bool backed : {false, true}) {
        SCOPED_TRACE(backed ? "backed" : "edged");
        const app::TOverlay::TId line = Add({.Text = "0:12 / 1:30",
                                             .X = 0.5,
                                             .Y = 0.9,
                                             .Size = 1.0 / 16,
                                             .MinPixels = 10,
                                             .Backed = backed});
        Show(line, true);
        const std::vector<TBoxI> shown = Frame();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_LT(shown[0].Width(), 480);
        EXPECT_GT(shown[0].Y0, 360 / 2) << "the text stands low in the frame";
        const std::vector<std::uint32_t> with = Kept();
        EXPECT_EQ(with, Whole());
        std::size_t changed = 0;
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 480; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * 480 + x;
                if (with[i] == plain[i]) continue;
                ++changed;
                ASSERT_TRUE(Covers(shown, x, y)) << "outside the text's box: " << x << ", " << y;
            }
        EXPECT_GT(changed, 0u);
        const std::size_t beside =
            static_cast<std::size_t>((shown[0].Y0 + shown[0].Y1) / 2) * 480 + shown[0].X0 + 4;
        if (backed) {
            EXPECT_LT(with[beside] & 0xFF, plain[beside] & 0xFF) << "no box beside it";
        }

        // A shorter text leaves pixels of the longer one behind unless both boxes are drawn.
        SetText(line, "0:13");
        const std::vector<TBoxI> shorter = Frame();
        for (int x = shown[0].X0; x < shown[0].X1; ++x)
            ASSERT_TRUE(Covers(shorter, x, shown[0].Y0)) << x;
        EXPECT_EQ(Kept(), Whole());
        SetText(line, "0:13");
        EXPECT_FALSE(overlay.Changed()) << "the same text again is no change";

        Show(line, false);
        EXPECT_FALSE(Frame().empty());
        EXPECT_EQ(Kept(), plain) << "the hidden text left pixels behind";
    }
}

// The scene moving under a text draws it again over the moved pixels only, and the same as a
// frame drawn whole, wherever the moved pixels cut through it: across a backed line and over
// its corner, across and over the edge of an edged text, away from both, and in a frame of
// another size, where both are laid out again.
TEST_F(OverlayLayer, AMoveUnderATextDrawsItAgainAsAWholeFrameDoes) {
    const app::TOverlay::TId line = Add(app::TOverlay::TText::StatusLine("Replay 0:12 / 1:30"));
    const app::TOverlay::TId edged = Add({.Text = "Demo", .X = 0.3, .Y = 0.7, .Size = 1.0 / 10});
    Show(line, true);
    Show(edged, true);
    Frame();
    ASSERT_EQ(Kept(), Whole());
    const struct {
        float x, y;
        const char* where;
    } moves[] = {{140, 40, "across the line"},
                 {110, 10, "over the line's left corner"},
                 {60, 150, "over the edged text's edge"},
                 {250, 170, "away from both"},
                 {80, 140, "across the edged text"},
                 {190, 30, "over the line's right end"}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.where);
        MoveSquare(move.x, move.y);
        EXPECT_FALSE(Frame().empty());
        EXPECT_EQ(Kept(), Whole());
    }
    renderer.SetScale(2);
    MoveSquare(140, 40);
    Frame();
    EXPECT_EQ(Kept(), Whole(true, 2));
}

// Over a short field a text near the top keeps below the band it is given, at the frame's
// scale; where the field is tall enough it stands where its share puts it.
TEST_F(OverlayLayer, ATextNearTheTopKeepsBelowItsBand) {
    overlay.SetScale(1.5);
    const app::TOverlay::TId line = Add({.Text = "Replay 0:12",
                                         .X = 0.5,
                                         .Y = 0.14,
                                         .Size = 1.0 / 30,
                                         .MinPixels = 11,
                                         .TopUnits = 60});
    Show(line, true);
    const std::vector<TBoxI> shown = Frame();
    ASSERT_EQ(shown.size(), 1u);
    // 0.14 of the 360 pixels would put its top near 40; the band ends at 90, less the
    // letters' stroked edge.
    EXPECT_GE(shown[0].Y0, 60 * 1.5 - 4);
    EXPECT_LT(shown[0].Y0, 60 * 1.5 + 4);

    // At a lower scale the band is fewer pixels, and the share puts the text lower than it.
    overlay.SetScale(0.5);
    const std::vector<TBoxI> lower = Frame();
    ASSERT_FALSE(lower.empty());
    EXPECT_LT(lower.back().Y0, 60 * 1.5 - 4);
    EXPECT_GT(lower.back().Y1, 0.14 * 360);
}

}  // namespace
