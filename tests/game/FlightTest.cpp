// Flight control: what a tap does and in which order, the fly-up's target, restarted fly-ups,
// taps during the fall, and which presses are taps.
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "support/GameFixture.h"

namespace gametest {
namespace {

using scene::TMouseButton;

using FlightTest = GameFixture;

// The tick that the first tap runs sees the bird as Reset (or a fall that ran on) left it.
TEST_F(FlightTest, FirstTapRunsOneTickBeforeItsOwnChanges) {
    for (float leftover : {0.0f, 5.0f}) {
        SCOPED_TRACE(leftover);
        Recreate();
        Form->LayoutBird->SetRotationAngle(leftover);
        ASSERT_EQ(Form->LayoutHindernis->Position().X(), 640);
        ASSERT_FALSE(Running());

        Tap();
        EXPECT_TRUE(Running());
        EXPECT_EQ(Form->LayoutHindernis->Position().X(), 637);
        const float moved = 227.5f + leftover / 10;
        EXPECT_FLOAT_EQ(BirdY(), moved);
        // The target is aimed from where the tick left the bird.
        EXPECT_FLOAT_EQ(Form->FloatAnimationFliegen->StopValue(), moved - 75);
        EXPECT_EQ(Form->LayoutBird->RotationAngle(), -10);
        EXPECT_EQ(Form->FloatAnimationFlugelShlag->StartValue(), 90);
        EXPECT_EQ(Form->FloatAnimationFlugelShlag->StopValue(), -90);
        EXPECT_TRUE(Form->FloatAnimationFliegen->Running());

        // Later taps run no tick of their own.
        Tap();
        EXPECT_EQ(Form->LayoutHindernis->Position().X(), 637);
    }
}

TEST_F(FlightTest, FlyUpAimsThreeBirdHeightsUpButNotAboveOneBirdHeight) {
    const struct {
        float Y, Target;
    } rows[] = {{227.5f, 152.5f}, {101, 26}, {100, 25}, {99, 25}, {10, 25}};
    Tap();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Y);
        Form->LayoutBird->Position().SetY(row.Y);
        Tap();
        EXPECT_EQ(Form->FloatAnimationFliegen->StopValue(), row.Target);
    }
    // From above the lowest target the fly-up takes the bird down to it; the tick of the same
    // step then lifts it by one unit.
    Step(20);
    EXPECT_FALSE(Form->FloatAnimationFliegen->Running());
    EXPECT_EQ(BirdY(), 24);
}

TEST_F(FlightTest, TapsInQuickSuccessionRestartTheFlyUpAndDelayTheNoseOver) {
    Tap();
    Step(10);
    const float y = BirdY();
    Tap();
    EXPECT_EQ(Form->FloatAnimationFliegen->StopValue(), y - 75);

    // Twenty steps after the first tap the fly-up would have ended; it was restarted.
    Step(19);
    EXPECT_TRUE(Form->FloatAnimationFliegen->Running());
    EXPECT_EQ(Form->FloatAnimationFlugelShlag->StartValue(), 90);
    Step();
    EXPECT_FALSE(Form->FloatAnimationFliegen->Running());
    EXPECT_EQ(Form->FloatAnimationFlugelShlag->StartValue(), 30);
    EXPECT_EQ(Form->FloatAnimationFlugelShlag->StopValue(), -30);
    EXPECT_TRUE(Form->FloatAnimationSturz->Running());

    // The nose turns 0.4 s after the last tap: the fall's delay ends in its 20th step and
    // the turn begins in the 21st.
    Step(20);
    EXPECT_EQ(Form->LayoutBird->RotationAngle(), -10);
    Step();
    EXPECT_GT(Form->LayoutBird->RotationAngle(), -10);
}

TEST_F(FlightTest, TapDuringTheFallsDelayCancelsIt) {
    Tap();
    Step(25);
    ASSERT_TRUE(Form->FloatAnimationSturz->Running());
    Tap();
    EXPECT_FALSE(Form->FloatAnimationSturz->Running());
    Step(19);
    EXPECT_EQ(Form->LayoutBird->RotationAngle(), -10);
    EXPECT_FALSE(Form->FloatAnimationSturz->Running());
}

TEST_F(FlightTest, TapDuringTheNoseOverStopsIt) {
    Tap();
    Step(50);
    ASSERT_GT(Form->LayoutBird->RotationAngle(), 0);
    Tap();
    EXPECT_EQ(Form->LayoutBird->RotationAngle(), -10);
    EXPECT_FALSE(Form->FloatAnimationSturz->Running());
    Step();
    EXPECT_EQ(Form->LayoutBird->RotationAngle(), -10);
}

