// The base of the property animations: timing, direction, looping, the start and stop
// operations and the per-step processing that the clock calls.
// What is animated, and how a value is computed and written, belongs to the subclasses.
#pragma once

#include <cstdint>

#include "anim/Interpolation.h"
#include "scene/Object.h"

namespace anim {

class TAniThread;

class TAnimation : public scene::TObject {
public:
    TAnimation();
    // A running animation leaves the clock.
    ~TAnimation() override;
    static const scene::TTypeInfo& StaticTypeInfo();
    const scene::TTypeInfo& TypeInfo() const override { return StaticTypeInfo(); }

    // (Re)starts the pass; with no Delay the first value is written and
    // OnProcess fires before Start returns.
    virtual void Start();
    // Jumps to the end value of the current direction, fires OnProcess and OnFinish.
    virtual void Stop();
    // Ends the run where it stands; writes nothing, fires OnFinish only.
    virtual void StopAtCurrent();
    // One step of the clock, both arguments in seconds.
    virtual void ProcessTick(float time, float deltaTime);

    // Settings. Plain values: changing one while running takes effect at the next step.
    float Duration() const { return Duration_; }
    void SetDuration(float v) { Duration_ = v; }
    // A Delay <= 0 means none.
    float Delay() const { return Delay_; }
    void SetDelay(float v) { Delay_ = v; }
    TInterpolationType Interpolation() const { return Interpolation_; }
    void SetInterpolation(TInterpolationType v) { Interpolation_ = v; }
    TAnimationType AnimationType() const { return AnimationType_; }
    void SetAnimationType(TAnimationType v) { AnimationType_ = v; }
    bool Loop() const { return Loop_; }
    void SetLoop(bool v) { Loop_ = v; }
    bool AutoReverse() const { return AutoReverse_; }
    void SetAutoReverse(bool v) { AutoReverse_ = v; }
    // The current direction (true: from StopValue back towards StartValue). Stored, and also
    // run-time state: AutoReverse flips it at each turn, and it survives Stop and Start.
    bool Inverse() const { return Inverse_; }
    void SetInverse(bool v) { Inverse_ = v; }
    // Set by Start, cleared by StopAtCurrent. Storing it does not start or stop anything; an
    // animation loaded with Enabled true starts in Loaded().
    bool Enabled() const { return Enabled_; }
    void SetEnabled(bool v) { Enabled_ = v; }

    scene::TEvent<scene::TNotifyEvent> OnProcess;
    scene::TEvent<scene::TNotifyEvent> OnFinish;

    // Run-time state.
    bool Running() const { return Running_; }
    // Position within the current pass, 0 ... Duration after a step.
    float CurrentTime() const { return CurrentTime_; }
    // The delay countdown: Delay at Start, counted down by steps to 0.
    float DelayTime() const { return DelayTime_; }
    // 1 once a non-looping AutoReverse animation has turned.
    int ReverseCount() const { return ReverseCount_; }
    // Normalised progress n for the current state.
    float NormalizedTime() const;

    // Starts the animation when it was loaded with Enabled true.
    void Loaded() override;

protected:
    // The start capture: runs at the first value write after each Start.
    virtual void FirstFrame() {}
    // Writes the value for the current NormalizedTime().
    virtual void ProcessAnimation() = 0;

private:
    friend class TAniThread;
    // The clock is going away: the animation is no longer stepped. Nothing is written or fired.
    void Abandon() { Running_ = false; }

    void DoProcess();
    void DoFinish();
    // Whether the parent is a control whose own Visible is false.
    bool ParentHidden() const;

    float Duration_ = 0.2f;
    float Delay_ = 0;
    TInterpolationType Interpolation_ = TInterpolationType::Linear;
    TAnimationType AnimationType_ = TAnimationType::In;
    bool Loop_ = false;
    bool AutoReverse_ = false;
    bool Inverse_ = false;
    bool Enabled_ = false;

    bool Running_ = false;
    float CurrentTime_ = 0;
    float DelayTime_ = 0;
    int ReverseCount_ = 0;
};

}  // namespace anim
