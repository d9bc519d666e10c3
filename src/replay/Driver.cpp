#include "replay/Driver.h"

#include <string>
#include <utility>

namespace replay {

namespace {

scene::TShiftState ButtonState(scene::TMouseButton button) {
    switch (button) {
        case scene::TMouseButton::mbLeft: return scene::TShift::ssLeft;
        case scene::TMouseButton::mbRight: return scene::TShift::ssRight;
        case scene::TMouseButton::mbMiddle: return scene::TShift::ssMiddle;
        // The shift state has no bits for the side buttons.
        case scene::TMouseButton::mbX1:
        case scene::TMouseButton::mbX2: return 0;
    }
    return 0;
}

// The state as an expect line would give it.
std::string Describe(const TExpectLine& state) { return FormatLine(state).substr(7); }

}  // namespace

TFormDriver::TFormDriver(anim::TScriptedTimerService& timers, scene::TGameProbe probe)
    : Timers_(timers), Probe_(std::move(probe)) {}

bool TFormDriver::Run(scene::TForm& form, const TCommand& command) {
    if (std::holds_alternative<TNothing>(command)) return true;
    if (std::holds_alternative<TRecordingLine>(command) && Started_)
        throw EScriptError("recording: only the first command may say that the script is a "
                           "recording");
    Started_ = true;
    LastWasCheck_ = std::holds_alternative<TExpectLine>(command);
    if (Paused_ && (std::holds_alternative<TStepLine>(command) ||
                    std::holds_alternative<TAdvanceLine>(command) ||
                    std::holds_alternative<TButtonLine>(command) ||
                    std::holds_alternative<TClickLine>(command) ||
                    std::holds_alternative<TKeyLine>(command))) {
        const std::string line = FormatLine(command);
        throw EScriptError(line.substr(0, line.find(' ')) +
                           ": the game is paused; a pause line resumes it");
    }
    if (std::holds_alternative<TRecordingLine>(command)) {
        Recording_ = true;
    } else if (const auto* size = std::get_if<TSizeLine>(&command)) {
        Resize(form, size->Width, size->Height);
    } else if (const auto* step = std::get_if<TStepLine>(&command)) {
        Step(form, step->Ms, step->Count);
    } else if (const auto* advance = std::get_if<TAdvanceLine>(&command)) {
        Advance(advance->Ms);
    } else if (const auto* button = std::get_if<TButtonLine>(&command)) {
        if (button->Down)
            Press(form, button->X, button->Y, button->Button, button->Double);
        else
            Release(form, button->X, button->Y, button->Button);
    } else if (const auto* click = std::get_if<TClickLine>(&command)) {
        Press(form, click->X, click->Y);
        Release(form, click->X, click->Y);
    } else if (const auto* key = std::get_if<TKeyLine>(&command)) {
        form.KeyDown(key->Key);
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
    const scene::TGameState state = Probe_(form);
    TExpectLine actual{state.Score, state.Best, Steps_};
    if (expected.Trail) actual.Trail = FoldTrail(Trail_, SceneFingerprint(form));
    if (actual.Score != expected.Score || actual.Best != expected.Best ||
        actual.Steps != expected.Steps || actual.Trail != expected.Trail)
        throw EScriptError("expect: the game is at " + Describe(actual) + ", not " +
                               Describe(expected),
                           true);
}

void TFormDriver::Resize(scene::TForm& form, std::int32_t width, std::int32_t height) {
    form.SetClientSize(width, height);
}

void TFormDriver::Step(scene::TForm& form, std::uint32_t ms, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!Timers_.Step(ms)) continue;
        ++Steps_;
        if (Recording_) Trail_ = FoldTrail(Trail_, SceneFingerprint(form));
    }
}

void TFormDriver::Advance(std::uint32_t ms) { Timers_.Advance(ms); }

void TFormDriver::Press(scene::TForm& form, float x, float y, scene::TMouseButton button,
                        bool isDouble) {
    form.MouseMove(0, x, y);
    form.MouseDown(button, ButtonState(button) | (isDouble ? scene::TShift::ssDouble : 0), x, y);
}

void TFormDriver::Release(scene::TForm& form, float x, float y, scene::TMouseButton button) {
    form.MouseMove(ButtonState(button), x, y);
    form.MouseUp(button, 0, x, y);
}

}  // namespace replay