TEST_F(FlightTest, EveryButtonAndEveryPressOfADoubleClickIsATap) {
    const TMouseButton buttons[] = {TMouseButton::mbLeft, TMouseButton::mbRight,
                                    TMouseButton::mbMiddle, TMouseButton::mbX1, TMouseButton::mbX2};
    for (TMouseButton button : buttons) {
        SCOPED_TRACE(static_cast<int>(button));
        Recreate();
        Tap(button);
        EXPECT_TRUE(Running());
        for (scene::TShiftState shift : {scene::TShiftState{0}, scene::TShift::ssDouble}) {
            Form->LayoutBird->SetRotationAngle(40);
            Form->LayoutBird->Position().SetY(300);
            Press(FieldPoint, button, shift);
            EXPECT_EQ(Form->LayoutBird->RotationAngle(), -10);
            EXPECT_EQ(Form->FloatAnimationFliegen->StopValue(), 225);
        }
    }
}

// Buttons pressed together are followed each on its own: the release of one never takes the
// press of another with it. Each row presses and releases buttons in order while the result
// button shows, at the button's centre (B) or on the play field away from it (F).
struct TChordCase {
    const char* Name;
    std::vector<std::tuple<bool, TMouseButton, char>> Events;  // down?, button, where
    int Clicks;
};
void PrintTo(const TChordCase& c, std::ostream* os) { *os << c.Name; }

class ChordTest : public GameFixture, public ::testing::WithParamInterface<TChordCase> {};

