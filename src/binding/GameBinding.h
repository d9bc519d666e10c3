// What a host needs of a game, and all it knows of one: the windowed program, its recordings
// and replays, and the headless driver play whatever game they are handed this way, and only
// the programs' entry points name the game that fills it in. The game hands over its content
// here too: the list of its sounds and the painting of its icon.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "scene/Form.h"
#include "scene/Geometry.h"

namespace binding {

// A sound the game asks for as something happens, by its place in the game's cue list
// (TGameBinding::Cues), for the host to play. Giving one changes nothing of the game.
using TCue = std::size_t;
using TCueSink = std::function<void(TCue cue)>;

// One entry of a game's cue list: its name, for reports and tests, and its sound, mono samples
// in [-1, 1] at `rate` frames per second, the same for the same rate every time.
struct TCueSound {
    std::string_view Name;
    std::function<std::vector<float>(int rate)> Synthesise;
};

// Paints the game's icon into the square (0, 0, size, size) of `cr`, over a transparent
// background.
using TIconPainter = std::function<void(cairo_t* cr, int size)>;

// What checks, dumps and the closing figures read of a game.
struct TGameState {
    // The score of the game in play, or of the last one while its result shows.
    std::int32_t Score = 0;
    std::int32_t Best = 0;
    // The result shows.
    bool Over = false;
    // A game is being played: from its first tap until its result shows.
    bool Playing = false;
};

using TGameProbe = std::function<TGameState(const scene::TForm& form)>;

struct TGameBinding {
    // Makes the game's form, read from its stored layout and created; the cues it gives go to
    // `cues`, which may be empty. The caller installs the timer service first.
    std::function<std::unique_ptr<scene::TForm>(TCueSink cues)> MakeForm;
    // The state of the course generator, for dumps; 0 when absent.
    std::function<std::uint32_t()> CourseSeed;
    // Puts the course generator in a state CourseSeed gave, so that a second game can be
    // played beside the first, each drawing its own course (a ghost's).
    std::function<void(std::uint32_t seed)> SetCourseSeed;
    // The player's piece on a form made by MakeForm: what a ghost of a game shows.
    std::function<const scene::TControl*(const scene::TForm& form)> Piece;
    // The state of a form made by MakeForm; without it nothing can be checked.
    TGameProbe State;
    // A player that needs no one, on a form made by MakeForm: where to press before the
    // clock's next step, if anywhere; and a point to press while the clock stands, to start
    // a game.
    std::function<std::optional<scene::TPointF>(const scene::TForm& form)> Autopilot;
    std::function<scene::TPointF(const scene::TForm& form)> AutopilotTap;
    // The game's cue list, a cue's number its place here.
    std::vector<TCueSound> Cues;
    // The game's icon; empty for none.
    TIconPainter PaintIcon;
};

}  // namespace binding
