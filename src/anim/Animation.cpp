#include "anim/Animation.h"

#include "anim/AniThread.h"
#include "scene/Control.h"

namespace anim {

namespace {

// Run-time state: published so that it can be read by name, never set or copied by Clone.
scene::TPropInfo RunTime(scene::TPropInfo p) {
    p.Set = nullptr;
    p.Copied = false;
    return p;
}

}  // namespace

const scene::TTypeInfo& TAnimation::StaticTypeInfo() {
    namespace props = scene::props;
    using T = TAnimation;
    static const scene::TTypeInfo info(
        "TAnimation", &scene::TObject::StaticTypeInfo(),
        {
            props::Enum<T, TAnimationType>("AnimationType", AnimationTypeNames(), &T::AnimationType,
                                           &T::SetAnimationType),
            props::Boolean<T>("AutoReverse", &T::AutoReverse, &T::SetAutoReverse),
            props::Boolean<T>("Enabled", &T::Enabled, &T::SetEnabled),
            props::Float<T>("Delay", &T::Delay, &T::SetDelay),
            props::Float<T>("Duration", &T::Duration, &T::SetDuration),
            props::Enum<T, TInterpolationType>("Interpolation", InterpolationTypeNames(),
                                               &T::Interpolation, &T::SetInterpolation),
            props::Boolean<T>("Inverse", &T::Inverse, &T::SetInverse),
            props::Boolean<T>("Loop", &T::Loop, &T::SetLoop),
            props::Event("OnProcess", &T::OnProcess),
            props::Event("OnFinish", &T::OnFinish),
            RunTime(props::Boolean<T>("Running", &T::Running, nullptr)),
            RunTime(props::Float<T>("CurrentTime", &T::CurrentTime, nullptr)),
        });
    return info;
}

TAnimation::TAnimation() = default;

TAnimation::~TAnimation() {
    if (TAniThread* clock = CurrentAniThread()) clock->RemoveAnimation(this);
}

void TAnimation::Loaded() {
    scene::TObject::Loaded();
    if (Enabled_) Start();
}

bool TAnimation::ParentHidden() const {
    const auto* control = dynamic_cast<const scene::TControl*>(Parent());
    return control && !control->Visible();
}

float TAnimation::NormalizedTime() const {
    if (DelayTime_ > 0) return 0;
    return NormalizedProgress(Interpolation_, AnimationType_, CurrentTime_, Duration_);
}

void TAnimation::DoProcess() {
    if (OnProcess) OnProcess.Fn(this);
}

void TAnimation::DoFinish() {
    if (OnFinish) OnFinish.Fn(this);
}

void TAnimation::Start() {
    if (!Loop_) ReverseCount_ = 0;
    if (ParentHidden()) return;
    DelayTime_ = Delay_;
    Running_ = true;
    CurrentTime_ = Inverse_ ? Duration_ : 0;
    if (Delay_ <= 0) {
        FirstFrame();
        ProcessAnimation();
        DoProcess();
        // An OnProcess handler that stopped the animation has ended this run: it must not be
        // registered, or it would hold the clock's timer while never being stepped.
        if (!Running_) return;
    }
    TAniThread& clock = AniThread();
    clock.AddAnimation(this);
    if (!clock.Enabled())
        Stop();
    else
        Enabled_ = true;
}

void TAnimation::Stop() {
    if (!Running_) return;
    if (TAniThread* clock = CurrentAniThread()) clock->RemoveAnimation(this);
    // The countdown is cleared so that a Stop during the delay (and a Start whose timer could
    // not be made) also jumps to the end value: progress reads as 0 while a countdown runs.
    DelayTime_ = 0;
    CurrentTime_ = Inverse_ ? 0 : Duration_;
    ProcessAnimation();
    DoProcess();
    Running_ = false;
    DoFinish();
}

void TAnimation::StopAtCurrent() {
    if (!Running_) return;
    if (TAniThread* clock = CurrentAniThread()) clock->RemoveAnimation(this);
    CurrentTime_ = Inverse_ ? 0 : Duration_;
    Running_ = false;
    Enabled_ = false;
    DoFinish();
}

void TAnimation::ProcessTick(float /*time*/, float deltaTime) {
    if (ParentHidden()) {
        Stop();
        return;
    }
    if (!Running_) return;

    if (Delay_ > 0 && DelayTime_ != 0) {
        DelayTime_ -= deltaTime;
        if (DelayTime_ > 0) return;
        // The delay has run out: the pass begins at its start, and the rest of this step's
        // time is dropped.
        DelayTime_ = 0;
        CurrentTime_ = Inverse_ ? Duration_ : 0;
        FirstFrame();
        ProcessAnimation();
        DoProcess();
        return;
    }

    if (Inverse_)
        CurrentTime_ -= deltaTime;
    else
        CurrentTime_ += deltaTime;

    // At a turn the overshoot is dropped: the pass restarts exactly at its end.
    if (CurrentTime_ >= Duration_) {
        CurrentTime_ = Duration_;
        if (Loop_) {
            if (AutoReverse_)
                Inverse_ = true;
            else
                CurrentTime_ = 0;
        } else if (AutoReverse_ && ReverseCount_ == 0) {
            ReverseCount_ = 1;
            Inverse_ = true;
        } else {
            Running_ = false;
        }
    } else if (CurrentTime_ <= 0) {
        CurrentTime_ = 0;
        if (Loop_) {
            if (AutoReverse_)
                Inverse_ = false;
            else
                CurrentTime_ = Duration_;
        } else if (AutoReverse_ && ReverseCount_ == 0) {
            ReverseCount_ = 1;
            Inverse_ = false;
        } else {
            Running_ = false;
        }
    }

    const bool ended = !Running_;
    ProcessAnimation();
    DoProcess();
    // An OnProcess handler may have started the animation again (then it runs on) or, in a
    // step that did not end it, stopped it (then the stop has already fired OnFinish once).
    if (ended && !Running_) {
        if (TAniThread* clock = CurrentAniThread()) clock->RemoveAnimation(this);
        DoFinish();
    }
}

}  // namespace anim
