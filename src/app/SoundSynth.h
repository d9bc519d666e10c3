// The program's sounds, made at start-up from tones and noise under envelopes: mono samples
// in [-1, 1] at a given rate, each starting and ending at zero so that it never clicks.
#pragma once

#include <vector>

#include "app/SoundCue.h"

namespace app {

// The samples of `cue` at `rate` frames per second. The same cue and rate always give the
// same samples; the loudest sample of every cue is 1 in magnitude, the mixer sets the volume.
std::vector<float> SynthesiseCue(TCue cue, int rate);

}  // namespace app
