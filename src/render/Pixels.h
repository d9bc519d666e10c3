// Image surfaces, owned.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>

namespace render {

struct TSurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using TSurfacePtr = std::unique_ptr<cairo_surface_t, TSurfaceDeleter>;

// A new image of the frame's pixels in `box`, addressed in the frame's device pixels. Drawn into
// through the very transform that draws onto the frame, it gets the frame's pixels bit for bit:
// Cairo rounds glyph places and outline points from the transform, and through a transform
// shifted to the image's corner the rounding errors, and a glyph at a place half way between
// two pixels with them, would differ.
inline TSurfacePtr NewSprite(cairo_format_t format, int x0, int y0, int width, int height) {
    TSurfacePtr s(cairo_image_surface_create(format, width, height));
    cairo_surface_set_device_offset(s.get(), -x0, -y0);
    return s;
}

// Two channels of a pixel at once (bits 0-7 and 16-23) times `a` / 255, each rounded to the
// nearest as Cairo rounds when it puts a colour in through a coverage.
inline std::uint32_t ScalePair(std::uint32_t pair, std::uint32_t a) {
    const std::uint32_t t = (pair & 0x00FF00FFu) * a + 0x007F007Fu;
    return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

}  // namespace render
