// Pixel probes on frames drawn offscreen, in the units of the scene.
#pragma once

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/ReferencePainter.h"
#include "render/Renderer.h"

namespace probe {

inline std::string Hex(scene::TAlphaColor c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", c & 0xFFFFFFu);
    return buf;
}

// The RGB of a device pixel of an RGB24 image, as xFFRRGGBB.
inline scene::TAlphaColor Pixel(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    if (x < 0 || y < 0 || x >= w || y >= h) {
        ADD_FAILURE() << "probe (" << x << ", " << y << ") outside a " << w << " x " << h
                      << " image";
        return 0;
    }
    const unsigned char* row =
        cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return 0xFF000000u | (reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu);
}

// The pixel under a point given in units, at `scale` pixels per unit.
inline scene::TAlphaColor At(cairo_surface_t* s, double scale, double x, double y) {
    return Pixel(s, static_cast<int>(std::floor(x * scale)),
                 static_cast<int>(std::floor(y * scale)));
}

// The largest difference of the three channels.
inline int Distance(scene::TAlphaColor a, scene::TAlphaColor b) {
    int d = 0;
    for (int shift : {16, 8, 0})
        d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                 static_cast<int>((b >> shift) & 0xFF)));
    return d;
}

inline ::testing::AssertionResult Near(scene::TAlphaColor actual, scene::TAlphaColor expected,
                                       int tolerance = 0) {
    if (Distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel x" << Hex(actual) << ", expected x"
                                         << Hex(expected) << " within " << tolerance;
}

// Text pixels: every channel well below the light colours around them. The default limit
// takes the cores of glyphs; a higher one takes their antialiased rims as well.
inline bool IsDark(scene::TAlphaColor c, int limit = 0x70) {
    return Distance(c, 0xFF000000) < limit;
}

// The box of the dark pixels inside a rectangle given in units; empty when there are none.
struct TInk {
    int Count = 0;
    double Left = 0, Top = 0, Right = 0, Bottom = 0;  // in units
    double CenterX() const { return (Left + Right) / 2; }
    double CenterY() const { return (Top + Bottom) / 2; }
};

// The same over device pixels [x0, x1) × [y0, y1); the box is still given in units.
inline TInk DarkInkPixels(cairo_surface_t* s, double scale, int x0, int y0, int x1, int y1,
                          int limit = 0x70) {
    TInk ink;
    int minX = x1, minY = y1, maxX = x0 - 1, maxY = y0 - 1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (IsDark(Pixel(s, x, y), limit)) {
                ++ink.Count;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (ink.Count)
        ink = {ink.Count, minX / scale, minY / scale, (maxX + 1) / scale, (maxY + 1) / scale};
    return ink;
}

inline TInk DarkInk(cairo_surface_t* s, double scale, double l, double t, double r, double b,
                    int limit = 0x70) {
    // The pixels wholly inside the rectangle, forgiving rounding in the product.
    return DarkInkPixels(s, scale, static_cast<int>(std::ceil(l * scale - 1e-9)),
                         static_cast<int>(std::ceil(t * scale - 1e-9)),
                         static_cast<int>(std::floor(r * scale + 1e-9)),
                         static_cast<int>(std::floor(b * scale + 1e-9)), limit);
}

// Whether two images hold the same pixels; names the first that differs.
inline ::testing::AssertionResult SamePixels(cairo_surface_t* a, cairo_surface_t* b) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b))
        return ::testing::AssertionFailure() << "sizes differ";
    int differing = 0, fx = -1, fy = -1, x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (Pixel(a, x, y) != Pixel(b, x, y)) {
                if (!differing++) fx = x, fy = y;
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x),
                y1 = std::max(y1, y);
            }
    if (!differing) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " pixels differ in x " << x0 << " to " << x1 << ", y " << y0 << " to "
           << y1 << ", the first at (" << fx << ", " << fy << "): x" << Hex(Pixel(a, fx, fy))
           << " vs x" << Hex(Pixel(b, fx, fy));
}

}  // namespace probe
