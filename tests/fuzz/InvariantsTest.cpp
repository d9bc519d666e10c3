// The watcher that the fuzzers trust: a played game passes every check, and each rule, broken
// by hand, is reported.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "Invariants.h"
#include "anim/AniThread.h"
#include "anim/ScriptedTimerService.h"
#include "game/PlumwickUnit1.h"
#include "game/Resources.h"

namespace hardening {
namespace {

using PlumwickUnit1::TPlumwickForm;

// A tap on the play field, away from the bird.
void Tap(TPlumwickForm& form) {
    form.MouseDown(scene::TMouseButton::mbLeft, 0, 100, 300);
    form.MouseUp(scene::TMouseButton::mbLeft, 0, 100, 300);
}

// Each test gets its own timer service, form and watcher. The form lives only while the scripted
// service is installed, so time moves for it only when a test calls Step.
class InvariantsTest : public ::testing::Test {
protected:
    InvariantsTest() {
        // The service goes in before the form is created, and the destructor undoes the two in
        // reverse order.
        anim::SetTimerService(&Timers);
        Form = PlumwickUnit1::CreatePlumwickForm();
    }
    ~InvariantsTest() override {
        Form.reset();
        anim::SetTimerService(nullptr);
    }

    void Step() { Timers.Step(10); }

