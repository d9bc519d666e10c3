#include "app/AppIcon.h"

#include <numbers>

namespace app {

void DrawAppIcon(cairo_t* cr, int size) {
    cairo_save(cr);
    // Drawn in a unit square; the shapes are kept bold enough to read at 16 pixels.
    cairo_scale(cr, size, size);

    cairo_pattern_t* sky = cairo_pattern_create_radial(0.42, 0.36, 0.05, 0.5, 0.5, 0.48);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.80, 0.92, 1.00);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.27, 0.56, 0.82);
    cairo_arc(cr, 0.5, 0.5, 0.47, 0, 2 * std::numbers::pi);
    cairo_set_source(cr, sky);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);

    cairo_set_source_rgb(cr, 0.13, 0.16, 0.22);
    // Body.
    cairo_save(cr);
    cairo_translate(cr, 0.46, 0.56);
    cairo_scale(cr, 0.23, 0.15);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_restore(cr);
    cairo_fill(cr);
    // Head.
    cairo_arc(cr, 0.67, 0.43, 0.115, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    // Beak.
    cairo_move_to(cr, 0.76, 0.39);
    cairo_line_to(cr, 0.90, 0.45);
    cairo_line_to(cr, 0.76, 0.49);
    cairo_close_path(cr);
    cairo_fill(cr);
    // Tail.
    cairo_move_to(cr, 0.28, 0.52);
    cairo_line_to(cr, 0.11, 0.43);
    cairo_line_to(cr, 0.15, 0.64);
    cairo_close_path(cr);
    cairo_fill(cr);
    // The raised wing: a wedge from the shoulder, swept up and back.
    cairo_move_to(cr, 0.52, 0.52);
    cairo_curve_to(cr, 0.46, 0.30, 0.36, 0.18, 0.20, 0.16);
    cairo_curve_to(cr, 0.28, 0.30, 0.30, 0.44, 0.34, 0.54);
    cairo_close_path(cr);
    cairo_fill(cr);
    // The eye is lost below 32 pixels, so it is left out there.
    if (size >= 32) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_arc(cr, 0.70, 0.41, 0.03, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

cairo_surface_t* NewAppIconImage(int size) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(image);
    DrawAppIcon(cr, size);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    return image;
}

}  // namespace app
