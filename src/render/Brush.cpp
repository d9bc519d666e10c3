/*
 * Turns packed ARGB colours and gradient brushes into Cairo sources, and works out by arithmetic
 * the pixel Cairo stores for a colour. Opacity scales alpha alone on these paths. SetBrush places
 * a gradient relative to the area it is given and reports whether it set a source, so a caller
 * checks the result before filling.
 */
#include "render/Brush.h"

#include <algorithm>

using scene::TAlphaColor;
using scene::TBrushKind;

namespace render {

bool OpaqueBrush(const scene::TBrush& b) {
    switch (b.Kind()) {
        case TBrushKind::None: return false;
        case TBrushKind::Solid: return IsOpaque(b.Color());
        case TBrushKind::Gradient: break;
    }
    const scene::TGradient& g = b.Gradient();
    if (g.Points().empty()) return false;
    for (const scene::TGradientPoint& p : g.Points())
        if (!IsOpaque(p.Color)) return false;
    // A linear gradient without length is left to Cairo's judgement.
    return g.Style() == scene::TGradientStyle::Radial ||
           !(g.StartPosition().Point() == g.StopPosition().Point());
}

void SetColor(cairo_t* cr, TAlphaColor c, double opacity) {
    // Cairo takes unpremultiplied channels here, so opacity goes into alpha alone: 0x80FF0000 at
    // 0.5 gives red 1.0 and alpha 128/255 * 0.5, about 0.25.
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                          (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0 * opacity);
}

namespace {

void AddStop(cairo_pattern_t* p, double offset, TAlphaColor c, double opacity) {
    cairo_pattern_add_color_stop_rgba(p, std::clamp(offset, 0.0, 1.0), ((c >> 16) & 0xFF) / 255.0,
                                      ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                      ((c >> 24) & 0xFF) / 255.0 * opacity);
}

}  // namespace

bool SetBrush(cairo_t* cr, const scene::TBrush& brush, const scene::TRectD& area, double opacity) {
    switch (brush.Kind()) {
        case TBrushKind::None: return false;
        case TBrushKind::Solid: SetColor(cr, brush.Color(), opacity); return true;
        case TBrushKind::Gradient: break;
    }
    const scene::TGradient& g = brush.Gradient();
    if (g.Points().empty()) return false;
    const double w = area.Right - area.Left, h = area.Bottom - area.Top;
    cairo_pattern_t* p = nullptr;
    if (g.Style() == scene::TGradientStyle::Linear) {
        p = cairo_pattern_create_linear(
            area.Left + w * g.StartPosition().X(), area.Top + h * g.StartPosition().Y(),
            area.Left + w * g.StopPosition().X(), area.Top + h * g.StopPosition().Y());
        for (const scene::TGradientPoint& pt : g.Points()) AddStop(p, pt.Offset, pt.Color, opacity);
    } else {
        // A flat area would give a scale of zero, which cannot be inverted below.
        if (!(w > 0) || !(h > 0)) return false;
        // Cairo's unit circle, stretched over the inscribed ellipse. Cairo puts offset 0 at
        // the centre and the gradient's points count from the rim, so every offset turns over.
        p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
        cairo_matrix_t m;
        // A pattern's matrix maps user space to the pattern, hence the inversion: for an area 200
        // by 100 at the origin, the point (200, 50) comes to (1, 0) on the unit circle.
        cairo_matrix_init_translate(&m, area.Left + w / 2, area.Top + h / 2);
        cairo_matrix_scale(&m, w / 2, h / 2);
        cairo_matrix_invert(&m);
        cairo_pattern_set_matrix(p, &m);
        // Walked backwards, so that points sharing an offset (a hard edge) still meet in the right
        // order once turned over: Cairo keeps equal stops in the order they were added.
        for (auto it = g.Points().rbegin(); it != g.Points().rend(); ++it)
            AddStop(p, 1.0 - it->Offset, it->Color, opacity);
    }
    // Beyond the end points the end colours hold.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    return true;
}

void SetMatrix(cairo_t* cr, const scene::TMatrix& m) {
    const cairo_matrix_t cm{m.A, m.B, m.C, m.D, m.E, m.F};
    cairo_set_matrix(cr, &cm);
}

std::uint32_t PremultipliedPixel(TAlphaColor c, double opacity) {
    // Cairo keeps a colour's channels, premultiplied, in 16 bits each, rounded to the nearest;
    // pixman keeps the top 8 bits of each.
    return PremultipliedPixel(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                              (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0 * opacity);
}

std::uint32_t PremultipliedPixel(double r, double g, double b, double alpha) {
    // Alpha is held to 1 so that no product overflows the 16 bits, provided r, g and b are within
    // 0 to 1. Red 1 at alpha 0.5 gives 32768, whose top byte is 0x80, in both alpha and red.
    const double a = std::clamp(alpha, 0.0, 1.0);
    auto channel = [](double v) {
        return static_cast<std::uint32_t>(static_cast<std::uint16_t>(v * 65535.0 + 0.5)) >> 8;
    };
    return channel(a) << 24 | channel(r * a) << 16 | channel(g * a) << 8 | channel(b * a);
}

}  // namespace render
