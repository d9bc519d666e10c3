// Replays a recording in the window, as a viewer: at its recorded pace times a speed from 1/4x
// to 8x, paused and a step at a time, and sought 5 s back and forward, to the previous and next
// game and to the start (see TViewerKey). The form's clock runs on a scripted timer service of
// the replay's own, which the recording's lines step when the loop's clock, scaled by the
// speed, has come as far as they were recorded; a seek plays the recording headless (see
// replay::TTimeline), so that the scene is the headless driver's at that step.
//
// The recording is read on a thread of its own (see TRecordingFeed) and kept in memory, about
// 100 bytes a line (a line a step: some 20 MB for an hour of play). While the play has caught
// up with a recording that is still coming (a pipe), the window says it waits for it.
//
// Sound: the game's sounds follow the replay at 1x; at other speeds, and while a seek plays
// the recording headless, the replay is silent.
//
// The overlay (H hides and shows it, with whatever the window says in its middle) tells the
// replay's time, its length once known, its speed and its game. At the end the window says so and
// standard output gets one line, "end of the replay: ..." with the steps played and the checks; a
// line that cannot be read or run ends the play before it, and the window shows that line with its
// fault.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "anim/ScriptedTimerService.h"
#include "app/modes/Mode.h"
#include "app/modes/RecordingFeed.h"
#include "replay/Timeline.h"

namespace app {

class TReplayMode final : public IMode {
public:
    // The speeds, in quarters of the recorded pace.
    static constexpr int kSpeeds[] = {1, 2, 4, 8, 16, 32};
    static constexpr int kNormalSpeed = 4;

    // Replays the recording read from `fd` (which the replay closes); `name` is its name in
    // messages; `quarters` the speed it starts at, one of kSpeeds.
    TReplayMode(int fd, std::string name, int quarters = kNormalSpeed);
    // Replays the last game of the recording `text`, held in memory, at its pace: the lines
    // before it are played headless at the start. It prints nothing at its end.
    static std::unique_ptr<TReplayMode> LastGame(const std::string& text);
    ~TReplayMode() override;

    bool PlayerPlays() const override { return false; }
    anim::IFMXTimerService* Timers() override { return &Timers_; }
    void Start(const TModeContext& context) override;
    bool ViewerKey(TViewerKey key) override;
    void PauseKey() override;
    void Tick() override;
    int WaitMs() const override;
    // Closed before the end: the checks that differed so far are told.
    void Finish() override;
    bool Failed() const override { return Status() != 0; }

    // 0 while every check held, 1 once one did not, 2 at a line that cannot be read or run.
    int Status() const;
    // Whether the game's sounds are to be heard now.
    bool Audible() const override { return !Seeking_ && Quarters_ == kNormalSpeed; }
    // Plays the rest of the recording silently, headless: the game's state outside the form
    // (its course generator) is then the one the recording ends with.
    void PlayOut();
    // Hides the replay's texts in the window, which shows another form from now on.
    void HideOverlay();
    // Takes what has been read of the recording so far; whether all of it has been read (or
    // its reading has ended at an error). Every turn takes it.
    bool TakeLines();
    const replay::TTimeline& Timeline() const { return *Timeline_; }
    int Speed() const { return Quarters_; }
    // What the window shows in its middle: the end, the line at fault, or that the play waits
    // for the recording; empty while it plays.
    std::string MiddleText() const;

    // How long the play waits for more of the recording before the window says it waits.
    static constexpr std::uint64_t kWaitShownMs = 250;

private:
    // The loop's time and the recording's time meet here: the play goes on from now at the
    // speed from where it is.
    void Rebase();
    std::uint64_t TargetMs() const;
    // A seek, silent, then the window follows the form's size and the play goes on from there.
    template <class F>
    void Seek(F&& seek);
    void FollowSize();
    void Show();
    void AnnounceEnd();
    void TellMismatches();

    anim::TScriptedTimerService Timers_;
    // The reading of the recording, or the lines of one held in memory.
    std::unique_ptr<TRecordingFeed> Feed_;
    std::vector<replay::TScriptLine> Held_;
    std::optional<replay::TLineError> HeldError_;
    bool LastGame_ = false;
    // Where the time the overlay tells starts: the last game's start, or the recording's.
    std::uint64_t ShownFromMs_ = 0;
    std::string Name_;
    int Quarters_;
    std::optional<TModeContext> Context_;
    std::unique_ptr<replay::TTimeline> Timeline_;
    // The recording's time at the loop's, from which the play runs at the speed.
    std::uint64_t BaseMs_ = 0;
    std::uint64_t LoopBaseMs_ = 0;
    bool Paused_ = false;
    bool Seeking_ = false;
    bool OverlayShown_ = true;
    // Since when, on the loop's clock, the play has waited for lines not read yet.
    std::optional<std::uint64_t> StarvedSince_;
    bool Announced_ = false;
    // The overlay's texts in the window: the replay's figures, small at the top, and what it
    // says in the middle.
    TOverlay::TId Corner_ = 0, Middle_ = 0;
    std::int32_t Width_ = 0, Height_ = 0;
};

// "m:ss" (or "h:mm:ss") of a time in milliseconds, and a speed in quarters ("1/4x", "2x").
std::string ClockText(std::uint64_t ms);
std::string SpeedText(int quarters);

}  // namespace app
