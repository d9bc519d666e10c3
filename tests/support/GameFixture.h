// The fixture of the game tests: the form created from its stored layout with a scripted
// clock, taps through the form's real hit testing, and clock steps of exactly 10 ms.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "anim/AniThread.h"
#include "anim/ScriptedTimerService.h"
#include "game/PlumwickUnit1.h"
#include "game/Resources.h"

namespace gametest {

using PlumwickUnit1::TPlumwickForm;

// A point of the play field that no control but LayoutWorld covers after Reset.
inline constexpr scene::TPointF FieldPoint{100, 300};

class GameFixture : public ::testing::Test {
protected:
    GameFixture() {
        Timers.SetCounter(1000);
        anim::SetTimerService(&Timers);
        Form = PlumwickUnit1::CreatePlumwickForm();
    }
    // Every test ends with no form and no clock: the next one starts from nothing.
    ~GameFixture() override {
        Form.reset();
        anim::SetTimerService(nullptr);
    }

    // A new form in place of the old, for cases that each need a game of their own.
    void Recreate() {
        Form.reset();
        Form = PlumwickUnit1::CreatePlumwickForm();
    }

    // The first tap of a game, then the bird held still: the fly-up is stopped (its finish
    // handler starts the fall) and the fall is stopped in its delay, so that only the frame
    // tick moves the bird, by its angle.
    void StartHeldGame() {
        Tap();
        Form->FloatAnimationFliegen->StopAtCurrent();
        Form->FloatAnimationSturz->StopAtCurrent();
    }
    void PlaceBird(float y, float angle) {
        Form->LayoutBird->Position().SetY(y);
        Form->LayoutBird->SetRotationAngle(angle);
    }

    // A press and release at a client point, as the window delivers them.
    void Press(scene::TPointF p, scene::TMouseButton button = scene::TMouseButton::mbLeft,
               scene::TShiftState shift = 0) {
        Form->MouseDown(button, shift, p.X, p.Y);
        Form->MouseUp(button, shift, p.X, p.Y);
    }
    // A tap on the play field.
    void Tap(scene::TMouseButton button = scene::TMouseButton::mbLeft) {
        Press(FieldPoint, button);
    }
    // A client point on the wing's painted wedge while the wing is at rest (raised quarter).
    scene::TPointF WingPoint() const {
        const double a = std::acos(-1.0) / 4;
        return Form->FluegelPie1->LocalToAbsolute({static_cast<float>(72.5 + 40 * std::cos(a)),
                                                   static_cast<float>(72.5 + 40 * std::sin(a))});
    }
    // A click in the middle of the start button.
    void ClickStartButton() {
        const scene::TRectF r = Form->StartButton1->AbsoluteRect();
        Press({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    }

    // `count` expiries of the clock, 10 ms apart.
    void Step(int count = 1) {
        for (int i = 0; i < count; ++i) {
            Timers.Advance(10);
            Timers.Fire();
        }
    }

    // The columns in child order: the template, then the clones in the order they were made.
    std::vector<scene::TLayout*> Columns() const {
        std::vector<scene::TLayout*> out;
        for (std::size_t i = 0; i < Form->LayoutWorld->ChildrenCount(); ++i)
            if (scene::TLayout* c = Form->Column(Form->LayoutWorld->Children(i))) out.push_back(c);
        return out;
    }
    static scene::TControl& Pipe(scene::TLayout& column, std::size_t i) {
        return static_cast<scene::TControl&>(*column.Children(i));
    }
    // Pipes of no height: the column can be scored but never hit.
    static void ClearPipes(scene::TLayout& column) {
        Pipe(column, 0).SetHeight(0);
        Pipe(column, 1).SetHeight(0);
    }

    bool Running() const { return Form->FloatAnimationFlugelShlag->Running(); }
    bool Over() const { return Form->StartButton1->Visible(); }
    // Steps until the game is over; false when it is not over after `limit` steps.
    bool StepUntilOver(int limit = 1000) {
        for (int i = 0; i < limit && !Over(); ++i) Step();
        return Over();
    }
    std::int32_t Score() const { return Form->StartButton1->Tag(); }
    float BirdY() const { return Form->LayoutBird->Position().Y(); }

    anim::TScriptedTimerService Timers;
    std::unique_ptr<TPlumwickForm> Form;
};

}  // namespace gametest
