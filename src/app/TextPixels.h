// A text's pixels drawn again from kept coverage: the coverage Cairo computes for a fill or a
// stroke of an outline, kept a byte a pixel, and Cairo's own arithmetic for putting a solid
// colour into an RGB24 image through it. A text drawn this way over new pixels gives the
// pixels Cairo gives when it fills the outline there itself, at a fraction of the cost: most
// of a fill's cost is making the coverage, not using it.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "render/Pixels.h"
#include "scene/Geometry.h"

namespace app {

// The coverage of `box`'s pixels by `path` (device pixels, no transformation), row by row: its
// fill, or with `strokeWidth` > 0 its stroke of that width with round joins.
std::vector<std::uint8_t> CoverageOf(const cairo_path_t& path, const scene::TBoxI& box,
                                     double strokeWidth = 0);

namespace detail {
// A channel times `a` / 255, rounded as pixman rounds.
inline std::uint32_t MulChannel(std::uint32_t x, std::uint32_t a) {
    const std::uint32_t t = x * a + 0x80;
    return ((t >> 8) + t) >> 8;
}
}  // namespace detail

// `pixel` with the opaque `colour` put in at coverage `a` (0 to 255): Cairo's interpolation.
inline std::uint32_t BlendOpaque(std::uint32_t colour, std::uint32_t a, std::uint32_t pixel) {
    const std::uint32_t rest = 255 - a;
    return (render::ScalePair(colour, a) + render::ScalePair(pixel, rest)) |
           ((render::ScalePair(colour >> 8, a) + render::ScalePair(pixel >> 8, rest)) << 8);
}

// `pixel` with the translucent `colour` laid over it at coverage `a`: pixman's over.
inline std::uint32_t BlendOver(std::uint32_t colour, std::uint32_t a, std::uint32_t pixel) {
    const std::uint32_t rest = 255 - detail::MulChannel(colour >> 24, a);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t v = detail::MulChannel((colour >> shift) & 0xFF, a) +
                                detail::MulChannel((pixel >> shift) & 0xFF, rest);
        out |= std::min<std::uint32_t>(v, 255) << shift;
    }
    return out;
}

}  // namespace app
