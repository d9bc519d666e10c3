// What a host needs of a game, and all it knows of one: the windowed program, its recordings
// and replays, and the headless driver play whatever game they are handed this way, and only
// the programs' entry points name the game that fills it in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "scene/Form.h"
#include "scene/Geometry.h"

namespace scene {

// What a game reports as it happens, for the host to answer (with a sound, say). Reporting
// changes nothing of the game.
enum class TGameEvent {
    Tap,     // the bird was sent up
    Point,   // a point was scored
    Crash,   // the bird hit an obstacle
    Bottom,  // the bird reached the bottom: the game is over
    Click,   // the result was dismissed: the next game is ready
};
using TGameEvents = std::function<void(TGameEvent event)>;

// What checks, dumps and the closing figures read of a game.
struct TGameState {
    // The score of the game in play, or of the last one while its result shows.
    std::int32_t Score = 0;
    std::int32_t Best = 0;
    // The result shows.
    bool Over = false;
};

using TGameProbe = std::function<TGameState(const TForm& form)>;

struct TGameBinding {
    // Makes the game's form, read from its stored layout and created; its events go to
    // `events`, which may be empty. The caller installs the timer service first.
    std::function<std::unique_ptr<TForm>(TGameEvents events)> MakeForm;
    // The state of the course generator, for dumps; 0 when absent.
    std::function<std::uint32_t()> CourseSeed;
    // The state of a form made by MakeForm; without it nothing can be checked.
    TGameProbe State;
    // A player that needs no one, on a form made by MakeForm: where to press before the
    // clock's next step, if anywhere; and a point to press while the clock stands, to start
    // a game.
    std::function<std::optional<TPointF>(const TForm& form)> Autopilot;
    std::function<TPointF(const TForm& form)> AutopilotTap;
    // Where the events of the forms made from here on go; the host may set it.
    TGameEvents OnEvent;

    std::unique_ptr<TForm> CreateForm() const { return MakeForm(OnEvent); }
};

}  // namespace scene
