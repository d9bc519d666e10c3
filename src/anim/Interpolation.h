// Easing curves and value interpolation: pure functions of the normalised progress.
#pragma once

#include <string>
#include <vector>

#include "scene/Types.h"

namespace anim {

// The easing curves the animations compute. A layout that names any other curve is refused
// by the layout reader, rather than run as some curve it did not ask for.
enum class TInterpolationType { Linear, Sinusoidal };

// Which end of the curve is eased; Linear ignores it.
enum class TAnimationType { In, Out, InOut };

// Stored spellings, indexed by ordinal.
const std::vector<std::string>& InterpolationTypeNames();
const std::vector<std::string>& AnimationTypeNames();

// Normalised progress n for a position `time` within a pass of `duration` seconds,
// as a 32-bit float. 0 when duration <= 0.
float NormalizedProgress(TInterpolationType interpolation, TAnimationType type, float time,
                         float duration);

// start + (stop - start) * n, computed in double and rounded to a 32-bit float, so
// n = 0 and n = 1 give exactly `start` and `stop`.
float InterpolateFloat(float start, float stop, float n);

// Each 8-bit channel separately: start + trunc((stop - start) * n), truncated towards zero.
scene::TAlphaColor InterpolateColor(scene::TAlphaColor start, scene::TAlphaColor stop, float n);

}  // namespace anim
