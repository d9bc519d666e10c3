#include "app/modes/ReplayMode.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>
#include <utility>

namespace app {

namespace {

// A replay that falls behind its recording by more than this catches up no further: it goes on
// at the recorded pace from where it is rather than in a burst of steps.
constexpr std::uint64_t kReplayMaxLagMs = 250;
// Lines, or steps of a line that repeats its step, run in one turn of the loop at most, so that
// frames are drawn, and a close or an end signal is seen, while a replay catches up.
constexpr int kReplayLinesPerTurn = 256;

// The counter's milliseconds one run of a line moves on: a step line runs a step at a time.
std::uint64_t RunMs(const replay::TCommand& command) {
    if (const auto* step = std::get_if<replay::TStepLine>(&command)) return step->Ms;
    if (const auto* advance = std::get_if<replay::TAdvanceLine>(&command)) return advance->Ms;
    return 0;
}

}  // namespace

TReplayMode::TReplayMode(std::unique_ptr<std::istream> in, std::string name)
    : In_(std::move(in)),
      Name_(std::move(name)),
      Reader_(std::make_unique<replay::TScriptReader>(*In_, true)) {}

void TReplayMode::Start(const TModeContext& context) {
    Context_.emplace(context);
    Driver_ = std::make_unique<replay::TFormDriver>(Timers_, context.Game.State);
    Origin_ = context.NowMs();
    if (context.Window) context.Window->FollowForm();
    PlayDue();
}

void TReplayMode::Tick() { PlayDue(); }

int TReplayMode::WaitMs() const {
    // A line not read yet is read on the next turn.
    if (!Line_) return ReadOut_ ? -1 : 0;
    const std::uint64_t due = Origin_ + CounterMs_ + RunMs(Line_->Command);
    const std::uint64_t now = Context_->NowMs();
    return due > now ? static_cast<int>(std::min<std::uint64_t>(
                           due - now, std::numeric_limits<int>::max()))
                     : 0;
}

// The recording ends at a line that cannot be read or run.
void TReplayMode::Stop(long line, const std::string& message) {
    std::fprintf(stderr, "plumwick: %s: line %ld: %s\n", Name_.c_str(), line, message.c_str());
    Failed_ = true;
    Line_.reset();
    CloseInput();
}

// Nothing more is read: the file, or the pipe, is let go at once.
void TReplayMode::CloseInput() {
    ReadOut_ = true;
    Reader_.reset();
    In_.reset();
}

bool TReplayMode::NextLine() {
    if (Line_) return true;
    if (ReadOut_) return false;
    auto next = Reader_->Next();
    if (const auto* error = std::get_if<replay::TLineError>(&next)) {
        Stop(error->Line, error->Message);
        return false;
    }
    if (!std::holds_alternative<replay::TScriptLine>(next)) {
        CloseInput();
        return false;
    }
    Line_ = std::move(std::get<replay::TScriptLine>(next));
    StepsDone_ = 0;
    return true;
}

void TReplayMode::PlayDue() {
    for (int run = 0; run < kReplayLinesPerTurn && NextLine(); ++run) {
        const replay::TScriptLine& line = *Line_;
        const std::uint64_t ms = RunMs(line.Command);
        const std::uint64_t due = Origin_ + CounterMs_ + ms;
        const std::uint64_t now = Context_->NowMs();
        if (due > now) return;
        if (now - due > kReplayMaxLagMs) Origin_ += now - due - kReplayMaxLagMs;
        const auto* step = std::get_if<replay::TStepLine>(&line.Command);
        try {
            if (step)
                Driver_->Step(Context_->Form, step->Ms);
            else
                Driver_->Run(Context_->Form, line.Command);
        } catch (const std::exception& e) {
            Stop(line.Number, e.what());
            return;
        }
        CounterMs_ += ms;
        // A step line that repeats its step runs a step at a time, each at its own time.
        if (step && ++StepsDone_ < step->Count) continue;
        if (Context_->Window && std::holds_alternative<replay::TSizeLine>(line.Command))
            Context_->Window->FollowForm();
        Line_.reset();
    }
}

}  // namespace app
