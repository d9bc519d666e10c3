// A play field of no size: the window resized to nothing (or reported so while minimised)
// while a game waits or runs, and restored. Every line of every scenario keeps the game's
// rules, with no NaN or infinity anywhere in the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Invariants.h"
#include "game/Binding.h"
#include "game/PlumwickUnit1.h"
#include "render/Damage.h"
#include "render/Renderer.h"
#include "sim/Simulator.h"

namespace hardening {
namespace {

using PlumwickUnit1::TPlumwickForm;

class ZeroSizeTest : public ::testing::Test {
protected:
    ZeroSizeTest() { ExpectSound("start-up"); }

    TPlumwickForm& Form() { return static_cast<TPlumwickForm&>(*Simulator.Form()); }

    // Runs each line of `script`, which must succeed, and checks the rules after each.
    void Run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out;
        for (std::string line; std::getline(in, line);) {
            ASSERT_EQ(Simulator.Execute(line, out), std::nullopt) << line;
            ExpectSound(line);
        }
    }
    void ExpectSound(const std::string& after) {
        EXPECT_EQ(Watch.Check(Form()), std::nullopt) << after;
    }

    // The centre of the start button, as script coordinates.
    std::string ButtonCentre() {
        const scene::TRectF r = Form().StartButton1->AbsoluteRect();
        return std::to_string((r.Left + r.Right) / 2) + " " +
               std::to_string((r.Top + r.Bottom) / 2);
    }
    bool Over() { return Form().StartButton1->Visible(); }
    bool Ticking() { return Form().FloatAnimationFlugelShlag->Running(); }
    std::vector<float> TopPipes() {
        std::vector<float> heights;
        for (std::size_t i = 0; i < 15; ++i)
            heights.push_back(
                static_cast<scene::TControl*>(Form().LayoutWorld->Children(i)->Children(0))
                    ->Height());
        return heights;
    }
    // Steps of 10 ms until the game is over; false when it is not over within 20 s.
    bool PlayOut() {
        for (int i = 0; i < 200 && !Over(); ++i) Run("step 10 10");
        return Over();
    }

    sim::TSimulator Simulator{PlumwickUnit1::Binding()};
    TInvariantWatch Watch;
};

// The generator's window is G ÷ H wide; with H = 0 the quotient is undefined, and the column
// takes the first draw whatever the last gap value was. Its pipes come out no higher than the
// field: at most the 2-unit margin on top, nothing below.
TEST_F(ZeroSizeTest, OnANoHighFieldEveryColumnTakesTheFirstDraw) {
    Run("size 640 0");
    const struct {
        std::uint32_t Seed;
        float LastGap;
    } rows[] = {{0, 0.0f}, {0, 1.0f}, {1, 0.9f}, {2, 0.0f}, {3698175007u, 0.5f}};
    scene::TLayout& column = *Form().LayoutHindernis;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Seed);
        PlumwickUnit1::CourseSeed = row.Seed;
        Form().SetTagFloat(row.LastGap);
        column.SetTag(1);
        Form().WayMaker(column);

        EXPECT_EQ(PlumwickUnit1::CourseSeed, row.Seed * 134775813u + 1u) << "more than one draw";
        EXPECT_EQ(Form().TagFloat(),
                  static_cast<float>(std::ldexp(PlumwickUnit1::CourseSeed, -32)));
        for (std::size_t k = 0; k < 2; ++k) {
            const float h = static_cast<scene::TControl*>(column.Children(k))->Height();
            EXPECT_TRUE(h >= 0 && h <= 2) << "pipe " << k << " is " << h;
        }
        EXPECT_EQ(static_cast<scene::TControl*>(column.Children(1))->Height(), 0.0f);
        EXPECT_EQ(column.Tag(), 0);
    }
}

