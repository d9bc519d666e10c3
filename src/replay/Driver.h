// Runs the commands that drive a form with a scripted clock, as the headless driver and the
// window's replay both do: sizes, clock steps, presses and releases, keys, and the checks of
// the game's state that recordings hold.
#pragma once

#include <cstdint>
#include <optional>

#include "anim/ScriptedTimerService.h"
#include "binding/GameBinding.h"
#include "replay/Command.h"
#include "replay/Trail.h"
#include "scene/Form.h"

namespace replay {

class TFormDriver {
public:
    // `probe` reads the state that expect lines check; without one a check fails.
    TFormDriver(anim::TScriptedTimerService& timers, binding::TGameProbe probe);

    // Runs `command` on `form` when it drives or checks the form (recording, size, step,
    // advance, press, release, click, key, pause, expect) and returns true; any other command
    // is the caller's to run. Throws EScriptError for a recording line after another command,
    // for a step, a move of the time or input while paused (the window runs and records none),
    // and, as a mismatch, for a check that the game's state fails.
    bool Run(scene::TForm& form, const TCommand& command);

    void Resize(scene::TForm& form, std::int32_t width, std::int32_t height);
    // `count` times: the counter moves on by `ms`, then the clock's timer expires once (no step
    // runs while the clock has no timer). In a recording each step adds to the trail as its
    // version says (see TTrail).
    void Step(scene::TForm& form, std::uint32_t ms, std::uint32_t count = 1);
    void Advance(std::uint32_t ms);
    // A press, release or key as its line gives it (see TCommand): a press or release moves
    // the pointer to its point first.
    void Input(scene::TForm& form, const scene::TInput& input);
    // A press or release line's input at the client point, and its delivery.
    void Press(scene::TForm& form, float x, float y,
               scene::TMouseButton button = scene::TMouseButton::mbLeft);
    void Release(scene::TForm& form, float x, float y,
                 scene::TMouseButton button = scene::TMouseButton::mbLeft);

    // The expiries delivered so far: the steps the game's clock ran.
    std::uint64_t Steps() const { return Steps_; }
    // Whether the script said it is a recording, and whether its last command was a check.
    bool Recording() const { return Recording_; }
    bool LastWasCheck() const { return LastWasCheck_; }
    // The trail that a check of `form` at this point holds, by the rules of the recording's
    // version (see TTrail); nothing outside a recording.
    std::optional<std::uint64_t> TrailAt(const scene::TForm& form) const;
    // The steps' part of the trail so far (see TTrail), and whether steps fold into it: a
    // replay that plays again up to a step whose trail it kept leaves the folding off and
    // sets the part it kept once there.
    std::uint64_t StepTrail() const { return Trail_ ? Trail_->Folded() : kTrailStart; }
    void SetStepTrail(std::uint64_t trail) {
        if (Trail_) Trail_->SetFolded(trail);
    }
    void SetFolding(bool folding) { Folding_ = folding; }

private:
    void Check(const scene::TForm& form, const TExpectLine& expected) const;

    anim::TScriptedTimerService& Timers_;
    binding::TGameProbe Probe_;
    std::uint64_t Steps_ = 0;
    // The recording's trail, once its first line says which version it is.
    std::optional<TTrail> Trail_;
    bool Started_ = false;
    bool Recording_ = false;
    bool LastWasCheck_ = false;
    bool Folding_ = true;
    // Whether a pause line holds the game.
    bool Paused_ = false;
};

}  // namespace replay
