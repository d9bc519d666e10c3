// Image surfaces, owned.
#pragma once

#include <cairo.h>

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

}  // namespace render
