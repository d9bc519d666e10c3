#include "game/Icon.h"

#include <numbers>

namespace PlumwickUnit1 {

namespace {

constexpr double kPi = std::numbers::pi;

void SetRgb(cairo_t* cr, unsigned rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                         (rgb & 0xFF) / 255.0);
}

// An ellipse filling the box (x, y, w, h).
void Ellipse(cairo_t* cr, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_translate(cr, x + w / 2, y + h / 2);
    cairo_scale(cr, w / 2, h / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
}

// Turns the drawing by `degrees` (clockwise on the screen) about the box's centre, as the
// game's objects turn.
void RotateAboutCentre(cairo_t* cr, double x, double y, double w, double h, double degrees) {
    cairo_translate(cr, x + w / 2, y + h / 2);
    cairo_rotate(cr, degrees * kPi / 180);
    cairo_translate(cr, -(x + w / 2), -(y + h / 2));
}

}  // namespace

void PaintIcon(cairo_t* cr, int size) {
    cairo_save(cr);
    cairo_scale(cr, size, size);

    // The play field's sky, on a rounded square.
    const double r = 0.16;
    cairo_new_sub_path(cr);
    cairo_arc(cr, 1 - r, r, r, -kPi / 2, 0);
    cairo_arc(cr, 1 - r, 1 - r, r, 0, kPi / 2);
    cairo_arc(cr, r, 1 - r, r, kPi / 2, kPi);
    cairo_arc(cr, r, r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
    SetRgb(cr, 0xE0E0E0);
    cairo_fill(cr);

    // The game's bird at rest, in the units of its body (113 × 50, the head and the wing
    // reaching out of it): the box (2, -18) to (144, 89) is fitted into the square.
    const double scale = 0.86 / 142;
    cairo_translate(cr, 0.5 - (2 + 144) / 2.0 * scale, 0.5 - (-18 + 89) / 2.0 * scale);
    cairo_scale(cr, scale, scale);

    Ellipse(cr, 0, 0, 113, 50);  // the body, brown
    SetRgb(cr, 0xA52A2A);
    cairo_fill(cr);

    cairo_save(cr);  // the head, tipped back a little, with its eye
    RotateAboutCentre(cr, 78, -18, 66, 50, -5);
    Ellipse(cr, 78, -18, 66, 50);
    SetRgb(cr, 0xDEB887);
    cairo_fill(cr);
    // At 16 pixels the eye's white would be a pixel: the pupil alone stays, larger.
    if (size >= 32) {
        cairo_arc(cr, 78 + 25, -18 + 25, 25, 0, 2 * kPi);
        SetRgb(cr, 0xFFF8DC);
        cairo_fill(cr);
        cairo_arc(cr, 78 + 29.5, -18 + 31.5, 12.5, 0, 2 * kPi);
    } else {
        cairo_arc(cr, 78 + 29.5, -18 + 28, 14, 0, 2 * kPi);
    }
    SetRgb(cr, 0x000000);
    cairo_fill(cr);
    cairo_restore(cr);

    // The wing: a quarter of a disc of 145 units, turned half a turn less ten degrees, its
    // colour running from the orange-brown at the bottom of its box to the gold at the top.
    cairo_save(cr);
    RotateAboutCentre(cr, 2, -56, 145, 145, 170);
    const double cx = 2 + 72.5, cy = -56 + 72.5;
    cairo_move_to(cr, cx, cy);
    cairo_arc_negative(cr, cx, cy, 72.5, 0, -kPi / 2);
    cairo_close_path(cr);
    cairo_pattern_t* wing = cairo_pattern_create_linear(cx, -56 + 145, cx, -56);
    cairo_pattern_add_color_stop_rgb(wing, 0, 0xC1 / 255.0, 0x6F / 255.0, 0x36 / 255.0);
    cairo_pattern_add_color_stop_rgb(wing, 1, 0xE9 / 255.0, 0xAA / 255.0, 0x42 / 255.0);
    cairo_set_source(cr, wing);
    cairo_fill(cr);
    cairo_pattern_destroy(wing);
    cairo_restore(cr);

    cairo_restore(cr);
}

}  // namespace PlumwickUnit1
