// A game's trail: what a recording's checks compare beside the game's state, so that a replay
// that strays from the recorded game by any property of any object is caught.
#pragma once

#include <cstdint>

namespace scene {
class TForm;
}

namespace replay {

// A fingerprint of the whole scene: every published property of every object, hashed from
// the values themselves. It walks the whole tree, so it is taken only at a check.
std::uint64_t SceneFingerprint(const scene::TForm& form);

// A fingerprint of what the scene's steps move: the tags of every object, and the place,
// size, turn, visibility and opacity of every control. It costs about what a step of the game
// costs, so it is taken at every step.
std::uint64_t StepFingerprint(const scene::TForm& form);

// The fingerprint that the first recording version checks: a hash of the scene's dump text.
// It costs a dump of the scene, about four times SceneFingerprint and a hundred times a
// step of the game.
std::uint64_t SceneTextFingerprint(const scene::TForm& form);

inline constexpr std::uint64_t kTrailStart = 14695981039346656037u;
// `fingerprint` folded into `trail`, in order.
std::uint64_t FoldTrail(std::uint64_t trail, std::uint64_t fingerprint);

// The trail of one recording, by the rules of its version: a check holds fingerprints of the
// scene after every clock step so far and one of the whole scene at the check, folded in order
// from kTrailStart. In `recording 1` both are SceneTextFingerprint, a dump at every step; from
// `recording 2` on a step adds its StepFingerprint and a check its SceneFingerprint, so that
// a game that strays is caught from the step it moves otherwise, and every check compares
// every property of every object.
class TTrail {
public:
    explicit TTrail(std::uint32_t version) : Version_(version) {}

    std::uint32_t Version() const { return Version_; }
    // After every clock step of the recording.
    void Stepped(const scene::TForm& form);
    // What a check at this time holds.
    std::uint64_t AtCheck(const scene::TForm& form) const;
    // The steps folded so far, kept and set again by a replay that seeks.
    std::uint64_t Folded() const { return Steps_; }
    void SetFolded(std::uint64_t steps) { Steps_ = steps; }

private:
    std::uint32_t Version_;
    std::uint64_t Steps_ = kTrailStart;
};

}  // namespace replay
