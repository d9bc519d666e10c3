// The animation clock: one per process, a periodic timer of the installed timer service that
// steps every registered animation by measured time. It starts no thread: its steps run on the
// user-interface thread between input events, and handlers called inside a step may start and
// stop animations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "anim/TimerService.h"

namespace anim {

class TAnimation;

class TAniThread {
public:
    // Uses `service` (may be nullptr: then no timer can be made) for its timer and time.
    explicit TAniThread(IFMXTimerService* service);
    // Destroys the timer. Animations still registered stop being stepped (Running becomes
    // false) without any write or notification.
    ~TAniThread();
    TAniThread(const TAniThread&) = delete;
    TAniThread& operator=(const TAniThread&) = delete;

    // Appends `ani` unless it is registered already (then it keeps its place). When
    // the timer was off, the last time is first set to now, so the next step measures from
    // this registration.
    void AddAnimation(TAnimation* ani);
    // Nothing when `ani` is not registered. Safe inside a step: the visit goes on with the
    // animation registered before the one it was at, and visits nothing twice.
    void RemoveAnimation(TAnimation* ani);

    // One step; each expiry of the timer performs one. Visits every running animation, last
    // registered first. An animation registered during the step waits for the next one.
    void Step();

    // Whether the periodic timer is on: exactly while something is registered, unless the
    // service could not make one.
    bool Enabled() const { return Timer_ != 0; }
    // The timer's period in whole milliseconds: 10 at 60 frames per second.
    std::uint32_t Interval() const { return Interval_; }
    // The frame-rate setting; the period follows it after the next step.
    int FrameRate() const { return FrameRate_; }
    void SetFrameRate(int fps) { FrameRate_ = fps; }
    // The period for a frame rate.
    static std::uint32_t IntervalFor(int fps);

    // The registration list, first registered first.
    const std::vector<TAnimation*>& Animations() const { return List_; }
    // The time of the last step or wake-up, and the last step's delta, in seconds.
    double Time() const { return Time_; }
    double DeltaTime() const { return DeltaTime_; }

private:
    double Now() const;
    // Turns the timer on or off to match the registration list.
    void UpdateEnabled();
    void CreateTimer();
    void DestroyTimer();

    IFMXTimerService* Service_;
    std::vector<TAnimation*> List_;
    TTimerHandle Timer_ = 0;
    int FrameRate_ = 60;
    std::uint32_t Interval_;
    double Time_ = 0;
    double DeltaTime_ = 0;
    // During a step, the index of the animation being visited; -1 outside a step.
    std::ptrdiff_t Visit_ = -1;
};

// The process's clock, created with the installed timer service at the first call:
// every Start calls it. It lives until ShutdownAniThread; the exit handlers leave it alone.
TAniThread& AniThread();
// The clock if one exists, nullptr otherwise.
TAniThread* CurrentAniThread();
// Destroys the process's clock, for tests and the headless driver, so that the next Start
// makes a new one. Must not be called from inside a step.
void ShutdownAniThread();

// A timer service and a clock of their own beside the process's, made the process's for a
// while and then put back: a second form played beside the first, on a time of its own, has
// its animations registered and stepped here and never with the first form's. Entered, every
// Start registers with this clock and TimerService() is this service; left, both are the
// earlier ones again, untouched. Contexts nest; each is left before the one entered before it.
class TClockContext {
public:
    explicit TClockContext(IFMXTimerService* service) : Service_(service) {}
    // Destroys its clock, entering for that; must not be entered then.
    ~TClockContext();
    TClockContext(const TClockContext&) = delete;
    TClockContext& operator=(const TClockContext&) = delete;

    void Enter();
    void Leave();
    bool Entered() const { return Entered_; }

private:
    IFMXTimerService* Service_;
    TAniThread* Clock_ = nullptr;
    IFMXTimerService* OuterService_ = nullptr;
    TAniThread* OuterClock_ = nullptr;
    bool Entered_ = false;
};

// Enters a context for a scope.
class TClockScope {
public:
    explicit TClockScope(TClockContext& context) : Context_(context) { Context_.Enter(); }
    ~TClockScope() { Context_.Leave(); }
    TClockScope(const TClockScope&) = delete;
    TClockScope& operator=(const TClockScope&) = delete;

private:
    TClockContext& Context_;
};

}  // namespace anim