// Waiting, the window shrinks to nothing. A press on the empty field still lands on it (its
// rectangle holds the one point (0, 0)) and starts a game that ends at its first tick, since
// the bird lies below the field's bottom. The button, centred on nothing, lays out a course on
// the empty field; restored, the game plays on, and the next course is the usual one again.
TEST_F(ZeroSizeTest, WhileWaitingTheEmptyFieldEndsTheGameAtOnceAndARestoredOnePlaysOn) {
    const std::vector<float> usualCourse = TopPipes();
    Run("size 0 0\nstep 10 50");
    EXPECT_FALSE(Over());
    EXPECT_FALSE(Ticking());

    Run("click 0 0");
    ASSERT_TRUE(Over());
    EXPECT_EQ(Form().StartButton1->Text(), "Game Over\nScore: 0\nBest:0\n- - - -\nClick me");
    Run("step 10 100");  // the tap's fly-up and fall run out on the empty field

    Run("click " + ButtonCentre());
    ASSERT_FALSE(Over());
    EXPECT_EQ(Form().LayoutHindernis->Position().X(), 0.0f);
    EXPECT_EQ(Form().LayoutBird->Position().Y(), -12.5f);

    Run("size 640 480\nstep 10 10\nclick 100 300\nstep 10 20");
    EXPECT_TRUE(Ticking());
    EXPECT_EQ(Form().LayoutBird->Position().X(), 295.0f);
    ASSERT_TRUE(PlayOut());
    Run("click " + ButtonCentre());
    EXPECT_EQ(TopPipes(), usualCourse);
}

// In play, the window shrinks to nothing: the next tick finds the bird at the bottom and ends
// the game with the points scored so far. Restored, the button stands in the new middle.
TEST_F(ZeroSizeTest, DuringPlayTheEmptyFieldEndsTheGameAtTheNextTick) {
    Run("click 100 300\nstep 10 30");
    ASSERT_TRUE(Ticking());
    Run("size 0 0");
    EXPECT_FALSE(Over());
    Run("step 10");
    EXPECT_TRUE(Over());
    EXPECT_FALSE(Ticking());
    Run("step 10 200\nsize 800 600");
    EXPECT_TRUE(Over());
    const scene::TRectF r = Form().StartButton1->AbsoluteRect();
    EXPECT_EQ((r.Left + r.Right) / 2, 400.0f);
    Run("click " + ButtonCentre() + "\nstep 10 5\nclick 100 300\nstep 10 30");
    EXPECT_TRUE(Ticking());
}

// Minimised and restored with steps running all the while, through every state: a window
// system that reports no size while minimised never leaves NaN behind or breaks a rule.
TEST_F(ZeroSizeTest, MinimisingAndRestoringInEveryStateKeepsTheRules) {
    const std::string minimise = "size 0 0\nstep 10 100\nsize 640 480\nstep 10 5\n";
    Run(minimise);                                 // waiting
    Run("click 100 300\nstep 10 3\n" + minimise);  // in play
    ASSERT_TRUE(Over());
    Run("click " + ButtonCentre() + "\nclick 100 300");
    // Crashed: the bird held near the middle of the field until a pipe meets it, then
    // minimised while it falls with the course frozen.
    for (int i = 0; i < 2000 && Form().LayoutWorld->HitTest(); ++i)
        Run(Form().LayoutBird->Position().Y() > 250 ? "click 100 300\nstep 10" : "step 10");
    ASSERT_FALSE(Form().LayoutWorld->HitTest());
    ASSERT_FALSE(Over());
    Run(minimise);
    EXPECT_TRUE(Over());
    Run(minimise);  // over
    Run("click " + ButtonCentre() + "\nstep 10 5");
    EXPECT_TRUE(Form().LayoutWorld->HitTest());
}

// A field with no width or no height, drawn by the window's renderer at every scale the window
// may take: no pixel is drawn and nothing divides by the empty width, first frame or next.
TEST_F(ZeroSizeTest, AnEmptyFieldDrawsNothing) {
    const struct {
        std::int32_t Width, Height;
    } sizes[] = {{0, 480}, {640, 0}, {0, 0}, {0, 100000}};
    for (const auto& size : sizes) {
        for (const double scale : {1.0, 2.0}) {
            SCOPED_TRACE(std::to_string(size.Width) + " x " + std::to_string(size.Height) +
                         " at scale " + std::to_string(scale));
            Simulator.Resize(size.Width, size.Height);
            render::TRenderer renderer;
            renderer.SetScale(scale);
            for (int frame = 0; frame < 2; ++frame) {
                for (const scene::TBoxI& box : renderer.Render(*Simulator.Form()))
                    EXPECT_EQ(render::Area(box), 0) << "frame " << frame;
                Run("step 10");
            }
        }
    }
}

}  // namespace
}  // namespace hardening
