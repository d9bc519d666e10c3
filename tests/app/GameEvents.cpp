// A tool of the sound tests: replays a recording of the windowed game headless and tells
// where each of the game's cues was given, by its name in the game's cue list:
//   NAME COUNTER_MS
// COUNTER_MS is the recording's clock at the line that gave the event: a replay in the window
// runs that line at its start plus COUNTER_MS. The last line, "end COUNTER_MS", is the
// recording's length on that clock.
//
//   plumwick_test_game_events RECORDING
#include <cstdio>
#include <fstream>
#include <variant>

#include "anim/ScriptedTimerService.h"
#include "anim/TimerService.h"
#include "game/Binding.h"
#include "replay/Driver.h"
#include "replay/Reader.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RECORDING\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::perror(argv[1]);
        return 1;
    }
    anim::TScriptedTimerService timers;
    anim::SetTimerService(&timers);
    const binding::TGameBinding game = PlumwickUnit1::Binding();
    unsigned long long counterMs = 0;
    const binding::TCueSink cues = [&game, &counterMs](binding::TCue cue) {
        std::printf("%s %llu\n", game.Cues[cue].Name.data(), counterMs);
    };
    int status = 0;
    {
        auto form = game.MakeForm(cues);
        replay::TFormDriver driver(timers, game.State);
        replay::TScriptReader reader(in, true);
        try {
            for (;;) {
                auto next = reader.Next();
                if (const auto* error = std::get_if<replay::TLineError>(&next)) {
                    std::fprintf(stderr, "%s: line %ld: %s\n", argv[1], error->Line,
                                 error->Message.c_str());
                    status = 1;
                }
                const auto* line = std::get_if<replay::TScriptLine>(&next);
                if (!line) break;
                if (const auto* step = std::get_if<replay::TStepLine>(&line->Command)) {
                    for (std::uint32_t i = 0; i < step->Count; ++i) {
                        counterMs += step->Ms;
                        driver.Step(*form, step->Ms);
                    }
                } else {
                    if (const auto* advance = std::get_if<replay::TAdvanceLine>(&line->Command))
                        counterMs += advance->Ms;
                    driver.Run(*form, line->Command);
                }
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
            status = 1;
        }
    }
    anim::SetTimerService(nullptr);
    std::printf("end %llu\n", counterMs);
    return status;
}
