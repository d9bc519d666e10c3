// The last game from the result: the games the player plays are recorded in memory (never to
// a file), and on the result screen the watch key (R, a gamepad's Y) shows the game just
// played in the replay's viewer, on a form of its own, while the player's form stands as it
// is; the key again, or Escape, leaves the viewer and the window shows the player's form,
// whose next game starts from what it would have started from unwatched.
//
// The recording in memory holds every game since the start, for the viewer plays the last
// one from the state the games before it left: about 8 bytes a step of the clock, some 3 MB
// an hour of play, and at most kMaxBytes (some 20 hours); beyond that the last game can no
// longer be watched.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "app/modes/Mode.h"
#include "app/modes/ReplayMode.h"
#include "replay/Recorder.h"

namespace app {

class TLastGameMode final : public IMode {
public:
    static constexpr std::size_t kMaxBytes = 64u << 20;

    TLastGameMode();
    ~TLastGameMode() override;

    bool HoldsGame() const override { return Viewer_ != nullptr; }
    bool Audible() const override { return !Viewer_ || Viewer_->Audible(); }
    void Start(const TModeContext& context) override;
    void Input(const scene::TInput& input) override;
    bool ViewerKey(TViewerKey key) override;
    void PauseKey() override;
    void Stepped() override;
    void Tick() override;
    int WaitMs() const override;
    void Finish() override;

    bool Watching() const { return Viewer_ != nullptr; }
    const TReplayMode* Viewer() const { return Viewer_.get(); }
    // The recording kept so far.
    const std::string& Text() const { return Text_; }

private:
    // Whether the game just played can be watched now: its result shows and nothing of the
    // player's game runs.
    bool Watchable() const;
    void Watch();
    void Leave();

    std::optional<TModeContext> Context_;
    std::unique_ptr<replay::TRecorder> Recorder_;
    std::string Text_;
    // While the last game is watched: the viewer, its form, and its context.
    std::unique_ptr<TReplayMode> Viewer_;
    std::unique_ptr<scene::TForm> ViewForm_;
    std::optional<TModeContext> ViewContext_;
};

}  // namespace app
