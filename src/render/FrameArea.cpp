#include "render/FrameArea.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "scene/Form.h"

namespace scene {

double DevicePixels(std::int32_t units, double scale) {
    // A hair under a whole number still counts as that number, so that 480 × 1.1 is 528
    // pixels and not 529.
    return std::ceil(static_cast<double>(units) * scale - 1e-6);
}

TBoxI DeviceSize(const TForm& form, double scale) {
    // Compared before the conversion, which is undefined for a value outside int's range.
    auto px = [scale](std::int32_t units) {
        const double v = DevicePixels(units, scale);
        if (!(v > 0)) return 0;
        return v < std::numeric_limits<int>::max() ? static_cast<int>(v)
                                                   : std::numeric_limits<int>::max();
    };
    return {0, 0, px(form.ClientWidth()), px(form.ClientHeight())};
}

TBoxI ViewedArea(const TBoxI& whole, const TBoxI& viewport) {
    if (viewport.Empty()) return whole;
    const int x0 = std::clamp(viewport.X0, 0, whole.X1);
    const int y0 = std::clamp(viewport.Y0, 0, whole.Y1);
    return {x0, y0, std::clamp(viewport.X1, x0, whole.X1), std::clamp(viewport.Y1, y0, whole.Y1)};
}

}  // namespace scene
