// The game's sounds, made at start-up from tones and noise under envelopes: mono samples
// in [-1, 1] at a given rate, each starting and ending at zero so that it never clicks.
#pragma once

#include <vector>

#include "binding/GameBinding.h"
#include "game/Cues.h"

namespace PlumwickUnit1 {

// The samples of `cue` at `rate` frames per second. The same cue and rate always give the
// same samples. The loudest sample of a cue is its level against the others, 1 at most; the
// mixer sets the volume of all.
std::vector<float> SynthesiseCue(TCue cue, int rate);

// The cue list of the binding: each cue's name and its sound, in the order of TCue.
std::vector<binding::TCueSound> CueSounds();

}  // namespace PlumwickUnit1
