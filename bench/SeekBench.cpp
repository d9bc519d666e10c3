// Seeking in a long recording: a replay goes back by playing the recording again from its
// start, folding the trail only from the last step whose trail it kept. The worst seek is one
// back from the end; a recording of 30 minutes of play (180,000 steps, a game every three
// minutes or so) is made once, played through once, and then sought in. SEEK_STEPS sets
// another length.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "anim/AniThread.h"
#include "anim/ScriptedTimerService.h"
#include "anim/TimerService.h"
#include "game/Binding.h"
#include "replay/Reader.h"
#include "replay/Recorder.h"
#include "replay/Timeline.h"
#include "support/AutopilotRecording.h"

namespace {

const int kSteps = std::getenv("SEEK_STEPS") ? std::atoi(std::getenv("SEEK_STEPS")) : 180000;
constexpr int kStepsAGame = 18000;

std::string Record() {
    return support::RecordAutopilotGames(
        INT_MAX, kStepsAGame, [](int) { return 10; }, kSteps);
}

struct TLongReplay {
    TLongReplay() {
        std::istringstream in(Record());
        anim::SetTimerService(&Timers);
        Timeline =
            std::make_unique<replay::TTimeline>(Timers, Game.State, [this]() -> scene::TForm& {
                Form.reset();
                anim::ShutdownAniThread();
                Timers.SetCounter(0);
                Form = Game.MakeForm({});
                return *Form;
            });
        replay::TScriptReader reader(in, true);
        for (;;) {
            auto next = reader.Next();
            if (auto* line = std::get_if<replay::TScriptLine>(&next))
                Timeline->Append(std::move(*line));
            else
                break;
        }
        Timeline->EndInput();
        Timeline->PlayTo(Timeline->EndMs());
        std::fprintf(stderr, "played %llu steps to %llu ms, %zu checks, %zu differed, fault %s\n",
                     (unsigned long long)Timeline->Steps(), (unsigned long long)Timeline->TimeMs(),
                     Timeline->Checks(), Timeline->Mismatches().size(),
                     Timeline->Fault() ? Timeline->Fault()->Message.c_str() : "none");
        if (!Timeline->Mismatches().empty())
            std::fprintf(stderr, "%ld %s\n", Timeline->Mismatches()[0].Line,
                         Timeline->Mismatches()[0].Message.c_str());
    }
    binding::TGameBinding Game = PlumwickUnit1::Binding();
    anim::TScriptedTimerService Timers;
    std::unique_ptr<scene::TForm> Form;
    std::unique_ptr<replay::TTimeline> Timeline;
};

TLongReplay& Replay() {
    static TLongReplay* replay = new TLongReplay;
    return *replay;
}

// Five seconds back from the end of the recording, the longest way back.
void BM_SeekBackFiveSecondsAtTheEnd(benchmark::State& state) {
    replay::TTimeline& timeline = *Replay().Timeline;
    for (auto _ : state) {
        state.PauseTiming();
        timeline.SeekTo(timeline.EndMs());
        state.ResumeTiming();
        timeline.SeekTo(timeline.EndMs() - 5000);
    }
    state.counters["steps"] = static_cast<double>(timeline.Steps());
    state.counters["checks"] = static_cast<double>(timeline.Checks());
    state.counters["differed"] = static_cast<double>(timeline.Mismatches().size());
}
BENCHMARK(BM_SeekBackFiveSecondsAtTheEnd)->Unit(benchmark::kMillisecond)->Iterations(5);

// Back to the start of the game in play, half-way through the recording.
void BM_PreviousGameHalfWay(benchmark::State& state) {
    replay::TTimeline& timeline = *Replay().Timeline;
    for (auto _ : state) {
        state.PauseTiming();
        timeline.SeekTo(timeline.EndMs() / 2);
        state.ResumeTiming();
        timeline.PreviousGame();
    }
}
BENCHMARK(BM_PreviousGameHalfWay)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
