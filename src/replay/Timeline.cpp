/*
 * Append stores each line with its start time and step count, and RunOne alone plays them, one
 * clock step or one whole line of another kind per call. The ways forward differ in when they stop
 * calling it. Going back is a Restart followed by the same forward play, so what an earlier pass
 * found (kept trails, game starts, played checks) outlives the restart, and guards keep a second
 * pass from recording it twice.
 */
#include "replay/Timeline.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace replay {

TTimeline::TTimeline(anim::TScriptedTimerService& timers, binding::TGameProbe probe, TRemake remake)
    : Timers_(timers), Probe_(std::move(probe)), Remake_(std::move(remake)) {
    Restart(0);
}

TTimeline::~TTimeline() = default;

void TTimeline::Append(TScriptLine line) {
    if (InputEnded_) return;
    // Stored before the line's own share is added: 3 steps of 16 ms read at 100 ms start at 100
    // and leave EndMs_ at 148.
    StartMs_.push_back(EndMs_);
    RunsBefore_.push_back(EndRuns_);
    if (const auto* step = std::get_if<TStepLine>(&line.Command)) {
        EndMs_ += std::uint64_t{step->Ms} * step->Count;
        EndRuns_ += step->Count;
    } else if (const auto* advance = std::get_if<TAdvanceLine>(&line.Command)) {
        EndMs_ += advance->Ms;
    }
    Lines_.push_back(std::move(line));
    CheckPlayed_.push_back(false);
}

void TTimeline::EndInput(std::optional<TLineError> error) {
    if (InputEnded_) return;
    InputEnded_ = true;
    // A line that failed in play comes before the place where the reading ended, so its fault is
    // kept.
    if (error && !Fault_) Fault_ = std::move(error);
}

bool TTimeline::AtEnd() const {
    // Having played all lines read so far is not the end while more may come, unless a failed line
    // has set Stop_.
    return Next_ >= Playable() && (InputEnded_ || Stop_ <= Lines_.size());
}

int TTimeline::Game() const {
    return 1 + static_cast<int>(std::upper_bound(GameStarts_.begin(), GameStarts_.end(), Next_) -
                                GameStarts_.begin());
}

std::uint64_t TTimeline::LineMs(std::size_t line) const {
    const TCommand& command = Lines_[line].Command;
    if (const auto* step = std::get_if<TStepLine>(&command)) return step->Count ? step->Ms : 0;
    if (const auto* advance = std::get_if<TAdvanceLine>(&command)) return advance->Ms;
    return 0;
}

std::optional<std::uint64_t> TTimeline::NextDueMs() const {
    if (Next_ >= Playable()) return std::nullopt;
    return CounterMs_ + LineMs(Next_);
}

void TTimeline::Restart(std::uint64_t foldFrom) {
    // The driver goes before Remake_ frees the form it ran on.
    Driver_.reset();
    Form_ = &Remake_();
    Driver_ = std::make_unique<TFormDriver>(Timers_, Probe_);
    Next_ = 0;
    Done_ = 0;
    CounterMs_ = 0;
    Runs_ = 0;
    Over_ = false;
    // Zero folds from the first step; otherwise RunOne puts the kept trail in when Runs_ gets
    // here.
    FoldFrom_ = foldFrom;
    Driver_->SetFolding(foldFrom == 0);
}

void TTimeline::RunLine(const TScriptLine& line) {
    const bool check = std::holds_alternative<TExpectLine>(line.Command);
    // Up to the kept trail the checks have been played already, and their trail is not there.
    if (check && Runs_ < FoldFrom_) return;
    try {
        Driver_->Run(*Form_, line.Command);
    } catch (const EScriptError& e) {
        // A failed check is noted and the play goes on; other errors pass up to RunOne, which
        // stops there.
        if (!e.Mismatch) throw;
        if (!CheckPlayed_[Next_]) Mismatches_.push_back({line.Number, e.what()});
    }
    if (check && !CheckPlayed_[Next_]) {
        CheckPlayed_[Next_] = true;
        ++Checked_;
    }
}

