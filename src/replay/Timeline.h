// A recording held in memory and played from any point of it: the headless driver's game on a
// form and a scripted clock of the caller's, run forward as far as the caller's time says,
// and back by playing it again from its start, where the folding of the trail is left out up
// to the last step whose trail was kept. Nothing here reads a clock.
//
// The time of a recording is its counter: the milliseconds its step and advance lines move on.
// A line of no time (a press, a key, a check) is due at the time its line starts; a step line
// runs a step at a time, each due once its milliseconds have passed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "anim/ScriptedTimerService.h"
#include "binding/GameBinding.h"
#include "replay/Driver.h"
#include "replay/Reader.h"
#include "scene/Form.h"

namespace replay {

class TTimeline {
public:
    // Makes the form anew for a play from the start, as the headless driver starts: the old
    // form freed first, then the animation clock shut down, then a new form made on the timer
    // service. The caller owns the form: a window may show it.
    using TRemake = std::function<scene::TForm&()>;

    // The first form is made at once. `timers` is the service the forms' clock runs on.
    TTimeline(anim::TScriptedTimerService& timers, binding::TGameProbe probe, TRemake remake);
    ~TTimeline();
    TTimeline(const TTimeline&) = delete;
    TTimeline& operator=(const TTimeline&) = delete;

    // The recording's lines as they are read, then the end of the reading, with the error it
    // ended at, if any.
    void Append(TScriptLine line);
    void EndInput(std::optional<TLineError> error = std::nullopt);
    bool InputEnded() const { return InputEnded_; }

    // Runs every line and step due at or before `ms` of the recording's time, `budget` runs at
    // most; returns whether it got there (not when the budget ran out or the lines read so far
    // end first).
    bool PlayTo(std::uint64_t ms, std::size_t budget = std::numeric_limits<std::size_t>::max());
    // One step of the clock: the lines up to the next step, and that step. False at the end.
    bool StepOnce();
    // To the time `ms` of the recording, never past what it holds: forward from here, or back
    // by playing it again from the start.
    void SeekTo(std::uint64_t ms);
    // To the start of the next game (where the result was dismissed), or to the end when
    // there is none; to the start of the game before the one in play (of this one, when it has
    // run kRestartMs since), or to the start of the recording.
    void NextGame();
    void PreviousGame();

    // The recording's time reached, and the time of the last line read so far.
    std::uint64_t TimeMs() const { return CounterMs_; }
    std::uint64_t EndMs() const { return EndMs_; }
    // The clock's steps run so far, as the headless driver counts them.
    std::uint64_t Steps() const { return Driver_->Steps(); }
    std::uint64_t Trail() const { return Driver_->StepTrail(); }
    // The lines played whole so far, and those read.
    std::size_t LinesPlayed() const { return Next_; }
    std::size_t LinesRead() const { return Lines_.size(); }
    // When the next run is due on the recording's time; nothing when no line is there to play.
    std::optional<std::uint64_t> NextDueMs() const;
    // The game in play, from 1.
    int Game() const;
    // Every line played, and the reading ended, or a line that cannot be played reached.
    bool AtEnd() const;
    // The checks played so far, and those of them that did not hold (each counted once,
    // however often it is played again), with their lines and messages.
    std::size_t Checks() const { return Checked_; }
    const std::vector<TLineError>& Mismatches() const { return Mismatches_; }
    // The line at which the play stops short: one that cannot be read or run.
    const std::optional<TLineError>& Fault() const { return Fault_; }
    // Whether the reading ended at, or the play reached, such a line.
    bool FaultReached() const { return Fault_ && AtEnd(); }
    scene::TForm& Form() const { return *Form_; }

    // How long a game has run before PreviousGame goes to its own start.
    static constexpr std::uint64_t kRestartMs = 3000;
    // How often the trail is kept: every this many step runs.
    static constexpr std::uint64_t kKeepEvery = 1000;

private:
    struct TKept {
        std::uint64_t Trail;
        std::uint64_t Ms;
    };
    // The number of lines that can be played: up to a line that could not be run.
    std::size_t Playable() const { return std::min(Lines_.size(), Stop_); }
    std::uint64_t RunsOf(std::size_t line) const;
    std::uint64_t LineMs(std::size_t line) const;
    // Back to the start with a new form; the trail is not folded up to `foldFrom` step runs.
    void Restart(std::uint64_t foldFrom);
    // Runs the next run of the next line.
    void RunOne();
    void RunLine(const TScriptLine& line);
    // The start of the kept trail nearest before the time `ms`, in step runs.
    std::uint64_t KeptBefore(std::uint64_t ms) const;
    void ToLine(std::size_t line);

    anim::TScriptedTimerService& Timers_;
    binding::TGameProbe Probe_;
    TRemake Remake_;
    scene::TForm* Form_ = nullptr;
    std::unique_ptr<TFormDriver> Driver_;

    std::vector<TScriptLine> Lines_;
    // For each line, the recording's time and the step runs before it.
    std::vector<std::uint64_t> StartMs_;
    std::vector<std::uint64_t> RunsBefore_;
    std::uint64_t EndMs_ = 0;
    std::uint64_t EndRuns_ = 0;
    bool InputEnded_ = false;
    std::size_t Stop_ = std::numeric_limits<std::size_t>::max();
    std::optional<TLineError> Fault_;

    // Where the play is: the next line, the runs of it done, the time and the step runs.
    std::size_t Next_ = 0;
    std::uint32_t Done_ = 0;
    std::uint64_t CounterMs_ = 0;
    std::uint64_t Runs_ = 0;
    // Up to this many step runs the trail is not folded; the kept trails, one every
    // kKeepEvery step runs from the first.
    std::uint64_t FoldFrom_ = 0;
    std::vector<TKept> Kept_;

    // The lines that start a game, in order, as far as the play has come; whether the result
    // shows.
    std::vector<std::size_t> GameStarts_;
    bool Over_ = false;

    // For each line, whether it is a check played already.
    std::vector<bool> CheckPlayed_;
    std::size_t Checked_ = 0;
    std::vector<TLineError> Mismatches_;
};

}  // namespace replay
