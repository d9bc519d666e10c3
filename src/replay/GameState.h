// What a recording's checks compare: the game's score, its best score and whether a game is
// over, read from the form.
#pragma once

#include <cstdint>
#include <functional>

namespace scene {
class TForm;
}

namespace replay {

struct TGameState {
    // The score of the game in play, or of the last one while its result shows.
    std::int32_t Score = 0;
    std::int32_t Best = 0;
    // The result shows.
    bool Over = false;
};

using TGameProbe = std::function<TGameState(const scene::TForm&)>;

// The state of Plumwick's form.
TGameState PlumwickState(const scene::TForm& form);

}  // namespace replay
