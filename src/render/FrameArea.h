// The size of a form's frame in device pixels, and the part of it a viewport shows: a window
// larger than the screens draws only the part on them. Inline, as every frame asks twice.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "scene/Form.h"
#include "scene/Geometry.h"

namespace render {

// One side of a frame, `units` long at `scale`, in floating point where it cannot overflow.
inline double DevicePixels(std::int32_t units, double scale) {
    // A hair under a whole number still counts as that number, so that 480 × 1.1 is 528
    // pixels and not 529.
    return std::ceil(static_cast<double>(units) * scale - 1e-6);
}

// The size of a form's frame at a scale: the client size times the scale, rounded up. A side
// beyond the range of int is INT_MAX pixels; DevicePixels tells the real number.
inline scene::TBoxI DeviceSize(const scene::TForm& form, double scale) {
    // Compared before the conversion, which is undefined for a value outside int's range.
    auto px = [scale](std::int32_t units) {
        const double v = DevicePixels(units, scale);
        if (!(v > 0)) return 0;
        return v < std::numeric_limits<int>::max() ? static_cast<int>(v)
                                                   : std::numeric_limits<int>::max();
    };
    return {0, 0, px(form.ClientWidth()), px(form.ClientHeight())};
}

// The part of `whole` inside `viewport`, or `whole` for an empty viewport.
inline scene::TBoxI ViewedArea(const scene::TBoxI& whole, const scene::TBoxI& viewport) {
    if (viewport.Empty()) return whole;
    const int x0 = std::clamp(viewport.X0, 0, whole.X1);
    const int y0 = std::clamp(viewport.Y0, 0, whole.Y1);
    return {x0, y0, std::clamp(viewport.X1, x0, whole.X1), std::clamp(viewport.Y1, y0, whole.Y1)};
}

}  // namespace render
