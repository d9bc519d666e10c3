#include "scene/Geometry.h"

#include <cmath>
#include <numbers>

namespace scene {

TMatrix TMatrix::Rotate(double degrees) {
    const double r = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    // With y pointing down, a positive angle turns clockwise on screen.
    return {c, s, -s, c, 0, 0};
}

bool TMatrix::Invert(TMatrix& out) const {
    const double det = A * D - B * C;
    if (det == 0 || !std::isfinite(det)) return false;
    const double ia = D / det, ib = -B / det, ic = -C / det, id = A / det;
    out = {ia, ib, ic, id, -(ia * E + ic * F), -(ib * E + id * F)};
    return true;
}

}  // namespace scene
