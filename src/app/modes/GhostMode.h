// The ghost: G turns on and off a ghost of the best game of this run (off at the start), which
// races each game from its first tap; with a recording's game given, the ghost races that one
// instead, on from the start. The ghost is that game's presses replayed step for step on a
// game of its own beside the one in play (see ghost/Ghost.h), drawn translucent over the
// frame, and it leaves the field when its game ends, or when the result of the game it raced
// is dismissed. A new best replaces it at the next game. G says "Ghost on" or "Ghost off" over
// the field for a moment.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "app/modes/Mode.h"
#include "ghost/Ghost.h"

namespace app {

class TGhostMode final : public IMode {
public:
    // `raced`: the game of a recording to race from the first game on; none: the run's best,
    // once G asks for it.
    explicit TGhostMode(std::optional<ghost::TGame> raced = std::nullopt);
    ~TGhostMode() override;

    void Start(const TModeContext& context) override;
    void Input(const scene::TInput& input) override;
    bool ViewerKey(TViewerKey key) override;
    void Stepped() override;
    void Tick() override;
    int WaitMs() const override;
    void Finish() override;

    bool On() const { return On_; }
    const ghost::TGhost* Ghost() const { return Ghost_.get(); }

    // How long the note of G stays, on the loop's clock.
    static constexpr std::uint64_t kNoteMs = 1200;

private:
    void Show(std::unique_ptr<ghost::TGhost> ghost);

    std::optional<TModeContext> Context_;
    std::optional<ghost::TGameTaker> Taker_;
    // The game a ghost replays.
    std::optional<ghost::TGame> Raced_;
    bool FromFile_;
    bool On_;
    std::unique_ptr<ghost::TGhost> Ghost_;
    // The loop's clock at the last step.
    std::uint64_t LastStepMs_ = 0;
    bool Playing_ = false;
    // The note of G in the window's overlay, and when it goes.
    std::optional<TOverlay::TId> Note_;
    std::uint64_t NoteUntilMs_ = 0;
};

}  // namespace app
