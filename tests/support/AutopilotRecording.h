// A recording of games made without a window, as the window's recorder writes it: the autopilot
// keeps the bird up for a number of steps, then lets it fall, and the result is dismissed.
#pragma once

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "anim/ScriptedTimerService.h"
#include "anim/TimerService.h"
#include "game/Binding.h"
#include "replay/Recorder.h"

namespace support {

// `games` games (or as many as `maxSteps` steps in all make), each kept up by the autopilot for
// `playSteps` steps, step i of a game lasting stepMs(i) ms.
template <class TStepMs>
std::string RecordAutopilotGames(int games, int playSteps, TStepMs stepMs,
                                 long maxSteps = LONG_MAX) {
    anim::TScriptedTimerService timers;
    anim::SetTimerService(&timers);
    binding::TGameBinding game = PlumwickUnit1::Binding();
    std::unique_ptr<scene::TForm> form = game.MakeForm({});
    std::string text;
    replay::TRecorder recorder(
        [&text](std::string_view written) -> std::optional<std::string> {
            text += written;
            return std::nullopt;
        },
        game.State);
    recorder.Start(*form, timers.Counter());
    auto press = [&](scene::TPointF at) {
        using TKind = scene::TInput::TKind;
        form->Deliver({TKind::Move, at});
        for (const scene::TInput& input :
             {scene::TInput{TKind::Press, at, scene::TMouseButton::mbLeft, scene::TShift::ssLeft},
              scene::TInput{TKind::Release, at}}) {
            recorder.Input(*form, input, timers.Counter());
            form->Deliver(input);
        }
        recorder.Sync(*form, timers.Counter());
    };
    long steps = 0;
    for (int g = 0; g < games && steps < maxSteps; ++g) {
        timers.Advance(300);
        press(game.AutopilotTap(*form));
        for (int i = 0; !game.State(*form).Over && i < 100000 && steps < maxSteps; ++i, ++steps) {
            if (i < playSteps)
                if (const auto at = game.Autopilot(*form)) press(*at);
            if (timers.Step(stepMs(i))) recorder.Step(*form, timers.Counter());
            recorder.Sync(*form, timers.Counter());
        }
        timers.Advance(700);
        if (const auto at = game.Autopilot(*form)) press(*at);
    }
    timers.Advance(200);
    recorder.Finish(*form, timers.Counter());
    form.reset();
    anim::SetTimerService(nullptr);
    return text;
}

}  // namespace support
