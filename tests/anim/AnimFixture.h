// The fixture of the animation tests: a scripted timer installed for the test's length, a
// scene owner, builders for the small scenes the cases need, and a log of notifications.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/AniThread.h"
#include "anim/ColorAnimation.h"
#include "anim/FloatAnimation.h"
#include "anim/ScriptedTimerService.h"
#include "scene/Control.h"
#include "scene/Form.h"
#include "scene/Shapes.h"
#include "support/SceneBuilder.h"

namespace animtest {

class AnimFixture : public ::testing::Test {
protected:
    AnimFixture() {
        Timers.SetCounter(1000);
        anim::SetTimerService(&Timers);
    }
    // Every test ends with no clock: the next one starts from nothing.
    ~AnimFixture() override { anim::SetTimerService(nullptr); }

    // An object owned by the fixture, appended to `parent` when given.
    template <class T>
    T* Make(scene::TObject* parent, const std::string& name = {}) {
        return support::Add<T>(Owner, parent, name);
    }

    // Notifications go to the log as "name:process" and "name:finish".
    template <class A>
    A* Logged(A* ani, const std::string& name) {
        ani->OnProcess.Fn = [this, name](scene::TObject*) { Log.push_back(name + ":process"); };
        ani->OnFinish.Fn = [this, name](scene::TObject*) { Log.push_back(name + ":finish"); };
        return ani;
    }
    int Count(const std::string& entry) const {
        int n = 0;
        for (const auto& e : Log) n += e == entry;
        return n;
    }

    // One expiry of the clock's timer, `ms` milliseconds after the last.
    bool Step(std::uint32_t ms = 10) { return Timers.Step(ms); }

    // The wing: a pie with a looping, reversing sinusoidal beat on EndAngle.
    anim::TFloatAnimation* WingBeat(float start = -90, float stop = 90) {
        auto* pie = Make<scene::TPie>(&Owner, "FluegelPie1");
        auto* a = Make<anim::TFloatAnimation>(pie, "FloatAnimationFlugelShlag");
        a->SetPropertyName("EndAngle");
        a->SetStartValue(start);
        a->SetStopValue(stop);
        a->SetDuration(0.2f);
        a->SetInterpolation(anim::TInterpolationType::Sinusoidal);
        a->SetAnimationType(anim::TAnimationType::InOut);
        a->SetLoop(true);
        a->SetAutoReverse(true);
        return a;
    }
    scene::TLayout* Bird() {
        if (!Bird_) {
            Bird_ = Make<scene::TLayout>(&Owner, "LayoutBird");
            Bird_->SetSize(50, 25);
            Bird_->Position().SetPoint({295, 227.5f});
        }
        return Bird_;
    }
    // The fly-up: Position.Y of the bird, 0.2 s, from the current height.
    anim::TFloatAnimation* FlyUp(float stop = 100) {
        auto* a = Make<anim::TFloatAnimation>(Bird(), "FloatAnimationFliegen");
        a->SetPropertyName("Position.Y");
        a->SetStopValue(stop);
        a->SetDuration(0.2f);
        a->SetStartFromCurrent(true);
        return a;
    }
    // The fall: RotationAngle of the bird to 100 over 0.5 s after a 0.2 s delay.
    anim::TFloatAnimation* Fall() {
        auto* a = Make<anim::TFloatAnimation>(Bird(), "FloatAnimationSturz");
        a->SetPropertyName("RotationAngle");
        a->SetStopValue(100);
        a->SetDuration(0.5f);
        a->SetDelay(0.2f);
        a->SetStartFromCurrent(true);
        return a;
    }
    // The sky's flash: Fill.Color of a rectangle from black back to its grey.
    anim::TColorAnimation* Flash() {
        Sky = Make<scene::TRectangle>(&Owner, "RectangleHinterGrund");
        auto* a = Make<anim::TColorAnimation>(Sky, "ColorAnimation1");
        a->SetPropertyName("Fill.Color");
        a->SetStartValue(0xFF000000);
        a->SetStopValue(0xFFE0E0E0);
        a->SetDuration(0.2f);
        return a;
    }
    // A plain linear float animation of EndAngle on a pie of its own.
    anim::TFloatAnimation* Linear(const std::string& name, float duration = 0.2f) {
        auto* pie = Make<scene::TPie>(&Owner, name + "Pie");
        auto* a = Make<anim::TFloatAnimation>(pie, name);
        a->SetPropertyName("EndAngle");
        a->SetStartValue(0);
        a->SetStopValue(100);
        a->SetDuration(duration);
        return a;
    }
    static scene::TPie* PieOf(const anim::TAnimation* a) {
        return dynamic_cast<scene::TPie*>(a->Parent());
    }

    anim::TScriptedTimerService Timers;
    // A form, so that what the animations change is marked as in a game.
    scene::TForm Owner;
    scene::TRectangle* Sky = nullptr;
    std::vector<std::string> Log;

private:
    scene::TLayout* Bird_ = nullptr;
};

}  // namespace animtest
