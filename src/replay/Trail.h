// A game's trail: what a recording's checks compare beside the game's state, so that a replay
// that strays from the recorded game by any property of any object is caught.
#pragma once

#include <cstdint>

namespace scene {
class TForm;
}

namespace replay {

// A fingerprint of the whole scene: every published property of every object. It costs a
// dump of the scene, so it is taken only where a recording needs it.
std::uint64_t SceneFingerprint(const scene::TForm& form);

// A game's trail: the fingerprints of its scene after every clock step, folded in order from
// kTrailStart. Two games that differ at any step have different trails.
inline constexpr std::uint64_t kTrailStart = 14695981039346656037u;
std::uint64_t FoldTrail(std::uint64_t trail, std::uint64_t fingerprint);

}  // namespace replay
