// One step of the animation clock with the game's four animations running: the wing-beat (a
// looping sinusoidal float on a pie's EndAngle, with an OnProcess handler), a float on a
// layout's Position.Y, a float on its RotationAngle and a colour on a rectangle's Fill.Color.
// All four loop so that every step does the same work.
#include <benchmark/benchmark.h>

#include <memory>

#include "anim/AniThread.h"
#include "anim/ColorAnimation.h"
#include "anim/FloatAnimation.h"
#include "anim/ScriptedTimerService.h"
#include "scene/Control.h"
#include "scene/Shapes.h"

namespace {

template <class T>
T* Make(scene::TObject& owner, scene::TObject* parent) {
    T* o = owner.Own(std::make_unique<T>());
    if (parent) parent->AddObject(o);
    return o;
}

void BM_ClockStepFourAnimations(benchmark::State& state) {
    anim::TScriptedTimerService timers;
    timers.SetCounter(1000);
    anim::SetTimerService(&timers);
    {
        scene::TLayout world;
        world.SetSize(640, 480);
        auto* sky = Make<scene::TRectangle>(world, &world);
        sky->SetSize(640, 480);
        auto* bird = Make<scene::TLayout>(world, &world);
        bird->SetSize(50, 25);
        auto* pie = Make<scene::TPie>(world, bird);

        std::int64_t ticks = 0;
        auto* wing = Make<anim::TFloatAnimation>(world, pie);
        wing->SetPropertyName("EndAngle");
        wing->SetStartValue(90);
        wing->SetStopValue(-90);
        wing->SetInterpolation(anim::TInterpolationType::Sinusoidal);
        wing->SetAnimationType(anim::TAnimationType::InOut);
        wing->SetLoop(true);
        wing->SetAutoReverse(true);
        wing->OnProcess.Fn = [&ticks](scene::TObject*) { ++ticks; };

        auto* fly = Make<anim::TFloatAnimation>(world, bird);
        fly->SetPropertyName("Position.Y");
        fly->SetStartValue(240);
        fly->SetStopValue(165);
        fly->SetLoop(true);

        auto* fall = Make<anim::TFloatAnimation>(world, bird);
        fall->SetPropertyName("RotationAngle");
        fall->SetStartValue(-10);
        fall->SetStopValue(100);
        fall->SetDuration(0.5f);
        fall->SetLoop(true);

        auto* flash = Make<anim::TColorAnimation>(world, sky);
        flash->SetPropertyName("Fill.Color");
        flash->SetStartValue(0xFF000000);
        flash->SetStopValue(0xFFE0E0E0);
        flash->SetLoop(true);

        // In the game's order: the wing-beat first, so that it is processed last.
        for (anim::TAnimation* a : std::initializer_list<anim::TAnimation*>{wing, fly, fall, flash})
            a->Start();

        for (auto _ : state) {
            timers.Advance(10);
            if (!timers.Fire()) state.SkipWithError("the clock's timer is off");
        }
        benchmark::DoNotOptimize(ticks);
        state.counters["ticks"] = static_cast<double>(ticks);
    }
    anim::SetTimerService(nullptr);
}
BENCHMARK(BM_ClockStepFourAnimations);

}  // namespace