void TTimeline::RunOne() {
    const TScriptLine& line = Lines_[Next_];
    const auto* step = std::get_if<TStepLine>(&line.Command);
    try {
        if (step && step->Count > 0)
            Driver_->Run(*Form_, TStepLine{step->Ms, 1});
        else
            RunLine(line);
    } catch (const std::exception& e) {
        // The play ends before the line that cannot be run: the scene stays as it was.
        Fault_ = TLineError{line.Number, e.what()};
        Stop_ = Next_;
        return;
    }
    CounterMs_ += LineMs(Next_);
    if (step && step->Count > 0) {
        ++Runs_;
        if (FoldFrom_ > 0 && Runs_ == FoldFrom_) {
            // After step 3000 this is Kept_[2]. That trail already includes the step just run, so
            // folding resumes with the next one.
            Driver_->SetStepTrail(Kept_[Runs_ / kKeepEvery - 1].Trail);
            Driver_->SetFolding(true);
            FoldFrom_ = 0;
        } else if (FoldFrom_ == 0 && Runs_ % kKeepEvery == 0 &&
                   Runs_ / kKeepEvery == Kept_.size() + 1) {
            Kept_.push_back({Driver_->StepTrail(), CounterMs_});
        }
        // Within a step line Next_ stays put, and the probe waits for the line's last step.
        if (++Done_ < step->Count) return;
    }
    Done_ = 0;
    ++Next_;
    // A game starts where its result is dismissed.
    const bool over = Probe_ && Probe_(*Form_).Over;
    // Next_ has moved on, so the start is the line after the one that dismissed the result. Taking
    // only later lines keeps the list ascending for the binary searches.
    if (Over_ && !over && (GameStarts_.empty() || Next_ > GameStarts_.back()))
        GameStarts_.push_back(Next_);
    Over_ = over;
}

bool TTimeline::PlayTo(std::uint64_t ms, std::size_t budget) {
    for (std::size_t runs = 0; Next_ < Playable(); ++runs) {
        // Tested before the budget, so a call whose last allowed run was also the last one due
        // returns true.
        if (CounterMs_ + LineMs(Next_) > ms) return true;
        if (runs == budget) return false;
        RunOne();
    }
    return AtEnd();
}

bool TTimeline::StepOnce() {
    const std::uint64_t runs = Runs_;
    while (Next_ < Playable() && Runs_ == runs) RunOne();
    return Runs_ != runs;
}

std::uint64_t TTimeline::KeptBefore(std::uint64_t ms) const {
    const auto it =
        std::upper_bound(Kept_.begin(), Kept_.end(), ms,
                         [](std::uint64_t t, const TKept& kept) { return t < kept.Ms; });
    // With trails kept at 16000 and 32000 ms, a seek to 20000 gives 1000 runs; before the first
    // kept trail it gives 0.
    return static_cast<std::uint64_t>(it - Kept_.begin()) * kKeepEvery;
}

void TTimeline::SeekTo(std::uint64_t ms) {
    if (ms < CounterMs_) Restart(KeptBefore(ms));
    PlayTo(ms);
}

void TTimeline::ToLine(std::size_t line) {
    // A line partly run is past its start too, and only a restart gets back there.
    if (line < Next_ || (line == Next_ && Done_ > 0)) {
        // Rounded down, so that the trail is in place again before the line: 2500 runs before it
        // give 2, thus 2000 unfolded steps.
        const std::uint64_t kept =
            std::min<std::uint64_t>(RunsBefore_[line] / kKeepEvery, Kept_.size());
        Restart(kept * kKeepEvery);
    }
    while (Next_ < line && Next_ < Playable()) RunOne();
}

void TTimeline::NextGame() {
    const auto known = std::upper_bound(GameStarts_.begin(), GameStarts_.end(), Next_);
    if (known != GameStarts_.end()) {
        ToLine(*known);
        return;
    }
    const std::size_t games = GameStarts_.size();
    while (Next_ < Playable() && GameStarts_.size() == games) RunOne();
}

void TTimeline::PreviousGame() {
    // With starts at 10 and 20 and Next_ at 25, the loop leaves start at 20 and before at 10. In
    // the first game both stay 0, the recording's start.
    std::size_t start = 0, before = 0;
    for (const std::size_t s : GameStarts_)
        if (s < Next_ || (s == Next_ && Done_ > 0)) before = std::exchange(start, s);
    // Just after a game's start the game before is meant: the key pressed again goes on back
    // while the replay plays.
    if (start < StartMs_.size() && CounterMs_ < StartMs_[start] + kRestartMs) start = before;
    ToLine(start);
}

}  // namespace replay
