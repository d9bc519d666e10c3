// The autopilot plays, game after game: it presses between two steps of the clock as the game
// needs, and where the clock stands (before the first tap, or while the result shows) it
// presses after a wait of its own, so that a watcher sees the result. The window says "Demo"
// in the replay's overlay, which H hides and shows.
#pragma once

#include <cstdint>
#include <optional>

#include "app/modes/Mode.h"

namespace app {

class TDemoMode final : public IMode {
public:
    bool PlayerPlays() const override { return false; }
    void Start(const TModeContext& context) override;
    bool ViewerKey(TViewerKey key) override;
    void Stepped() override;
    void Tick() override;
    int WaitMs() const override;

private:
    bool Standing() const;
    bool Over() const;
    void Press(scene::TPointF at);

    std::optional<TModeContext> Context_;
    // When the clock's standing began to count, on the loop's clock.
    std::optional<std::uint64_t> IdleSince_;
    // The overlay's text in the window.
    TOverlay::TId Sign_ = 0;
};

}  // namespace app
