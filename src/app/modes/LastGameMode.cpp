#include "app/modes/LastGameMode.h"

#include "anim/AniThread.h"
#include "anim/TimerService.h"

namespace app {

TLastGameMode::TLastGameMode() = default;

// Finish has left the viewer: the window may be gone by now.
TLastGameMode::~TLastGameMode() = default;

void TLastGameMode::Start(const TModeContext& context) {
    Context_.emplace(context);
    Recorder_ = std::make_unique<replay::TRecorder>(
        [this](std::string_view text) -> std::optional<std::string> {
            if (Text_.size() + text.size() > kMaxBytes) return "the last game is too long to keep";
            Text_ += text;
            return std::nullopt;
        },
        context.Game.State);
    Recorder_->Start(context.Form, context.NowMs());
}

void TLastGameMode::Input(const scene::TInput& input) {
    if (Recorder_ && !Viewer_) Recorder_->Input(Context_->Form, input, Context_->NowMs());
}

void TLastGameMode::PauseKey() {
    if (Viewer_) {
        Viewer_->PauseKey();
        return;
    }
    if (Recorder_) Recorder_->Pause(Context_->Form, Context_->NowMs());
}

void TLastGameMode::Stepped() {
    if (Recorder_ && !Viewer_) Recorder_->Step(Context_->Form, Context_->NowMs());
}

void TLastGameMode::Tick() {
    if (Viewer_) {
        Viewer_->Tick();
        return;
    }
    if (!Recorder_) return;
    Recorder_->Sync(Context_->Form, Context_->NowMs());
    // Past the bound the recording stops, and with it the watching.
    if (Recorder_->TakeFailure()) {
        Recorder_.reset();
        Text_.clear();
        Text_.shrink_to_fit();
    }
}

int TLastGameMode::WaitMs() const { return Viewer_ ? Viewer_->WaitMs() : -1; }

void TLastGameMode::Finish() { Leave(); }

bool TLastGameMode::Watchable() const {
    // Not from a paused result: the pause is the player's game's, not the viewer's.
    return Recorder_ && Context_->MakeForm && !Text_.empty() &&
           Context_->Game.State(Context_->Form).Over && Context_->Timers.WaitMs() < 0 &&
           !Context_->Timers.Paused();
}

bool TLastGameMode::ViewerKey(TViewerKey key) {
    if (Viewer_) {
        if (key == TViewerKey::Watch || key == TViewerKey::Leave) {
            Leave();
            return true;
        }
        return Viewer_->ViewerKey(key);
    }
    if (key != TViewerKey::Watch || !Watchable()) return false;
    Watch();
    return true;
}

void TLastGameMode::Watch() {
    // The recording as written so far ends with the check of the game just over.
    Viewer_ = TReplayMode::LastGame(Text_);
    // The player's form has nothing running (see Watchable): changing the clock's service
    // leaves it as it is.
    anim::SetTimerService(Viewer_->Timers());
    static_cast<anim::TScriptedTimerService*>(Viewer_->Timers())->SetCounter(0);
    ViewForm_ = Context_->MakeForm();
    if (Context_->Window) Context_->Window->Replace(*ViewForm_);
    ViewContext_.emplace(TModeContext{Context_->Game,
                                      *ViewForm_,
                                      Context_->Timers,
                                      Context_->Window,
                                      [](const scene::TInput&) {},
                                      [this]() -> scene::TForm& {
                                          ViewForm_.reset();
                                          anim::ShutdownAniThread();
                                          ViewForm_ = Context_->MakeForm();
                                          if (Context_->Window)
                                              Context_->Window->Replace(*ViewForm_);
                                          return *ViewForm_;
                                      },
                                      {}});
    Viewer_->Start(*ViewContext_);
}

void TLastGameMode::Leave() {
    if (!Viewer_) return;
    // The game's course generator is the process's: played to the end of the recording, it
    // holds what it held at the result.
    Viewer_->PlayOut();
    Viewer_->HideOverlay();
    // The viewer's form goes while its clock still knows its animations; then the loop's
    // service is the clock's again, and the window shows the player's form as it was.
    ViewForm_.reset();
    anim::SetTimerService(&Context_->Timers);
    anim::ShutdownAniThread();
    Viewer_.reset();
    ViewContext_.reset();
    if (Context_->Window) Context_->Window->Replace(Context_->Form);
}

}  // namespace app
