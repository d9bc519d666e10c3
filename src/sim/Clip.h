// A script or a recording played headless into a video file: each frame the scene of the last
// clock step at or before its time, drawn by the window's renderer, and the sound of the
// game's events from the step or input that gave them, mixed sample for sample.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "binding/GameBinding.h"
#include "replay/Command.h"
#include "video/VideoWriter.h"

namespace sim {

class TSimulator;
struct TClipState;

// Where a clip starts or ends: a time on the game's clock, or a game of the script (counted
// from 1). A game starts with the first cue it gives (its first tap) and ends when its result
// is dismissed.
struct TClipMark {
    std::optional<std::int64_t> Ms;
    std::optional<std::int32_t> Game;
};

// Reads a mark as the command line gives it: seconds ("12", "2.5", "2.5s") or "game:N".
std::optional<TClipMark> ParseClipMark(std::string_view text);

struct TClipOptions {
    std::string Path;
    video::TFormat Format = video::TFormat::WebM;
    double Scale = 1;
    int Fps = 60;
    TClipMark From;
    TClipMark To;
    // The encoders' threads: one, the driver's own, by default (fast enough: see
    // bench/clip_speed.sh); 0: as many as the processor has.
    int Threads = 1;
    // Where a line of progress goes, for clips longer than a few seconds; none when null.
    std::ostream* Progress = nullptr;
    // Whether Progress is a terminal: there one line is rewritten every second of the clip;
    // elsewhere (a log, a pipe) a line of its own is written every 10 s of it.
    bool ProgressInPlace = false;
};

// Records the clip while the simulator runs the script; the simulator's game must send its
// cues to Cue (see Main). Cues and frames are taken at the simulator's clock.
class TClipRecorder {
public:
    // The rate of the clip's sound, the window's.
    static constexpr int kRate = 48000;

    // `game` is the simulator's: its cue list is heard, its state tells the games apart.
    TClipRecorder(TSimulator& simulator, TClipOptions options, const binding::TGameBinding& game);
    ~TClipRecorder();

    // The game gave `cue` now.
    void Cue(binding::TCue cue);
    // Runs one command of the script, drawing and mixing around it. Returns the error, as
    // TSimulator::Run does.
    std::optional<std::string> Run(const replay::TCommand& command, std::ostream& out);
    // The script ended: the rest of the range is written and the file given its name. Returns
    // what went wrong, if anything (an empty range among it).
    std::optional<std::string> Finish();

    std::int64_t Frames() const { return Frame_; }

private:
    std::int64_t Now() const;
    bool Started() const { return Start_.has_value(); }
    bool Ended() const { return End_.has_value() && Now() >= *End_; }
    // The frames due before `ms` (or up to it, with `inclusive`) drawn from the scene as it is.
    void FramesBefore(std::int64_t ms);
    void Draw();
    // Mixes the sound up to `sample` frames from the clock's 0, keeping what falls in the clip.
    void MixTo(std::int64_t sample);
    // The sound frame at which the clip ends, from the clock's 0, once known.
    std::int64_t EndSample() const;
    void WriteFrame();
    void ShowProgress(bool last);
    // After a command: a game whose result was dismissed is over.
    void WatchGames();

    TSimulator& Simulator_;
    TClipOptions Options_;
    binding::TGameProbe Probe_;
    std::unique_ptr<TClipState> S_;
    // When the clip starts and ends on the game's clock, once known.
    std::optional<std::int64_t> Start_;
    std::optional<std::int64_t> End_;
    // Frames written, and sound frames mixed since the clock's 0.
    std::int64_t Frame_ = 0;
    std::int64_t Mixed_ = 0;
    std::int64_t StepsRun_ = 0;
    bool Drawn_ = false;
    std::int32_t Games_ = 0;
    bool InGame_ = false;
    bool ResultShows_ = false;
    std::int64_t ProgressShown_ = 0;
};

}  // namespace sim
