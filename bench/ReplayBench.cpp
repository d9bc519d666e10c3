// What a recording's checks cost on the game's scene in play: the fingerprint of the scene
// from its values and of what a step moves, the first recording version's fingerprint of its
// dump text, what the window's recorder pays a step, and one step of the game for scale.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "anim/ScriptedTimerService.h"
#include "anim/TimerService.h"
#include "game/Binding.h"
#include "replay/Recorder.h"
#include "replay/Trail.h"
#include "scene/Form.h"

namespace {

// The game's form a second into a game, with the bird in flight.
class TGameInPlay {
public:
    TGameInPlay() {
        anim::SetTimerService(&Timers_);
        Form_ = Game_.MakeForm({});
        Form_->SetClientSize(640, 480);
        for (int i = 0; i < 100; ++i) Step();
    }
    ~TGameInPlay() {
        Form_.reset();
        anim::SetTimerService(nullptr);
    }
    scene::TForm& Form() { return *Form_; }
    // A step of the game as the autopilot plays it, a new game started when one ends.
    void Step() {
        if (!Timers_.Step(10) || Game_.State(*Form_).Over)
            Tap(Game_.AutopilotTap(*Form_));
        else if (const auto at = Game_.Autopilot(*Form_))
            Tap(*at);
    }

private:
    void Tap(scene::TPointF at) {
        using TKind = scene::TInput::TKind;
        Form_->Deliver({TKind::Press, at, scene::TMouseButton::mbLeft, scene::TShift::ssLeft});
        Form_->Deliver({TKind::Release, at});
    }

    binding::TGameBinding Game_ = PlumwickUnit1::Binding();
    anim::TScriptedTimerService Timers_;
    std::unique_ptr<scene::TForm> Form_;
};

void BM_SceneFingerprint(benchmark::State& state) {
    TGameInPlay game;
    for (auto _ : state) benchmark::DoNotOptimize(replay::SceneFingerprint(game.Form()));
}
BENCHMARK(BM_SceneFingerprint);

void BM_SceneTextFingerprint(benchmark::State& state) {
    TGameInPlay game;
    for (auto _ : state) benchmark::DoNotOptimize(replay::SceneTextFingerprint(game.Form()));
}
BENCHMARK(BM_SceneTextFingerprint);

void BM_StepFingerprint(benchmark::State& state) {
    TGameInPlay game;
    for (auto _ : state) benchmark::DoNotOptimize(replay::StepFingerprint(game.Form()));
}
BENCHMARK(BM_StepFingerprint);

// What the window's recorder adds to a step of the game: the step's line and its fingerprint.
void BM_RecorderStep(benchmark::State& state) {
    TGameInPlay game;
    replay::TRecorder recorder([](std::string_view) { return std::optional<std::string>(); },
                               PlumwickUnit1::Binding().State);
    std::uint64_t counterMs = 0;
    recorder.Start(game.Form(), counterMs);
    for (auto _ : state) recorder.Step(game.Form(), counterMs += 16);
}
BENCHMARK(BM_RecorderStep);

void BM_GameStep(benchmark::State& state) {
    TGameInPlay game;
    for (auto _ : state) game.Step();
}
BENCHMARK(BM_GameStep);

}  // namespace
