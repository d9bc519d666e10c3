// Image surfaces and rectangles of whole device pixels.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <memory>

namespace scene {

struct TSurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using TSurfacePtr = std::unique_ptr<cairo_surface_t, TSurfaceDeleter>;

// A device rectangle in whole pixels: [X0, X1) × [Y0, Y1).
struct TBoxI {
    int X0 = 0;
    int Y0 = 0;
    int X1 = 0;
    int Y1 = 0;

    bool Empty() const { return X1 <= X0 || Y1 <= Y0; }
    int Width() const { return X1 - X0; }
    int Height() const { return Y1 - Y0; }
    TBoxI Intersect(const TBoxI& b) const {
        return {std::max(X0, b.X0), std::max(Y0, b.Y0), std::min(X1, b.X1), std::min(Y1, b.Y1)};
    }
    friend bool operator==(const TBoxI&, const TBoxI&) = default;
};

}  // namespace scene
