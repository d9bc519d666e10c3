/*
 * Passes what happens in the window and the loop on to the modes, in the order they were added,
 * and keeps the pause and the count of ended games. Modes are added first; Start then hands them
 * one context and sets Form_, and while that is null most other calls do nothing. The player's
 * input comes through Input, which may refuse it; input sent through the context comes through
 * Deliver, which refuses none.
 */
#include "app/modes/Session.h"

#include <algorithm>
#include <utility>

#include "anim/AniThread.h"

namespace app {

TSession::TSession(binding::TGameBinding game) : Game_(std::move(game)) {}

TSession::~TSession() = default;

void TSession::Add(std::unique_ptr<IMode> mode) {
    // One mode that plays by itself shuts the player out for good: nothing sets this back to true.
    PlayerPlays_ = PlayerPlays_ && mode->PlayerPlays();
    Modes_.push_back(std::move(mode));
}

anim::IFMXTimerService* TSession::Timers() {
    // The first mode with timers of its own wins, so the order of Add decides between two.
    for (const auto& mode : Modes_)
        if (anim::IFMXTimerService* timers = mode->Timers()) return timers;
    return nullptr;
}

void TSession::Start(TMainWindow& window, scene::TForm& form, TLoopTimerService& timers,
                     TRemakeForm remake, TMakeForm make) {
    Window_ = &window;
    window.OnInput = [this](const scene::TInput& input) { return Input(input); };
    window.OnPause = [this] { TogglePause(); };
    Start(form, timers, std::move(remake), std::move(make));
}

void TSession::Start(scene::TForm& form, TLoopTimerService& timers, TRemakeForm remake,
                     TMakeForm make) {
    Form_ = &form;
    LoopTimers_ = &timers;
    Remake_ = std::move(remake);
    Make_ = std::move(make);
    TModeContext context{
        Game_, form, timers, Window_, [this](const scene::TInput& input) { Deliver(input); },
        {},    Make_};
    // A remake frees the old form, so Form_ must follow to the new one. Over_ is read again too:
    // if the old game was over and the new one is not, an end before the next Tick still counts.
    if (Remake_)
        context.RemakeForm = [this]() -> scene::TForm& {
            Form_ = &Remake_();
            Over_ = Game_.State(*Form_).Over;
            return *Form_;
        };
    for (const auto& mode : Modes_) mode->Start(context);
    Over_ = Game_.State(form).Over;
}

void TSession::Deliver(const scene::TInput& input) {
    // The modes hear of the input before the form acts on it, the sending mode among them.
    for (const auto& mode : Modes_) mode->Input(input);
    Form_->Deliver(input);
}

bool TSession::Audible() const {
    return std::all_of(Modes_.begin(), Modes_.end(),
                       [](const auto& mode) { return mode->Audible(); });
}

bool TSession::Held() const {
    return std::any_of(Modes_.begin(), Modes_.end(),
                       [](const auto& mode) { return mode->HoldsGame(); });
}

bool TSession::Input(const scene::TInput& input) {
    if (Paused_ || !PlayerPlays_ || Held()) return false;
    for (const auto& mode : Modes_) mode->Input(input);
    return true;
}

void TSession::TogglePause() {
    if (!Form_) return;
    Paused_ = !Paused_;
    if (Paused_)
        LoopTimers_->Pause();
    else
        LoopTimers_->Resume();
    // While a mode holds the game (the last game watched) the pause is that mode's alone: the
    // others, a recording among them, see nothing of it.
    const bool held = Held();
    for (const auto& mode : Modes_)
        if (!held || mode->HoldsGame()) mode->PauseKey();
    if (Window_) Window_->ShowPaused(Paused_);
}

bool TSession::ViewerKey(TViewerKey key) {
    if (!Form_ || key == TViewerKey::None) return false;
    // Read before the modes get the key, since the key may end the hold; the second Held() below
    // shows whether it did.
    const bool held = Held();
    bool taken = false;
    // The call stands left of the || so that each mode gets the key even after one took it.
    for (const auto& mode : Modes_) taken = mode->ViewerKey(key) || taken;
    // Left paused, the watching's pause ends with it: the game it held was never paused.
    if (held && !Held() && Paused_) {
        Paused_ = false;
        LoopTimers_->Resume();
        if (Window_) Window_->ShowPaused(false);
    }
    return taken;
}

void TSession::Stepped() {
    if (!Form_ || Paused_) return;
    for (const auto& mode : Modes_) mode->Stepped();
}

void TSession::Tick() {
    if (!Form_ || Paused_) return;
    for (const auto& mode : Modes_) mode->Tick();
    // Only the change to over counts: readings of false, true, true, false, true add two, however
    // long a result stays up.
    const bool over = Game_.State(*Form_).Over;
    if (over && !Over_) ++GamesOver_;
    Over_ = over;
}

bool TSession::KeepsScreenAwake() const {
    if (!Form_ || Paused_) return false;
    if (!PlayerPlays_) return true;
    // A game waiting for its first press has no animation running, so its clock is off.
    const anim::TAniThread* clock = anim::CurrentAniThread();
    return clock && clock->Enabled() && !Game_.State(*Form_).Over;
}

int TSession::WaitMs() const {
    if (!Form_ || Paused_) return -1;
    int wait = -1;
    for (const auto& mode : Modes_) wait = SoonerWait(wait, mode->WaitMs());
    return wait;
}

void TSession::Finish() {
    if (!Form_) return;
    for (const auto& mode : Modes_) mode->Finish();
}

bool TSession::Failed() const {
    return std::any_of(Modes_.begin(), Modes_.end(),
                       [](const auto& mode) { return mode->Failed(); });
}

std::string TSession::Summary() const {
    if (!Form_) return "no game";
    const binding::TGameState state = Game_.State(*Form_);
    // Score and best are read now, while the count dates from the last Tick.
    return "score " + std::to_string(state.Score) + ", best " + std::to_string(state.Best) +
           " after " + std::to_string(GamesOver_) + " games over";
}

}  // namespace app
