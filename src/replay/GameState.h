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

// A fingerprint of the whole scene: every published property of every object. It costs a
// dump of the scene, so it is taken only where a recording needs it.
std::uint64_t SceneFingerprint(const scene::TForm& form);

// A game's trail: the fingerprints of its scene after every clock step, folded in order from
// kTrailStart. Two games that differ at any step have different trails.
inline constexpr std::uint64_t kTrailStart = 14695981039346656037u;
std::uint64_t FoldTrail(std::uint64_t trail, std::uint64_t fingerprint);

using TGameProbe = std::function<TGameState(const scene::TForm&)>;

// The state of Plumwick's form.
TGameState PlumwickState(const scene::TForm& form);

}  // namespace replay
