// Image surfaces, owned.
#pragma once

#include <cairo.h>

#include <memory>

namespace render {

struct TSurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using TSurfacePtr = std::unique_ptr<cairo_surface_t, TSurfaceDeleter>;

}  // namespace render
