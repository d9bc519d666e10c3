#include "replay/Recorder.h"

#include <algorithm>
#include <utility>

namespace replay {

namespace {

// Lines of one game held before they are written out with a check in between: about an hour
// of play, so that memory stays small however long a game lasts.
constexpr std::size_t kMaxPending = 4 * 1024 * 1024;

}  // namespace

TRecorder::TRecorder(TWrite write, binding::TGameProbe probe)
    : Write_(std::move(write)), Probe_(std::move(probe)) {}

void TRecorder::Line(const TCommand& command) {
    Pending_ += FormatLine(command);
    Pending_ += '\n';
    Unchecked_ = true;
}

// The replay's counter is 32 bits wide and wraps, so a time of any length moves it as the
// length's last 32 bits do: one line at most, however far the clock jumps.
void TRecorder::Catch(std::uint64_t counterMs) {
    if (counterMs <= CounterMs_) return;
    if (const auto ms = static_cast<std::uint32_t>(counterMs - CounterMs_)) Line(TAdvanceLine{ms});
    CounterMs_ = counterMs;
}

void TRecorder::Start(const scene::TForm& form, std::uint64_t counterMs) {
    Recording_ = true;
    Line(TRecordingLine{});
    Catch(counterMs);
    SyncSize(form, counterMs);
    Over_ = Probe_(form).Over;
    // Checked from the start: a file cut off before the first game ends still replays.
    WriteOut(form, "the start");
}

void TRecorder::Input(const scene::TForm& form, const scene::TInput& input,
                      std::uint64_t counterMs) {
    if (!Recording_ || input.Kind == scene::TInput::TKind::Move) return;
    SyncSize(form, counterMs);
    Catch(counterMs);
    Line(input);
}

void TRecorder::Pause(const scene::TForm& form, std::uint64_t counterMs) {
    if (!Recording_) return;
    SyncSize(form, counterMs);
    // The time has to be written before the pause line, because the driver refuses an advance
    // while paused.
    Catch(counterMs);
    Line(TPauseLine{});
}

void TRecorder::Step(const scene::TForm& form, std::uint64_t counterMs) {
    if (!Recording_) return;
    SyncSize(form, counterMs);
    // A counter that went back is no time passing; one that jumped on, its last 32 bits.
    counterMs = std::max(counterMs, CounterMs_);
    Line(TStepLine{static_cast<std::uint32_t>(counterMs - CounterMs_)});
    CounterMs_ = counterMs;
    ++Steps_;
    Trail_.Stepped(form);
    // However many steps one turn of the loop runs, they are written out as they gather.
    if (Pending_.size() > kMaxPending) WriteOut(form, "in play");
}

void TRecorder::SyncSize(const scene::TForm& form, std::uint64_t counterMs) {
    if (form.ClientWidth() == Width_ && form.ClientHeight() == Height_) return;
    Catch(counterMs);
    Width_ = form.ClientWidth();
    Height_ = form.ClientHeight();
    Line(TSizeLine{Width_, Height_});
}

void TRecorder::Sync(const scene::TForm& form, std::uint64_t counterMs) {
    if (!Recording_) return;
    SyncSize(form, counterMs);
    const bool over = Probe_(form).Over;
    // Written when the result first shows; without Over_, every Sync until the next game would
    // write another check.
    if (over && !Over_)
        WriteOut(form, "game over");
    else if (Pending_.size() > kMaxPending)
        WriteOut(form, "in play");
    Over_ = over;
}

void TRecorder::Finish(const scene::TForm& form, std::uint64_t counterMs) {
    if (!Recording_) return;
    SyncSize(form, counterMs);
    if (Unchecked_) WriteOut(form, "the end");
    Recording_ = false;
}

void TRecorder::WriteOut(const scene::TForm& form, std::string_view why) {
    const binding::TGameState state = Probe_(form);
    Pending_ += "# ";
    Pending_ += why;
    Pending_ += '\n';
    Line(TExpectLine{state.Score, state.Best, Steps_, Trail_.AtCheck(form)});
    Unchecked_ = false;
    if (auto error = Write_(std::exchange(Pending_, {}))) {
        Recording_ = false;
        Failure_ = std::move(error);
    }
}

}  // namespace replay
