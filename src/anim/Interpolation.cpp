/*
 * Maps a position in a pass to eased progress, then blends two floats or two packed colours by
 * that progress. Nothing clamps progress here, so keeping time within 0 to the duration is left to
 * the caller.
 */
#include "anim/Interpolation.h"

#include <cmath>
#include <numbers>

namespace anim {

const std::vector<std::string>& InterpolationTypeNames() {
    static const std::vector<std::string> names{"Linear", "Sinusoidal"};
    return names;
}

const std::vector<std::string>& AnimationTypeNames() {
    static const std::vector<std::string> names{"In", "Out", "InOut"};
    return names;
}

float NormalizedProgress(TInterpolationType interpolation, TAnimationType type, float time,
                         float duration) {
    if (duration <= 0) return 0;
    const float tau = time / duration;
    if (interpolation == TInterpolationType::Linear) return tau;
    constexpr double pi = std::numbers::pi;
    switch (type) {
        // At half time, In gives about 0.293 (slow start), Out about 0.707 (slow end) and InOut
        // exactly half way.
        case TAnimationType::In: return static_cast<float>(1.0 - std::cos(tau * pi / 2));
        case TAnimationType::Out: return static_cast<float>(std::sin(tau * pi / 2));
        case TAnimationType::InOut: return static_cast<float>((1.0 - std::cos(pi * tau)) / 2);
    }
    return tau;
}

float InterpolateFloat(float start, float stop, float n) {
    const double s = start;
    return static_cast<float>(s + (static_cast<double>(stop) - s) * n);
}

scene::TAlphaColor InterpolateColor(scene::TAlphaColor start, scene::TAlphaColor stop, float n) {
    scene::TAlphaColor result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((start >> shift) & 0xFF);
        const int b = static_cast<int>((stop >> shift) & 0xFF);
        // The difference is signed, so falling channels work too: at n = 0.5, 255 to 0 gives 255 -
        // 127 = 128, while 0 to 255 gives 127.
        const int c = a + static_cast<int>(std::trunc((b - a) * static_cast<double>(n)));
        result |= static_cast<scene::TAlphaColor>(c & 0xFF) << shift;
    }
    return result;
}

}  // namespace anim
