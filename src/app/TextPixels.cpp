/*
 * Draws the path into a temporary A8 image of the box's size and copies out its bytes without row
 * padding.
 */
#include "app/TextPixels.h"

#include <cstddef>

namespace app {

std::vector<std::uint8_t> CoverageOf(const cairo_path_t& path, const scene::TBoxI& box,
                                     double strokeWidth) {
    std::vector<std::uint8_t> coverage;
    if (box.Empty()) return coverage;
    coverage.resize(static_cast<std::size_t>(box.Width()) * box.Height());
    // An image of the box's own: the coverage of a pixel does not depend on where the image
    // starts, whole pixels away.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, box.Width(), box.Height());
    cairo_t* cr = cairo_create(mask);
    // The box's top left becomes pixel (0, 0): with X0 = 10, x = 12 lands at 2.
    cairo_translate(cr, -box.X0, -box.Y0);
    // A new context paints opaque black, so the alpha left in the mask is the coverage.
    cairo_append_path(cr, &path);
    if (strokeWidth > 0) {
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, strokeWidth);
        cairo_stroke(cr);
    } else {
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    // Pending drawing must reach the image before its bytes are read directly.
    cairo_surface_flush(mask);
    const unsigned char* data = cairo_image_surface_get_data(mask);
    // Cairo pads rows: a width of 5 has a stride of 8, hence the copy row by row.
    const int stride = cairo_image_surface_get_stride(mask);
    for (int row = 0; row < box.Height(); ++row)
        std::copy_n(data + static_cast<std::ptrdiff_t>(row) * stride, box.Width(),
                    coverage.begin() + static_cast<std::ptrdiff_t>(row) * box.Width());
    cairo_surface_destroy(mask);
    return coverage;
}

}  // namespace app
