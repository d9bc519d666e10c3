#include "app/modes/DemoMode.h"

#include <algorithm>
#include <limits>

namespace app {

namespace {

// How long the demo lets the result show before it plays on, and waits before the first tap.
constexpr std::uint64_t kDemoResultMs = 2000;
constexpr std::uint64_t kDemoStartMs = 500;

}  // namespace

void TDemoMode::Start(const TModeContext& context) {
    Context_.emplace(context);
    if (!context.Window) return;
    // Where a replay tells its figures.
    Sign_ = context.Window->Overlay().Add(TOverlay::TText::StatusLine("Demo"));
    context.Window->Overlay().Show(Sign_, true);
}

bool TDemoMode::ViewerKey(TViewerKey key) {
    if (key != TViewerKey::Overlay || !Context_ || !Context_->Window) return false;
    TOverlay& overlay = Context_->Window->Overlay();
    overlay.Show(Sign_, !overlay.Shown(Sign_));
    return true;
}

bool TDemoMode::Over() const { return Context_->Game.State(Context_->Form).Over; }

// Whether the game waits for a press with its clock standing: before the first tap, or while
// the result shows.
bool TDemoMode::Standing() const { return Context_->Timers.WaitMs() < 0 || Over(); }

void TDemoMode::Press(scene::TPointF at) {
    Context_->Timers.Latch();
    using TKind = scene::TInput::TKind;
    for (const scene::TInput& input :
         {scene::TInput{TKind::Move, at},
          scene::TInput{TKind::Press, at, scene::TMouseButton::mbLeft, scene::TShift::ssLeft},
          scene::TInput{TKind::Release, at}})
        Context_->Deliver(input);
    Context_->Timers.Unlatch();
}

// Between two steps, as the soak's autopilot plays; the result is left to Tick.
void TDemoMode::Stepped() {
    if (Over()) return;
    if (const auto at = Context_->Game.Autopilot(Context_->Form)) Press(*at);
}

// While the clock stands no step asks the autopilot; it presses after a wait of its own.
void TDemoMode::Tick() {
    if (!Standing()) {
        IdleSince_.reset();
        return;
    }
    const bool over = Over();
    const std::uint64_t now = Context_->NowMs();
    if (!IdleSince_) IdleSince_ = now;
    if (now - *IdleSince_ < (over ? kDemoResultMs : kDemoStartMs)) return;
    const binding::TGameBinding& game = Context_->Game;
    Press(game.Autopilot(Context_->Form).value_or(game.AutopilotTap(Context_->Form)));
    // The press that dismisses the result leaves the clock standing until the first tap: the
    // wait before that tap starts now, or nothing would wake the loop for it.
    if (Standing())
        IdleSince_ = now;
    else
        IdleSince_.reset();
}

int TDemoMode::WaitMs() const {
    // The wait starts on the next turn when the clock stands with none under way.
    if (!IdleSince_) return Standing() ? 0 : -1;
    const std::uint64_t wait = Over() ? kDemoResultMs : kDemoStartMs;
    const std::uint64_t waited = Context_->NowMs() - *IdleSince_;
    return waited >= wait ? 0
                          : static_cast<int>(std::min<std::uint64_t>(
                                wait - waited, std::numeric_limits<int>::max()));
}

}  // namespace app