    anim::TScriptedTimerService Timers;
    std::unique_ptr<TPlumwickForm> Form;
    TInvariantWatch Watch;
};

TEST_F(InvariantsTest, APlayedGameAndTheNextOneKeepEveryRule) {
    // This check also gives the watcher its first snapshot, against which the rules that compare
    // two moments are measured.
    ASSERT_EQ(Watch.Check(*Form), std::nullopt);
    // Taps now and then: the bird climbs, scores or hits a pipe, falls and ends the game.
    for (int i = 0; i < 3000 && !Form->StartButton1->Visible(); ++i) {
        // The tap at i = 0 starts the game. Once the play field stops taking hits the taps cease,
        // so the bird can fall and the button appear.
        if (i % 40 == 0 && Form->LayoutWorld->HitTest()) Tap(*Form);
        Step();
        ASSERT_EQ(Watch.Check(*Form), std::nullopt) << "step " << i;
    }
    // Tells a finished game from a loop that merely ran out of its 3000 steps.
    ASSERT_TRUE(Form->StartButton1->Visible());
    const scene::TRectF r = Form->StartButton1->AbsoluteRect();
    Form->MouseDown(scene::TMouseButton::mbLeft, 0, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    Form->MouseUp(scene::TMouseButton::mbLeft, 0, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    // The watcher still holds the finished game's snapshot, so this compares the new game with the
    // old one and shows that a restart breaks no rule.
    EXPECT_EQ(Watch.Check(*Form), std::nullopt);
    Tap(*Form);
    EXPECT_EQ(Watch.Check(*Form), std::nullopt);
}

TEST_F(InvariantsTest, EachBrokenRuleIsReported) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Row {
        const char* Rule;
        // Brings the game to the state the rule needs; the watcher sees it as sound.
        std::function<void(TPlumwickForm&)> Before;
        // Runs after a passing check, so whatever the next check reports comes from this change.
        std::function<void(TPlumwickForm&)> Break;
        const char* Reported;
    };
    const auto nothing = [](TPlumwickForm&) {};
    const auto inPlay = [](TPlumwickForm& f) { Tap(f); };
    // The tap matters: the "no state" row clears the same flag on an untapped form, and that is
    // itself a violation.
    const auto crashed = [](TPlumwickForm& f) {
        Tap(f);
        f.LayoutWorld->SetHitTest(false);
    };
    const Row rows[] = {
        {"bird last", nothing, [](TPlumwickForm& f) { f.LayoutHindernis->BringToFront(); },
         "LayoutBird is not the last child"},
        {"column flag", nothing, [](TPlumwickForm& f) { f.LayoutHindernis->SetTag(2); },
         "has Tag 2"},
        {"gap value", nothing, [](TPlumwickForm& f) { f.SetTagFloat(1.5f); }, "last gap value"},
        {"score", nothing, [](TPlumwickForm& f) { f.StartButton1->SetTag(-1); }, "the score is -1"},
        {"best score", nothing, [](TPlumwickForm& f) { f.LayoutWorld->SetTag(-3); },
         "the best score is -3"},
        {"deep NaN", nothing, [](TPlumwickForm& f) { f.Circle2->Position().SetX(kNaN); },
         "Circle2.Position.X"},
        {"infinite angle", nothing, [](TPlumwickForm& f) { f.LayoutBird->SetRotationAngle(kInf); },
         "LayoutBird.RotationAngle"},
        {"infinite transform above", nothing,
         [](TPlumwickForm& f) {
             // Both values are finite, below the float maximum of about 3.4e38, so neither
             // property breaks a rule itself. Only combining them overflows: 3e38 + 3e38 is
             // already infinite.
             f.LayoutBird->Scale().SetX(3e38f);
             f.LayoutBird->Position().SetX(3e38f);
         },
         "AbsoluteRect is not finite"},
        {"button in play", inPlay, [](TPlumwickForm& f) { f.StartButton1->SetVisible(true); },
         "button shows"},
        {"no state", nothing, [](TPlumwickForm& f) { f.LayoutWorld->SetHitTest(false); },
         "none is waiting"},
        {"back in play", crashed, [](TPlumwickForm& f) { f.LayoutWorld->SetHitTest(true); },
         "without a Reset"},
        {"frozen course", crashed, [](TPlumwickForm& f) { f.LayoutHindernis->Position().SetX(1); },
         "column moved out of play"},
        {"frozen gaps", crashed,
         [](TPlumwickForm& f) {
             static_cast<scene::TControl*>(f.LayoutHindernis->Children(0))->SetHeight(7);
         },
         "gap changed out of play"},
        {"frozen score", crashed, [](TPlumwickForm& f) { f.StartButton1->SetTag(9); },
         "score changed out of play"},
        {"score falls",
         [](TPlumwickForm& f) {
             Tap(f);
             // Both 5 and 2 are sound scores on their own; only the snapshot taken at 5 exposes
             // the fall.
             f.StartButton1->SetTag(5);
         },
         [](TPlumwickForm& f) { f.StartButton1->SetTag(2); }, "score fell from 5 to 2"},
        {"best after a game",
         [](TPlumwickForm& f) {
             Tap(f);
             f.StartButton1->SetTag(3);
         },
         [](TPlumwickForm& f) {
             // Together these three steps fake a finished game by hand. The best score stays 0
             // although the score is 3, where the greater of the two is due.
             f.FloatAnimationFlugelShlag->StopAtCurrent();
             f.LayoutWorld->SetHitTest(false);
             f.StartButton1->SetVisible(true);
         },
         "not the greater of 0 and 3"},
        {"best falls", [](TPlumwickForm& f) { f.LayoutWorld->SetTag(4); },
         [](TPlumwickForm& f) { f.LayoutWorld->SetTag(0); }, "best score fell from 4 to 0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Rule);
        // Destroys the old form first; assignment alone would create the new one while the old
        // still lived.
        Form.reset();
        Form = PlumwickUnit1::CreatePlumwickForm();
        // Drops the previous row's snapshot, which would otherwise be compared with an unrelated
        // form.
        Watch = TInvariantWatch();
        row.Before(*Form);
        // Proves the starting state sound and records it as the snapshot that the broken state is
        // compared with.
        ASSERT_EQ(Watch.Check(*Form), std::nullopt);
        row.Break(*Form);
        const auto reported = Watch.Check(*Form);
        // Must stop the test on failure, since the next line dereferences the result.
        ASSERT_TRUE(reported.has_value());
        EXPECT_NE(reported->find(row.Reported), std::string::npos) << *reported;
    }
}

}  // namespace
}  // namespace hardening