TEST_P(ChordTest, EachButtonIsReleasedOnTheControlItPressed) {
    Tap();
    ASSERT_TRUE(StepUntilOver());
    int clicks = 0;
    Form->StartButton1->OnClick.Fn = [&](scene::TObject*) { ++clicks; };
    const scene::TRectF r = Form->StartButton1->AbsoluteRect();
    const scene::TPointF centre{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    for (const auto& [down, button, where] : GetParam().Events) {
        const scene::TPointF p = where == 'B' ? centre : scene::TPointF{20, 20};
        if (down)
            Form->MouseDown(button, 0, p.X, p.Y);
        else
            Form->MouseUp(button, 0, p.X, p.Y);
    }
    EXPECT_EQ(clicks, GetParam().Clicks);
    EXPECT_FALSE(Form->StartButton1->IsPressed()) << "the button is drawn released after";
}

constexpr auto L = TMouseButton::mbLeft;
constexpr auto R = TMouseButton::mbRight;
constexpr auto X1 = TMouseButton::mbX1;

INSTANTIATE_TEST_SUITE_P(
    Chords, ChordTest,
    ::testing::Values(TChordCase{"left_click", {{true, L, 'B'}, {false, L, 'B'}}, 1},
                      TChordCase{"right_chord_inside_a_left_click",
                                 {{true, L, 'B'}, {true, R, 'F'}, {false, R, 'F'}, {false, L, 'B'}},
                                 1},
                      TChordCase{
                          "side_chord_inside_a_left_click",
                          {{true, L, 'B'}, {true, X1, 'B'}, {false, X1, 'F'}, {false, L, 'B'}},
                          1},
                      TChordCase{"left_released_before_the_right",
                                 {{true, L, 'B'}, {true, R, 'F'}, {false, L, 'B'}, {false, R, 'F'}},
                                 1},
                      TChordCase{"left_released_away", {{true, L, 'B'}, {false, L, 'F'}}, 0},
                      TChordCase{"right_pressed_then_left_released",
                                 {{true, R, 'B'}, {false, L, 'B'}, {false, R, 'B'}},
                                 0}),
    [](const ::testing::TestParamInfo<TChordCase>& param) {
        return std::string(param.param.Name);
    });

// The keyboard: Space and Up tap the play field while it takes presses. Other keys change
// nothing.
TEST_F(FlightTest, SpaceAndUpAreTapsAndOtherKeysNothing) {
    for (scene::TKey key :
         {scene::TKey::Enter, scene::TKey::Down, scene::TKey::Escape, scene::TKey::Other}) {
        Form->KeyDown(key);
        EXPECT_FALSE(Running()) << static_cast<int>(key);
    }
    Form->KeyDown(scene::TKey::Space);
    EXPECT_TRUE(Running());
    EXPECT_EQ(Form->LayoutBird->RotationAngle(), -10);
    for (scene::TKey key : {scene::TKey::Up, scene::TKey::Space}) {
        Form->LayoutBird->SetRotationAngle(40);
        Form->LayoutBird->Position().SetY(300);
        Form->KeyDown(key);
        EXPECT_EQ(Form->LayoutBird->RotationAngle(), -10) << static_cast<int>(key);
        EXPECT_EQ(Form->FloatAnimationFliegen->StopValue(), 225);
    }
    // After a collision the play field takes no press, and no key taps it either.
    Form->LayoutWorld->SetHitTest(false);
    Form->LayoutBird->SetRotationAngle(40);
    Form->KeyDown(scene::TKey::Space);
    EXPECT_EQ(Form->LayoutBird->RotationAngle(), 40);
}

// Enter and Space click the result only when pressed once it has stood 0.5 s on the game's
// clock, whether or not the clock's timer still runs: keys mashed through the crash are lost.
TEST_F(FlightTest, EnterOrSpaceClicksTheResultOnceItHasStoodHalfASecond) {
    for (scene::TKey key : {scene::TKey::Enter, scene::TKey::Space}) {
        SCOPED_TRACE(static_cast<int>(key));
        Recreate();
        Form->KeyDown(scene::TKey::Up);
        ASSERT_TRUE(StepUntilOver());
        for (scene::TKey early :
             {scene::TKey::Up, scene::TKey::Other, scene::TKey::Enter, scene::TKey::Space}) {
            Form->KeyDown(early);
            ASSERT_TRUE(Over()) << static_cast<int>(early);
        }
        Timers.Advance(499);
        Form->KeyDown(key);
        ASSERT_TRUE(Over()) << "at 499 ms the result still stands";
        Timers.Advance(1);
        Form->KeyDown(key);
        EXPECT_FALSE(Over()) << "at 500 ms the key clicks it";
        EXPECT_FALSE(Running()) << "and the next game waits";
        Form->KeyDown(scene::TKey::Enter);  // the hidden button takes no key
        EXPECT_FALSE(Running());
        Form->KeyDown(scene::TKey::Space);
        EXPECT_TRUE(Running()) << "Space taps the next game";
    }
}

// The half second holds also across the wrap of the clock's 32-bit millisecond counter; a
// click of the mouse takes the result at once.
TEST_F(FlightTest, ResultKeyDelayHoldsAcrossTheCounterWrapAndMouseClicksAtOnce) {
    Tap();
    ASSERT_TRUE(StepUntilOver());
    const std::uint32_t length = Timers.Counter() - 1000;
    ClickStartButton();
    ASSERT_FALSE(Over()) << "the mouse clicks the result at once";

    // The same game again, its result shown 100 ms before the counter wraps.
    Timers.SetCounter(0u - 100u - length);
    Recreate();
    Tap();
    ASSERT_TRUE(StepUntilOver());
    ASSERT_EQ(Timers.Counter(), 0u - 100u);
    Timers.Advance(300);
    Form->KeyDown(scene::TKey::Space);
    ASSERT_TRUE(Over()) << "300 ms after the result";
    Timers.Advance(200);
    Form->KeyDown(scene::TKey::Space);
    EXPECT_FALSE(Over()) << "500 ms after the result, across the wrap";
}

TEST_F(FlightTest, PressOnTheWingIsNoTap) {
    Press(WingPoint());
    EXPECT_FALSE(Running());
    EXPECT_FALSE(Form->FloatAnimationFliegen->Running());
    EXPECT_EQ(Form->LayoutBird->RotationAngle(), 0);
}

TEST_F(FlightTest, NoTapAfterGameOverNorOnTheShownButton) {
    Tap();
    ASSERT_TRUE(StepUntilOver());
    const float angle = Form->LayoutBird->RotationAngle();
    const float target = Form->FloatAnimationFliegen->StopValue();

    Tap();
    const scene::TRectF button = Form->StartButton1->AbsoluteRect();
    const scene::TPointF centre{(button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2};
    Form->MouseDown(TMouseButton::mbLeft, 0, centre.X, centre.Y);
    EXPECT_FALSE(Running());
    EXPECT_EQ(Form->LayoutBird->RotationAngle(), angle);
    EXPECT_EQ(Form->FloatAnimationFliegen->StopValue(), target);

    // Its release is the click that starts the next game, which waits for its first tap.
    Form->MouseUp(TMouseButton::mbLeft, 0, centre.X, centre.Y);
    EXPECT_FALSE(Over());
    EXPECT_FALSE(Running());
    Tap();
    EXPECT_TRUE(Running());
}

}  // namespace
}  // namespace gametest
