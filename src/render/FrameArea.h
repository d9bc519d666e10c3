// The size of a form's frame in device pixels, and the part of it a viewport shows: a window
// larger than the screens draws only the part on them.
#pragma once

#include <cstdint>

#include "scene/Geometry.h"

namespace scene {

class TForm;

// One side of a frame, `units` long at `scale`, in floating point where it cannot overflow.
double DevicePixels(std::int32_t units, double scale);

// The size of a form's frame at a scale: the client size times the scale, rounded up. A side
// beyond the range of int is INT_MAX pixels; DevicePixels tells the real number.
TBoxI DeviceSize(const TForm& form, double scale);

// The part of `whole` inside `viewport`, or `whole` for an empty viewport.
TBoxI ViewedArea(const TBoxI& whole, const TBoxI& viewport);

}  // namespace scene
