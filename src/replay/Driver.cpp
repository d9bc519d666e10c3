/*
 * Runs parsed script commands against a form whose clock is scripted. Run refuses a command that
 * comes out of place, then hands it to the method for its kind; a command it does not handle goes
 * back to the caller as false. Resize, Input, Press and Release act on the form, Step and Advance
 * on the timer service. Step also raises the step count and feeds the trail, and Check compares
 * both, with the probed scores, against an expect line.
 */
#include "replay/Driver.h"

#include <string>
#include <utility>

namespace replay {

namespace {

// The state as an expect line would give it.
std::string Describe(const TExpectLine& state) { return FormatLine(state).substr(7); }

}  // namespace

TFormDriver::TFormDriver(anim::TScriptedTimerService& timers, binding::TGameProbe probe)
    : Timers_(timers), Probe_(std::move(probe)) {}

bool TFormDriver::Run(scene::TForm& form, const TCommand& command) {
    // Returning before any state changes lets such a line precede the recording line, and leaves
    // LastWasCheck_ true after a closing check.
    if (std::holds_alternative<TNothing>(command)) return true;
    if (std::holds_alternative<TRecordingLine>(command) && Started_)
        throw EScriptError("recording: only the first command may say that the script is a "
                           "recording");
    // Set ahead of the dispatch, so a command that is returned to the caller as false also counts
    // as the first one.
    Started_ = true;
    LastWasCheck_ = std::holds_alternative<TExpectLine>(command);
    if (Paused_ && (std::holds_alternative<TStepLine>(command) ||
                    std::holds_alternative<TAdvanceLine>(command) ||
                    std::holds_alternative<scene::TInput>(command) ||
                    std::holds_alternative<TClickLine>(command))) {
        const std::string line = FormatLine(command);
        // Keeps the command's word alone: "step 16" gives "step". With no space, find returns npos
        // and the whole line stays.
        throw EScriptError(line.substr(0, line.find(' ')) +
                           ": the game is paused; a pause line resumes it");
    }
    if (const auto* recording = std::get_if<TRecordingLine>(&command)) {
        Recording_ = true;
        Trail_.emplace(recording->Version);
    } else if (const auto* size = std::get_if<TSizeLine>(&command)) {
        Resize(form, size->Width, size->Height);
    } else if (const auto* step = std::get_if<TStepLine>(&command)) {
        Step(form, step->Ms, step->Count);
    } else if (const auto* advance = std::get_if<TAdvanceLine>(&command)) {
        Advance(advance->Ms);
    } else if (const auto* input = std::get_if<scene::TInput>(&command)) {
        Input(form, *input);
    } else if (const auto* click = std::get_if<TClickLine>(&command)) {
        Press(form, click->X, click->Y);
        Release(form, click->X, click->Y);
    } else if (std::holds_alternative<TPauseLine>(command)) {
        Paused_ = !Paused_;
    } else if (const auto* expect = std::get_if<TExpectLine>(&command)) {
        Check(form, *expect);
    } else {
        return false;
    }
    return true;
}

void TFormDriver::Check(const scene::TForm& form, const TExpectLine& expected) const {
    if (expected.Trail && !Recording_)
        throw EScriptError("expect: only a recording has a trail to check");
    if (!Probe_) throw EScriptError("expect: this game has no score to check");
    const binding::TGameState state = Probe_(form);
    TExpectLine actual{state.Score, state.Best, Steps_};
    // Filled in only on request: an expect line without a trail then compares empty with empty and
    // is judged on its other three values.
    if (expected.Trail) actual.Trail = TrailAt(form);
    if (actual.Score != expected.Score || actual.Best != expected.Best ||
        actual.Steps != expected.Steps || actual.Trail != expected.Trail)
        throw EScriptError(
            "expect: the game is at " + Describe(actual) + ", not " + Describe(expected), true);
}

std::optional<std::uint64_t> TFormDriver::TrailAt(const scene::TForm& form) const {
    if (!Trail_) return std::nullopt;
    return Trail_->AtCheck(form);
}

void TFormDriver::Resize(scene::TForm& form, std::int32_t width, std::int32_t height) {
    form.SetClientSize(width, height);
}

void TFormDriver::Step(scene::TForm& form, std::uint32_t ms, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        // A pass in which no timer expires adds nothing: with a count of 3 and two expiries,
        // Steps_ rises by 2.
        if (!Timers_.Step(ms)) continue;
        ++Steps_;
        // Steps_ has already risen, so the count stays right while folding is off and the trail
        // stands still.
        if (Trail_ && Folding_) Trail_->Stepped(form);
    }
}

void TFormDriver::Advance(std::uint32_t ms) { Timers_.Advance(ms); }

void TFormDriver::Input(scene::TForm& form, const scene::TInput& input) {
    using TKind = scene::TInput::TKind;
    if (input.Kind == TKind::Press || input.Kind == TKind::Release) {
        // The pointer comes to the point first, with the buttons held as they are before.
        scene::TInput move;
        move.Point = input.Point;
        move.Shift = input.Kind == TKind::Release ? scene::ButtonShift(input.Button) : 0;
        form.Deliver(move);
    }
    form.Deliver(input);
}

void TFormDriver::Press(scene::TForm& form, float x, float y, scene::TMouseButton button) {
    // The press carries its own button in the shift state, while Release leaves that field at its
    // default.
    Input(form, {scene::TInput::TKind::Press, {x, y}, button, scene::ButtonShift(button)});
}

void TFormDriver::Release(scene::TForm& form, float x, float y, scene::TMouseButton button) {
    Input(form, {scene::TInput::TKind::Release, {x, y}, button});
}

}  // namespace replay
