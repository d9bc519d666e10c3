#include "app/modes/GhostMode.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "anim/AniThread.h"

namespace app {

TGhostMode::TGhostMode(std::optional<ghost::TGame> raced)
    : Raced_(std::move(raced)), FromFile_(Raced_.has_value()), On_(FromFile_) {}

TGhostMode::~TGhostMode() = default;

void TGhostMode::Start(const TModeContext& context) {
    Context_.emplace(context);
    Taker_.emplace(context.Game.State);
    LastStepMs_ = context.NowMs();
    Playing_ = context.Game.State(context.Form).Playing;
}

void TGhostMode::Input(const scene::TInput& input) {
    if (!Taker_) return;
    Taker_->Input(input);
}

bool TGhostMode::ViewerKey(TViewerKey key) {
    if (key != TViewerKey::Ghost || !Context_) return false;
    On_ = !On_;
    if (!On_) Show(nullptr);
    if (TMainWindow* window = Context_->Window) {
        TOverlay& overlay = window->Overlay();
        const char* text = On_ ? "Ghost on" : "Ghost off";
        if (!Note_)
            Note_ = overlay.Add(
                {.Text = text, .X = 0.5, .Y = 0.25, .Size = 1.0 / 12, .TopUnits = kTopBandUnits});
        else
            overlay.SetText(*Note_, text);
        overlay.Show(*Note_, true);
        NoteUntilMs_ = Context_->NowMs() + kNoteMs;
    }
    return true;
}

void TGhostMode::Tick() {
    if (!Context_) return;
    // The result dismissed: the ghost goes with the game it raced, and the next game waits
    // for its first tap without it.
    if (Ghost_) {
        const binding::TGameState state = Context_->Game.State(Context_->Form);
        if (!state.Playing && !state.Over) Show(nullptr);
    }
    if (!Note_ || NoteUntilMs_ == 0 || Context_->NowMs() < NoteUntilMs_) return;
    NoteUntilMs_ = 0;
    Context_->Window->Overlay().Show(*Note_, false);
}

int TGhostMode::WaitMs() const {
    if (NoteUntilMs_ == 0) return -1;
    const std::uint64_t now = Context_->NowMs();
    return now >= NoteUntilMs_ ? 0 : static_cast<int>(NoteUntilMs_ - now);
}

void TGhostMode::Stepped() {
    if (!Context_) return;
    const scene::TForm& form = Context_->Form;
    const std::uint64_t now = Context_->NowMs();
    // The ghost's clock steps by what the game's clock measured for this step, so that both
    // games' animations move by the same times.
    const anim::TAniThread* clock = anim::CurrentAniThread();
    const auto ms = static_cast<std::uint32_t>(
        clock ? std::max<long long>(0, std::llround(clock->DeltaTime() * 1000))
              : static_cast<long long>(now - LastStepMs_));
    LastStepMs_ = now;

    Taker_->Handled(form);
    if (auto game = Taker_->Stepped(form); game && !FromFile_)
        if (!Raced_ || game->Score > Raced_->Score) Raced_ = std::move(game);

    const bool playing = Context_->Game.State(form).Playing;
    if (playing && !Playing_ && On_ && Raced_) {
        // The game in play started with the last input: the ghost's game starts with it, and
        // takes the step the game in play has taken since.
        auto ghost = std::make_unique<ghost::TGhost>(Context_->Game, *Raced_, form.ClientWidth(),
                                                     form.ClientHeight(),
                                                     static_cast<std::uint32_t>(now - ms));
        ghost->Step(ms);
        Show(std::move(ghost));
    } else if (Ghost_) {
        const scene::TForm& field = *Ghost_->Form();
        if (field.ClientWidth() != form.ClientWidth() ||
            field.ClientHeight() != form.ClientHeight())
            Ghost_->Resize(form.ClientWidth(), form.ClientHeight());
        Ghost_->Step(ms);
        if (!Ghost_->Present())
            Show(nullptr);
        else if (Context_->Window)
            Context_->Window->GhostLayer().Moved();
    }
    Playing_ = playing;
}

void TGhostMode::Finish() { Show(nullptr); }

void TGhostMode::Show(std::unique_ptr<ghost::TGhost> ghost) {
    if (Context_ && Context_->Window) Context_->Window->GhostLayer().Set(ghost.get());
    Ghost_ = std::move(ghost);
}

}  // namespace app
